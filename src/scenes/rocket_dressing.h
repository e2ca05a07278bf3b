// Dressing that makes the rocket read from the finale camera: a fuel gauge that fills from the
// bottom with its percentage beside it, and an exhaust (flame and smoke) on every flight. Both
// only watch the rocket; neither changes what the finale does.
#pragma once

#include <string>

#include "platform/engine.h"

namespace game {
class PlayerController;
}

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

// The flight seen alongside the rocket, however fast it climbs. The follow camera trails a fast
// rocket far below it and turns after it late (by its own rule, which stays as it is), and would
// show a small rocket seen from underneath, or low in the picture. While the rocket flies, the
// picture (engine::Camera::SetViewPose) is drawn from no more than `below` units under the
// rocket's middle (nor `above` over it, where the camera overshoots as the climb slows),
// straight up or down from the camera, farther back for a rocket too tall to show whole,
// and turned towards the rocket as far as keeps its middle within `offCentre` of the centre line.
// It eases in from the camera's own view at the launch; a climb the camera keeps up with is
// drawn from the camera itself. Put it on the main camera, after the pour's framing.
class FlightFraming : public engine::Component {
 public:
  engine::Ref<game::PlayerController> player;
  float below = 8;      // units under the rocket's middle the view may be
  float above = 12;     // and over it
  float fill = 0.55f;   // the most of the screen's height a tall rocket takes
  float offCentre = 5;  // degrees the rocket's middle may stray from the view's centre line
  float ease = 1;       // seconds from the camera's own view at the launch to the framed one
  void LateUpdate() override;
  bool posing() const { return posed_; }

 private:
  bool posed_ = false;
  bool measured_ = false;
  float middle_ = 0;  // the rocket's middle above its position, in world units
  float height_ = 0;
  float age_ = 0;  // seconds of the flight
};

// The percentage text: 0..100, whole, with a per cent sign.
std::string FillPercent(float fill);

}  // namespace scenes
