/*
 * Physics steps apply forward and vertical travel. Frames clamp x, raise playerSpeed, which later
 * steps use, and start the level. Both write the same transform.
 */
#include "level/player_movement.h"

#include "level/game_manager.h"
#include "state/game_constants.h"

namespace game {

void PlayerMovement::Awake() {
  transform().SetPosition(startingPos);
}

void PlayerMovement::FixedUpdate() {
  if (!GameConstants::IsPlayerMoving) return;
  engine::Transform& t = transform();
  const float dt = engine::Time::fixedDeltaTime();
  const engine::Vector3 m = t.forward() * playerSpeed * dt;
  engine::Vector3 p = t.position();
  if (moveBack) {
    t.SetPosition(p - m);
    return;
  }
  const engine::Vector3 rise = t.up() * jumpSpeed * 5.0f * dt;
  // Height is tested before the step, so it can pass 4 or 0 by up to one rise: with jumpSpeed 5
  // and a 0.02 s step, 5 * 5 * 0.02 = 0.5.
  if (jump)
    t.SetPosition(p.y < 4 ? p + m + rise : p + m);
  else
    t.SetPosition(p.y > 0 ? p + m - rise : p + m);
}

void PlayerMovement::Update() {
  engine::Transform& t = transform();
  engine::Vector3 p = t.position();
  if (p.x < -xLimit || p.x > xLimit) {
    p.x = engine::Mathf::Clamp(p.x, -xLimit, xLimit);
    t.SetPosition(p);
  }
  // Climbing from 3 to 20 takes about 1.7 s, and the last frame may end slightly above the
  // maximum.
  if (playerSpeed < maxPlayerSpeed) playerSpeed += 10.0f * engine::Time::deltaTime();
  bodySpeed = playerSpeed;

  // Positions within 1e-5 of each other count as the same place.
  const bool moved = glm::length(p - startingPos) > 1e-5f;
  if (moved && !GameConstants::LevelStarted)
    if (GameManager* gm = GameManager::inst.get()) gm->StartGamePlay();
}

}  // namespace game
