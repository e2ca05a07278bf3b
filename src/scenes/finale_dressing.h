// The game scene's dressing for the end of a run: the height bar of the flight (slider, moving
// pointer with the current height, best-height marker), the sky material and backdrop, the
// confetti and the stars, and one wind effect per rocket. It hands them to the player
// controller and the level manager, and connects the extras panel's and the booster button's
// controls (found on the canvas by name) to the level manager's offers.
//
// Layout the finale relies on: the marker and the pointer share a parent, with the pointer at
// child index 1. Each rocket's wind effect sits under the rocket's child 0, so the rocket's own
// child indices stay as the level manager expects.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace game {
class GameManager;
class PlayerController;
}  // namespace game

namespace scenes {

using engine::Vector2;

struct FinaleParts {
  engine::GameObject* heightBar = nullptr;
  engine::Slider* bar = nullptr;
  engine::GameObject* pointer = nullptr;
  engine::Image* bestMarker = nullptr;
  engine::Text* barText = nullptr;
  engine::Text* bestBarText = nullptr;
  engine::MaterialPtr skyMat;
  engine::GameObject* skyBox = nullptr;
  engine::ParticleSystem* winConfetti = nullptr;
  engine::ParticleSystem* starsParticle = nullptr;
};

// Shows the flight's sky backdrop once the run has reached the end, behind the rockets where the
// level put them (before that it would stand across the track), and narrows the main camera's
// view to finaleFov then, so the rocket fills the screen while it is filled and flies.
class FlightStage : public engine::Component {
 public:
  engine::Ref<engine::GameObject> backdrop;
  engine::Ref<engine::Transform> rockets;
  float finaleFov = 58;
  void Update() override;
  void LateUpdate() override;

 private:
  bool shown_ = false;
  float zoomed_ = 0;  // 0..1 of the way to finaleFov
  float runFov_ = 60;
};

// The "NEW BEST!" moment of a flight: the banner (the first child, hidden until then) swells
// in once the height passes the best there was at the launch (on a first flight, once the
// flight's height becomes the best), and goes again after a while.
class NewBestCheer : public engine::Component {
 public:
  engine::Ref<engine::Slider> bar;
  float showFor = 2.5f;  // seconds
  void Update() override;

 private:
  float best_ = -1;   // the best when the run ended; below 0 before
  float shown_ = -1;  // seconds the banner has been up; below 0 before
};

// The pour made visible: as each battery on the deck gives its charge (from the tail to the
// head, one every `every` seconds, as the finale pours them), a beam runs from it to the
// rocket's gauge for a moment and sparks fly where it lands.
class PourBeam : public engine::Component {
 public:
  engine::Ref<game::PlayerController> player;
  std::vector<engine::Ref<engine::GameObject>> beams;  // a small pool, reused oldest first
  engine::Ref<engine::ParticleSystem> sparks;
  float life = 0.35f;  // seconds a beam shows
  float every = 0.3f;  // seconds between two batteries of the pour
  void LateUpdate() override;

 private:
  struct Shot {
    float age = -1;  // below 0: idle
    engine::Ref<engine::Transform> from;
  };
  std::vector<Shot> shots_;
  size_t next_ = 0;
  bool pouring_ = false;
  float pourAge_ = 0;
  int poured_ = 0;
};

// The set-down and the pour up close. From the end of the run until the batteries have poured
// their charge into the rocket, the picture is drawn from nearer: as near as keeps the whole
// rocket and every battery's place on the deck between the title at the top (`top`, a share of
// the screen's height from its bottom) and the advert banner at the bottom (`bottom`), and
// within `side` of the half width. Only the drawn view moves (engine::Camera::SetViewPose),
// along the camera's own turn, so the beams from the batteries into the gauge are seen whole;
// the follow camera goes on by its own rule. The view eases in at the end of the run and back
// to the camera's own once the pour is over, before the launch.
// It steps after ViewSmoothing, which has handed the view back by then.
class PourFraming : public engine::Component {
 public:
  engine::Ref<game::PlayerController> player;
  float top = 0.86f;
  float bottom = 0.15f;
  float side = 0.9f;
  float nearest = 6;  // units: nothing framed comes nearer the view than this
  float ease = 0.8f;  // seconds in, and out again
  void LateUpdate() override;

 private:
  std::vector<engine::Vector3> points_;  // corners of the rocket's and the batteries' boxes
  engine::Vector3 framed_{0, 0, 0};
  // The last search for the framing, and what it was made from: the view mostly holds still
  // through the pour, and the same inputs give the same answer.
  struct Search {
    engine::Quaternion turn{1, 0, 0, 0};
    engine::Vector3 from{0, 0, 0};
    float tanHalf = 0, aspect = 0, bottom = 0, top = 0, side = 0, nearest = 0;
  };
  Search searched_;
  std::vector<engine::Vector3> searchedPoints_;
  std::optional<engine::Vector3> found_;
  bool searchedOnce_ = false;
  bool filled_ = false;  // the pour has begun
  bool posed_ = false;
  float weight_ = 0;  // 0 the camera's own view .. 1 the framed one
};

// Where a view turned as `rotation` (with `tanHalf` the tangent of half its vertical field and
// `aspect` the screen's) is nearest `points` while every one of them shows between the heights
// `bottom` and `top` (0..1 from the screen's bottom) and within `side` of the half width, at
// `nearest` units or more. The view moves only up or down and along its forward axis from
// `from`; nothing when no such place is within reach. `shortcut` asks the many trial places
// only of the points that can decide them; the answer is the same to the bit either way.
std::optional<engine::Vector3> FramedView(const engine::Quaternion& rotation,
                                          const engine::Vector3& from, float tanHalf, float aspect,
                                          const std::vector<engine::Vector3>& points, float bottom,
                                          float top, float side, float nearest,
                                          bool shortcut = true);

// Confetti over the screens that pay: a burst when the payout opens and again when the next
// rocket's picture opens, falling over the panels (its own canvas, on top, never in the way of
// a press). Its randomness comes from a fixed sequence, never from the game's generator.
class ScreenConfetti : public engine::Component {
 public:
  std::vector<engine::Ref<engine::Image>> bits;
  std::vector<std::string> openers;  // buttons whose showing starts a burst
  float life = 2.6f;                 // seconds of a burst
  void Update() override;
  bool bursting() const { return age_ >= 0 && age_ < life; }

 private:
  void Burst();
  struct Bit {
    Vector2 at, velocity;
    float spin = 0, turn = 0;
  };
  std::vector<Bit> flying_;
  std::vector<bool> shown_;  // per opener, last frame
  float age_ = -1;
  uint32_t bursts_ = 0;
};

// Builds the parts above on `canvas` and in the scene, fills gm.rocketWind from gm.allRockets,
// and gives the parts to the player controller on gm.player (when it has one) and the offers'
// controls to gm. Call it once the rockets, the player, the screens and the level manager exist.
FinaleParts DressFinale(game::GameManager& gm, engine::Transform& canvas);

// Gives already built parts to a player controller.
void HandFinaleTo(game::PlayerController& player, const FinaleParts& parts);

}  // namespace scenes
