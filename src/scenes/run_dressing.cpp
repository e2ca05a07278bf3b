#include "scenes/run_dressing.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "level/battery.h"
#include "level/player_controller.h"
#include "state/game_constants.h"

namespace scenes {

namespace {

constexpr engine::Color kGain{0.35f, 1.0f, 0.45f, 1};
constexpr engine::Color kLoss{1.0f, 0.32f, 0.28f, 1};
constexpr engine::Color kBattery{1.0f, 0.82f, 0.2f, 1};
constexpr float kLife = 0.9f;     // seconds a number stays up
constexpr float kGather = 0.15f;  // changes this close together show as one number
constexpr float kRise = 1.2f;     // world units a number climbs
constexpr float kPunch = 0.18f;   // seconds of the pop-in
constexpr float kAside = 1.6f;    // world units beside the head, towards the track's middle

}  // namespace

void ChainPops::Update() {
  const float dt = engine::Time::deltaTime();
  Animate(dt);
  game::PlayerController* pc = player.get();
  if (!pc || !game::GameConstants::LevelStarted || game::GameConstants::reachEnd) {
    links_ = -1;
    return;
  }
  int links = 0, charge = 0;
  for (const auto& part : pc->BodyParts)
    if (engine::GameObject* go = part.get()) {
      ++links;
      if (auto* battery = go->GetComponent<game::Battery>()) charge += battery->charge();
    }
  if (links_ < 0) {  // the first look at this run's chain
    links_ = links;
    charge_ = charge;
    return;
  }
  pendingLinks_ += links - links_;
  pendingCells_ += charge - charge_;
  links_ = links;
  charge_ = charge;
  if (pendingLinks_ == 0 && pendingCells_ == 0) {
    sinceChange_ = 0;
    return;
  }
  sinceChange_ += dt;
  if (sinceChange_ < kGather) return;
  // A battery gained or lost says more than the cells that came with it.
  if (pendingLinks_ != 0)
    Launch(pendingLinks_, true);
  else
    Launch(pendingCells_, false);
  pendingLinks_ = pendingCells_ = 0;
  sinceChange_ = 0;
}

void ChainPops::Launch(int amount, bool battery) {
  game::PlayerController* pc = player.get();
  if (pops.empty() || !pc || pc->BodyParts.empty() || !pc->BodyParts.front()) return;
  flights_.resize(pops.size());
  const size_t i = next_;
  next_ = (next_ + 1) % pops.size();
  engine::TextMesh* text = pops[i].get();
  if (!text) return;
  const engine::Vector3 head = pc->BodyParts.front()->transform().position();
  const engine::Color color = amount < 0 ? kLoss : battery ? kBattery : kGain;
  text->text = (amount > 0 ? "+" : "") + std::to_string(amount) + (battery ? " BATTERY" : "");
  text->color = color;
  // Beside the head rather than over it, so the chain stays in sight.
  const float side = head.x > 0 ? -kAside : kAside;
  text->transform().SetPosition(head + engine::Vector3{side, height, 0});
  text->gameObject().SetActive(true);
  flights_[i] = {0, color, side};
  if (engine::ParticleSystem* burst = sparks.get()) {
    burst->transform().SetPosition(head + engine::Vector3{0, 1.0f, 0});
    burst->startColor = color;
    burst->Play();
  }
}

void ChainPops::Animate(float dt) {
  for (size_t i = 0; i < flights_.size() && i < pops.size(); ++i) {
    Flight& f = flights_[i];
    engine::TextMesh* text = pops[i].get();
    if (f.age < 0 || !text) continue;
    f.age += dt;
    if (f.age >= kLife) {
      f.age = -1;
      text->gameObject().SetActive(false);
      continue;
    }
    // Swells, settles back to its size, climbs, and fades at the end.
    const float in = std::min(1.0f, f.age / kPunch);
    const float scale =
        in < 1 ? 1.0f + 0.35f * in : 1.0f + 0.35f * std::max(0.0f, 1 - (f.age - kPunch) * 6);
    text->transform().SetLocalScale({scale, scale, scale});
    // Rides along with the head, so it reads while the run goes on.
    if (game::PlayerController* pc = player.get();
        pc && !pc->BodyParts.empty() && pc->BodyParts.front()) {
      const engine::Vector3 head = pc->BodyParts.front()->transform().position();
      text->transform().SetPosition(head +
                                    engine::Vector3{f.side, height + kRise * f.age / kLife, 0});
    }
    engine::Color c = f.color;
    c.a = std::clamp((kLife - f.age) / 0.3f, 0.0f, 1.0f);
    text->color = c;
  }
}

}  // namespace scenes
