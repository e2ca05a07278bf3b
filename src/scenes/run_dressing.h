// The run's feedback: every change of the chain's charge or length pops a number over the head
// battery (green for gains, red for losses, gold for batteries), with a burst of sparks, sized
// to read on a phone held at arm's length. Numbers up at once stack on their side of the head,
// newest lowest, and each stays inside the screen. It only watches the chain.
#pragma once

#include <vector>

#include "platform/engine.h"

namespace game {
class PlayerController;
}

namespace scenes {

class ChainPops : public engine::Component {
 public:
  engine::Ref<game::PlayerController> player;
  engine::Ref<engine::ParticleSystem> sparks;
  std::vector<engine::Ref<engine::TextMesh>> pops;  // a small pool, reused oldest first
  float height = 1.8f;                              // above the head battery's foot
  void Update() override;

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
  // World units sideways that bring `text`, centred at `at`, inside the screen's edges.
  float InsideScreen(const engine::Camera& cam, const engine::TextMesh& text, engine::Vector3 at,
                     float scale) const;

  std::vector<Flight> flights_;
  std::vector<size_t> order_;  // live numbers, newest first (kept to spare an allocation a frame)
  size_t next_ = 0;
  int links_ = -1, charge_ = 0;
  int pendingCells_ = 0, pendingLinks_ = 0;
  float sinceChange_ = 0;
};

}  // namespace scenes
