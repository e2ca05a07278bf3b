/*
 * Once a frame Update takes one reading from GetTouch and turns it into Horizontal and Vertical.
 * Touch and mouse go through MovePlayer, which limits the knob and scales its offset; the keyboard
 * writes the axes directly. When input stops, only IsTouched is cleared and the axes keep their
 * last values, so a reader has to test IsTouched first.
 */
#include "idle/joystick.h"

#include <cmath>

namespace game {

using engine::Vector2;
using engine::Vector3;

void Joystick::ShowStick(bool shown) {
  if (engine::GameObject* c = circle.get()) c->SetActive(shown);
  if (engine::GameObject* d = dot.get()) d->SetActive(shown);
}

void Joystick::PlaceStick() {
  const Vector3 at(touchPosition, 0);
  if (engine::GameObject* c = circle.get()) c->transform().SetPosition(at);
  // The dot goes second: as a child of the circle it is carried along when the circle moves, and
  // this puts it back on the centre.
  if (engine::GameObject* d = dot.get()) d->transform().SetPosition(at);
}

void Joystick::Start() {
  ShowStick(false);
}

Joystick::Reading Joystick::GetTouch() {
  Reading r;
  // _input is set by the first Update; a call before that reports no input.
  if (!_input) return r;
  if (!_input->touches.empty()) {
    r.type = JoystickUsedType::Touch;
    r.position = _input->touches[0].position;
    r.phase = _input->touches[0].phase;
  } else if (_input->mouseHeld[0]) {
    r.type = JoystickUsedType::Mouse;
    r.position = _input->mousePosition;
  } else {
    const float h = _input->AxisRaw("Horizontal");
    const float v = _input->AxisRaw("Vertical");
    // Absolute values are added so that opposite axes do not cancel: 1 and -1 give 2, not 0.
    if (engine::Mathf::Approximately(std::fabs(h) + std::fabs(v), 0.0f)) return r;
    // A full key press gives what a fully deflected knob gives.
    r.type = JoystickUsedType::Keyboard;
    // With the default settings a full press gives 1 x 0.02 x 150 = 3.
    r.position = Vector2(h * speedKoef * maxRadius, v * speedKoef * maxRadius);
  }
  return r;
}

void Joystick::Update() {
  if (!_input) _input = &engine::Engine::Current().input();
  const Reading r = GetTouch();
  switch (r.type) {
    case JoystickUsedType::Touch:
      IsTouched = true;
      touchPosition = r.position;
      if (r.phase == engine::TouchPhase::Began) {
        ShowStick(true);
        PlaceStick();
      } else if (r.phase == engine::TouchPhase::Moved ||
                 r.phase == engine::TouchPhase::Stationary) {
        MovePlayer();
      } else if (r.phase == engine::TouchPhase::Ended) {
        ShowStick(false);
      }
      break;
    case JoystickUsedType::Mouse:
      touchPosition = r.position;
      // A mouse reading carries no phase, so IsTouched still being false is what marks the first
      // frame of a press.
      if (!IsTouched) {
        IsTouched = true;
        ShowStick(true);
        PlaceStick();
      }
      MovePlayer();
      break;
    case JoystickUsedType::Keyboard:
      IsTouched = true;
      touchPosition = r.position;
      Horizontal = r.position.x;
      Vertical = r.position.y;
      break;
    case JoystickUsedType::None:
      IsTouched = false;
      ShowStick(false);
      break;
  }
}

void Joystick::MovePlayer() {
  engine::GameObject* base = circle.get();
  engine::GameObject* knob = dot.get();
  if (!base || !knob) return;
  engine::Transform& k = knob->transform();
  k.SetPosition(Vector3(touchPosition, 0));
  // Setting the position in screen space and reading it back as local lets the transform convert
  // pixels into the base's units.
  Vector2 offset(k.localPosition().x, k.localPosition().y);
  const float length = glm::length(offset);
  // Shortens the offset but keeps its direction: (200, 150) has length 250, so with a radius of
  // 150 it becomes (120, 90), and the output is (2.4, 1.8).
  if (length > maxRadius && length > 0) offset *= maxRadius / length;
  k.SetLocalPosition(Vector3(offset, 0));
  // The knob's offset in the base's own units, not in screen pixels: the canvas scales the
  // stick with the screen, and a fully deflected knob must give what a full key press gives
  // (maxRadius x speedKoef) on every screen.
  moveDirection = offset * speedKoef;
  Horizontal = moveDirection.x;
  Vertical = moveDirection.y;
}

}  // namespace game
