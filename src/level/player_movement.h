// Drives the player object forward (or back, after an obstacle hit) and up or down every physics
// step while the run is on, keeps its x inside the track, lets its speed recover, and starts the
// run once the player's first sideways drag has moved it off its starting place. Sideways
// steering itself comes from the finger-drag component on the same object.
#pragma once

#include "platform/engine.h"

namespace game {

class PlayerMovement : public engine::Component {
 public:
  engine::Vector3 startingPos{0, 0, 0};
  float xLimit = 5;
  float maxPlayerSpeed = 20;
  float playerSpeed = 20;
  float bodySpeed = 20;
  float steerSensitivity = 20;
  bool jump = false;
  bool moveBack = false;
  float jumpSpeed = 5;

  void Awake() override;
  void FixedUpdate() override;
  void Update() override;
};

}  // namespace game
