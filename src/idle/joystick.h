// The on-screen stick of the idle scene: turns a touch, the mouse or the keyboard into a two-axis
// value and draws a floating stick where the finger goes down. Touch wins over the mouse, the
// mouse over the keyboard. No dead zone: any knob offset counts. The output is the knob's offset
// in the base's local units (reference units on a scaled canvas), so it is the same on every
// screen size.
//
// Scene layout: circle and dot are images on a screen-space canvas, dot a child of circle.
#pragma once

#include "platform/engine.h"

namespace game {

enum class JoystickUsedType { None = 0, Touch = 1, Mouse = 2, Keyboard = 3 };

class Joystick : public engine::Component {
 public:
  struct Reading {
    JoystickUsedType type = JoystickUsedType::None;
    engine::Vector2 position{0, 0};  // screen pixels, or the keyboard vector
    engine::TouchPhase phase = engine::TouchPhase::Began;
  };

  // ---- scene configuration ----
  engine::Ref<engine::GameObject> circle;
  engine::Ref<engine::GameObject> dot;
  float maxRadius = 150;  // largest knob offset, in the base's local units
  float speedKoef = 0.02f;

  // ---- this frame ----
  engine::Vector2 touchPosition{0, 0};
  engine::Vector2 moveDirection{0, 0};
  bool IsTouched = false;
  float Horizontal = 0;
  float Vertical = 0;
  engine::detail::InputState* _input = nullptr;

  Reading GetTouch();
  void MovePlayer();

  void Start() override;
  void Update() override;

 private:
  void ShowStick(bool shown);
  void PlaceStick();
};

}  // namespace game
