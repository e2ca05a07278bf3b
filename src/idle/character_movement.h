// The idle player's motion: reads the stick, turns the character towards the stick's direction
// (faster the further the stick is pushed), drives the run animation's "Speed" and moves the
// character through its mover along the stick's direction in world axes. The displacement is per
// frame, not per second.
#pragma once

#include "platform/engine.h"

namespace game {

class Joystick;

class CharacterMovement : public engine::Component {
 public:
  engine::Ref<Joystick> _joystick;
  float playerSpeed = 20;  // replaced by GameConstants::idlePlayerSpeed at start
  float playerRotation = 10;
  engine::Ref<engine::Animator> playerAnim;
  engine::Ref<engine::CharacterController> controler;

  void ChangeSpeed();

  void Start() override;
  void Update() override;

  static constexpr float kStep = 0.025f;
};

}  // namespace game
