// A decorative model that spins about its own axes, with a light-up cycle of its children that a
// scene binding can start.
#pragma once

#include "platform/engine.h"

namespace game {

class RotateModel : public engine::Component {
 public:
  float speed = 50;
  engine::Vector3 rotaionAngles{0, 0, 1};

  // Lights the children one by one every 0.1 s, then all off and again; never ends by itself.
  void StartFilling();

  void Update() override;

 private:
  engine::Routine LightUp();
};

}  // namespace game
