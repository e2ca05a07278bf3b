// Dressing that makes the rocket read from the finale camera: a fuel gauge that fills from the
// bottom with its percentage beside it, and an exhaust (flame and smoke) on every flight. Both
// only watch the rocket; neither changes what the finale does.
#pragma once

#include <string>

#include "platform/engine.h"

namespace scenes {

// Shows the fill bar's height (the last child of the rocket, scaled in y from 0 to 1 by the
// finale) as a whole percentage from the end of the run on; empty before.
class RocketGauge : public engine::Component {
 public:
  engine::Ref<engine::Transform> fillBar;
  engine::Ref<engine::TextMesh> label;
  void Update() override;
};

// Lights the flame and the smoke while the rocket climbs, and puts them out once it has stood
// still for a moment. The flame flickers. The smoke (an emitter pointing up) is launched at most
// at the climb's speed less `drift`, so each puff falls back from the nozzle slowly and billows
// under the flame, where the finale camera sees it, rather than leaving the screen at once.
class RocketExhaust : public engine::Component {
 public:
  engine::Ref<engine::GameObject> flame;
  engine::Ref<engine::ParticleSystem> smoke;
  float drift = 4;  // world units a second the fastest puff falls behind the nozzle
  void Start() override;
  void Update() override;

 private:
  float lastY_ = 0;
  float still_ = 0;  // seconds without climbing
  float climb_ = 0;  // world units a second, smoothed
  bool lit_ = false;
  engine::Vector3 flameScale_{1, 1, 1};
};

// The percentage text: 0..100, whole, with a per cent sign.
std::string FillPercent(float fill);

}  // namespace scenes
