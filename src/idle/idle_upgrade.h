// A pad of the idle scene: opens the meta upgrade panel or the more-batteries panel while the
// player stands on it, or, as the exit pad, leaves the scene once the player has stood on it 1 s.
#pragma once

#include "platform/engine.h"

namespace game {

class IdleUpgrade : public engine::Component {
 public:
  bool isUpgrade = false;
  bool isBatteries = false;
  bool isExitGate = false;

  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;

  static constexpr float kExitDelay = 1.0f;

 private:
  engine::Routine ExitRoutine();
  bool playerInTrigger = false;
};

}  // namespace game
