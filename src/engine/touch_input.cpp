#include "engine/touch_input.h"

#include <algorithm>

#include "engine/application.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/time.h"

namespace engine {
namespace {
struct TouchInputSlot final : System {
  PointerOverUiTest overUi;
};
TouchInputSlot& Slot() {
  return Engine::Current().GetSystem<TouchInputSlot>();
}
}  // namespace

void TouchInput::SetPointerOverUiTest(PointerOverUiTest test) {
  Slot().overUi = std::move(test);
}

bool TouchInput::IsPointerOverUi(Vector2 screenPosition) {
  const auto& test = Slot().overUi;
  return test && test(screenPosition);
}

bool FingerDrag::OverUi(Vector2 point) const {
  return startsOverUi ? startsOverUi(point) : TouchInput::IsPointerOverUi(point);
}

float FingerDrag::TrackTouch() {
  const auto& touches = Input::touches();
  if (source_ == Source::Touch) {
    for (const Touch& t : touches) {
      if (t.fingerId != fingerId_) continue;
      if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) source_ = Source::None;
      return blocked_ ? 0.0f : t.deltaPosition.x;
    }
    source_ = Source::None;  // gone without an end phase (the input was reset)
    return 0;
  }
  if (source_ != Source::None) return 0;
  for (const Touch& t : touches) {
    if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) continue;
    source_ = Source::Touch;
    fingerId_ = t.fingerId;
    // Where the finger came down, even if it already moved within this frame.
    blocked_ = OverUi(t.position - t.deltaPosition);
    // A finger that was already down before we looked is followed from here on.
    return (t.phase == TouchPhase::Began && !blocked_) ? t.deltaPosition.x : 0.0f;
  }
  return 0;
}

float FingerDrag::TrackMouse() {
  if (source_ == Source::None && useMouse && Input::touchCount() == 0 && Input::GetMouseButton(0)) {
    source_ = Source::Mouse;
    lastMouse_ = Input::mousePosition();
    blocked_ = OverUi(lastMouse_);
    return 0;
  }
  if (source_ != Source::Mouse) return 0;
  if (!Input::GetMouseButton(0)) {
    // Released since last frame: where the pointer went after the release is not a drag, and
    // the position of the release itself is not known, so the drag ends where it last was.
    source_ = Source::None;
    return 0;
  }
  Vector2 now = Input::mousePosition();
  float dx = blocked_ ? 0.0f : now.x - lastMouse_.x;
  lastMouse_ = now;
  return dx;
}

float FingerDrag::TrackStick() const {
  if (!stickAxis || !*stickAxis || source_ != Source::None) return 0;
  const float deflection = Input::GetAxisRaw(stickAxis);
  if (deflection == 0) return 0;
  return deflection * stickScreensPerSecond * static_cast<float>(Screen::width()) *
         Time::unscaledDeltaTime();
}

void FingerDrag::Update() {
  float dx = TrackTouch();
  dx += TrackMouse();
  dx += TrackStick();
  lastDelta_ = dx;
  if (dx == 0) return;
  float pixels =
      referenceWidth > 0 ? dx * referenceWidth / static_cast<float>(Screen::width()) : dx;
  float move = pixels * unitsPerPixel;
  Transform& t = transform();
  Vector3 p = space == Space::Local ? t.localPosition() : t.position();
  p.x += move;
  if (clampX) p.x = std::clamp(p.x, std::min(minX, maxX), std::max(minX, maxX));
  if (space == Space::Local)
    t.SetLocalPosition(p);
  else
    t.SetPosition(p);
}

void FingerDrag::OnDisable() {
  // A drag in progress is dropped, so re-enabling never jumps by what happened meanwhile.
  source_ = Source::None;
  blocked_ = false;
  lastDelta_ = 0;
}

}  // namespace engine
