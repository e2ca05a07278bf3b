// The run's feedback: every change of the chain's charge or length pops a number over the head
// battery (green for gains, red for losses, gold for batteries), with a burst of sparks, sized
// to read on a phone held at arm's length. Numbers up at once stack on their side of the head,
// newest lowest, each stays inside the screen, and none covers the chain's count over the head.
// It only watches the chain.
#pragma once

#include <vector>

#include "platform/engine.h"

namespace game {
class PlayerController;
}

namespace scenes {

class ChainLook;

class ChainPops : public engine::Component {
 public:
  engine::Ref<game::PlayerController> player;
  engine::Ref<engine::ParticleSystem> sparks;
  std::vector<engine::Ref<engine::TextMesh>> pops;  // a small pool, reused oldest first
  engine::Ref<ChainLook> look;                      // its count's place is kept free
  float height = 1.8f;                              // above the head battery's foot
  void Update() override;
  // Placed once the frame's moves are done, from the same head as the count.
  void LateUpdate() override;

 private:
  struct Flight {
    float age = -1;  // seconds; below 0: idle
    engine::Color color;
    float side = 0;   // world units beside the head
    float y = 0;      // world units over the head, as placed last frame
    float shift = 0;  // world units sideways that keep it inside the screen
  };
  void Watch();  // launches a number for what changed
  void Launch(int amount, bool battery);
  void Animate(float dt);
  // World units along x that bring a number centred at `at`, of the given half size in world
  // units, inside the screen's edges.
  static float InsideScreen(const engine::Camera& cam, engine::Vector3 at, engine::Vector2 half);
  // The share of its size that lets such a number fit across the screen (1 when it does).
  static float FitAcross(const engine::Camera& cam, engine::Vector3 at, engine::Vector2 half);
  // World units upwards that lift the number at `at`, of the given half size in world units,
  // clear of every box already placed this frame.
  float ClearOfPlaced(const engine::Camera& cam, engine::Vector3 at, engine::Vector2 half) const;

  struct ScreenBox {
    float minX, minY, maxX, maxY;
  };
  static ScreenBox Project(const engine::Camera& cam, engine::Vector3 at, engine::Vector2 half);

  std::vector<Flight> flights_;
  std::vector<size_t> order_;  // live numbers, newest first (kept to spare an allocation a frame)
  std::vector<ScreenBox> placed_;  // this frame's count and numbers so far, in pixels
  size_t next_ = 0;
  int links_ = -1, charge_ = 0;
  int pendingCells_ = 0, pendingLinks_ = 0;
  float sinceChange_ = 0;
};

}  // namespace scenes

namespace scenes {

// Makes the chain countable at a glance: each link's model steps a little aside where it would
// stand right behind the one ahead (so it never hides most of it), sways gently, the shells
// alternate dark and light, and a big "xN" over the head says how many there are, popping as it
// changes. Only the battery models move; the batteries and their colliders stay where the chain put
// them.
class ChainLook : public engine::Component {
 public:
  engine::Ref<game::PlayerController> player;
  engine::Ref<engine::TextMesh> counter;
  float apart = 0.34f;         // least sideways step from the link ahead, world units
  float counterHeight = 1.2f;  // above the head battery's foot
  void LateUpdate() override;
  // Where the count stands this frame and half its size at its fullest pop, world units, in
  // the plane it is drawn in; false while it is not shown.
  bool CountSlot(engine::Vector3& centre, engine::Vector2& half) const;

 private:
  int shown_ = -1;
  float popAge_ = 1;            // seconds since the count changed
  std::vector<float> offsets_;  // per link, eased towards its side
};

}  // namespace scenes
