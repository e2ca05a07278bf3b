// An energy-cell pick-up: the first battery that touches it charges the chain's current battery
// by one cell, and the visible cell (child 0) hops onto that battery and vanishes.
#pragma once

#include "platform/engine.h"

namespace game {

class Cell : public engine::Component {
 public:
  void OnTriggerEnter(engine::Collider& other) override;
  void OnDisable() override;

 private:
  engine::Ref<engine::Transform> followTarget;
  engine::Ref<engine::Transform> target;
};

}  // namespace game
