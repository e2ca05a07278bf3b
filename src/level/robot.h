// A robot by the track: takes batteries (never the head) off the passing chain into its sockets,
// slowing the player each time, and plays its animation once it is full.
#pragma once

#include "platform/engine.h"

namespace game {

class Robot : public engine::Component {
 public:
  engine::Ref<engine::Transform> socket;  // its children are the sockets

  int taken() const { return childIndex; }

  void OnTriggerEnter(engine::Collider& other) override;

 private:
  int childIndex = 0;
};

}  // namespace game
