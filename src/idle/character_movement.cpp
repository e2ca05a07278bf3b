/*
 * Turns the stick's input into heading, animation speed and displacement once per frame. Without a
 * touched stick it only zeroes the animation speed; position and heading stay.
 */
#include "idle/character_movement.h"

#include <algorithm>
#include <cmath>

#include "idle/joystick.h"
#include "state/game_constants.h"

namespace game {

void CharacterMovement::Start() {
  ChangeSpeed();
}

void CharacterMovement::ChangeSpeed() {
  playerSpeed = GameConstants::Instance().idlePlayerSpeed;
}

void CharacterMovement::Update() {
  Joystick* stick = _joystick.get();
  engine::Animator* anim = playerAnim.get();
  if (!stick || !stick->IsTouched) {
    if (anim) anim->SetFloat("Speed", 0);
    return;
  }
  const float h = stick->Horizontal;
  const float v = stick->Vertical;
  // h comes first so that 0 degrees points along z: h = 1, v = 0 gives 90.
  const float target = std::atan2(h, v) * 57.29578f;
  const float heading = transform().eulerAngles().y;
  const float d = engine::Mathf::DeltaAngle(heading, target);
  const float m2 = h * h + v * v;

  // At full push, with playerRotation 10 and a 0.02 s frame, t is 0.2 and a 90 degree gap closes
  // by 18. The clamp keeps a long frame from turning past the target.
  const float t = engine::Mathf::Clamp(m2 * playerRotation * engine::Time::deltaTime(), 0.0f, 1.0f);
  transform().SetEulerAngles(engine::Vector3(0, heading + d * t, 0));

  // The run fades as the body faces away from the stick: 45 degrees off halves it, 90 or more
  // stops it.
  if (anim)
    anim->SetFloat("Speed", std::sqrt(m2) * (1.0f - std::min(std::fabs(d) / 90.0f, 1.0f)) *
                                playerSpeed * 100.0f);

  const engine::Vector3 motion(playerSpeed * h * kStep, 0, playerSpeed * v * kStep);
  if (engine::CharacterController* c = controler.get())
    c->Move(motion);
  else
    transform().Translate(motion, true);
}

}  // namespace game
