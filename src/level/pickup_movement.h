// Swings a pick-up back and forth along x (or z) across the track; optionally turns it at each
// end, and lays it down once it has been taken off the track (its tag cleared).
#pragma once

#include "platform/engine.h"

namespace game {

class Battery;

class PickupMovement : public engine::Component {
 public:
  float t = 10;  // swing speed, units per second
  float l = 10;  // swing length
  float posX = -5;
  float posZ = -5;  // replaced by the object's own z on its first frame
  bool m_stop = false;
  bool m_rotation = false;
  bool xAxis = true;
  bool zAxis = false;

  void Start() override;
  void Update() override;

  float pingpong() const { return m_pingpong; }

 private:
  float m_pingpong = 0;
  bool done = false;
  engine::Ref<Battery> battery;  // set when the pick-up is a battery
};

}  // namespace game
