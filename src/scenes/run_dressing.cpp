#include "scenes/run_dressing.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/render_system.h"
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
constexpr float kSwell = 0.35f;   // the pop-in grows a number by this share
// Numbers up at once stack on their side of the head, newest lowest, a line and a gap apart
// (a swollen line included), so none lands on another.
constexpr float kLine = 1.5f;  // of the text's size, as seen from the camera looking down
// Words are laid out this wide a character at most (the bold face's widest capitals), for
// keeping a number inside the screen.
constexpr float kWidest = 0.78f;  // of the text's size
constexpr float kEdge = 6;        // pixels kept free at the screen's edges

}  // namespace

void ChainPops::Update() {
  Watch();
  // Placed after a new number is launched, so it never shows a frame on top of another.
  Animate(engine::Time::deltaTime());
}

void ChainPops::Watch() {
  const float dt = engine::Time::deltaTime();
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
  flights_[i] = {0, color, side, height, 0};
  if (engine::ParticleSystem* burst = sparks.get()) {
    burst->transform().SetPosition(head + engine::Vector3{0, 1.0f, 0});
    burst->startColor = color;
    burst->Play();
  }
}

void ChainPops::Animate(float dt) {
  order_.clear();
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
    order_.push_back(i);
  }
  // Newest first, each side's stack from the bottom up.
  std::sort(order_.begin(), order_.end(),
            [this](size_t a, size_t b) { return flights_[a].age < flights_[b].age; });
  game::PlayerController* pc = player.get();
  const bool headThere = pc && !pc->BodyParts.empty() && pc->BodyParts.front();
  const engine::Vector3 head =
      headThere ? pc->BodyParts.front()->transform().position() : engine::Vector3{0, 0, 0};
  const engine::Camera* cam = engine::Camera::main();
  float below[2] = {-1e9f, -1e9f};  // per side: the lowest height the next number may take
  for (size_t i : order_) {
    Flight& f = flights_[i];
    engine::TextMesh* text = pops[i].get();
    // Swells, settles back to its size, climbs, and fades at the end.
    const float in = std::min(1.0f, f.age / kPunch);
    const float scale =
        in < 1 ? 1.0f + kSwell * in : 1.0f + kSwell * std::max(0.0f, 1 - (f.age - kPunch) * 6);
    text->transform().SetLocalScale({scale, scale, scale});
    engine::Color c = f.color;
    c.a = std::clamp((kLife - f.age) / 0.3f, 0.0f, 1.0f);
    text->color = c;
    if (!headThere) continue;
    // Climbs as it ages, but never into the number below it on its side: a newer one pushes it
    // up a line.
    const float step = text->characterSize * (1 + kSwell) * kLine;
    float& floor = below[f.side < 0 ? 0 : 1];
    f.y = std::max(height + kRise * f.age / kLife, floor);
    floor = f.y + step;
    // Rides along with the head, so it reads while the run goes on.
    engine::Vector3 at = head + engine::Vector3{f.side + f.shift, f.y, 0};
    if (cam) f.shift += InsideScreen(*cam, *text, at, scale);
    text->transform().SetPosition(head + engine::Vector3{f.side + f.shift, f.y, 0});
  }
}

namespace {

constexpr engine::Color kShellDark{0.22f, 0.25f, 0.32f, 1};
constexpr engine::Color kShellLight{0.36f, 0.46f, 0.64f, 1};
constexpr engine::Color kCount{1.0f, 0.86f, 0.25f, 1};

}  // namespace

void ChainLook::LateUpdate() {
  game::PlayerController* pc = player.get();
  if (!pc) return;
  const float dt = engine::Time::deltaTime();
  const bool running = game::GameConstants::LevelStarted && !game::GameConstants::reachEnd;
  const float t = engine::Time::time();
  // The step aside and the sway are for the eye only: a run that draws nothing just counts.
  const bool drawn = engine::RenderSystem::Get().drawing();
  offsets_.resize(pc->BodyParts.size(), 0.0f);
  int links = 0;
  // Each link's model stands at least `apart` to the side of the one ahead of it: where the
  // chain bends it already does, on a straight it steps out, every other link.
  float aheadX = 0, aheadOffset = 0;
  for (size_t i = 0; i < pc->BodyParts.size(); ++i) {
    engine::GameObject* link = pc->BodyParts[i].get();
    if (!link) continue;
    if (!drawn) {
      ++links;
      continue;
    }
    const float linkX = link->transform().position().x;
    float want = 0;
    if (running && links > 0) {
      // The first follower trails the head closest, so it steps out furthest.
      const float step = links == 1 ? apart * 1.25f : apart;
      const float lean = linkX - aheadX - aheadOffset;
      if (std::abs(lean) < step) {
        const float away =
            std::abs(lean) > 1e-3f ? (lean > 0 ? 1.0f : -1.0f) : (links % 2 == 1 ? 1.0f : -1.0f);
        want = away * step - lean;
      }
    }
    ++links;
    float& x = offsets_[i];
    x += std::clamp(want - x, -3.0f * dt, 3.0f * dt);
    aheadX = linkX;
    aheadOffset = x;
    const float wave = running ? std::sin(t * 5.0f - 0.8f * static_cast<float>(i)) : 0.0f;
    for (engine::Transform* model : link->transform().children()) {
      model->SetLocalPosition({x, 0, 0});
      model->SetLocalEulerAngles({0, 0, 4.0f * wave});
      if (model->childCount() > 0)
        if (auto* shell = model->GetChild(0)->gameObject().GetComponent<engine::MeshRenderer>();
            shell && shell->material)
          shell->material->color = i % 2 == 0 ? kShellDark : kShellLight;
    }
  }

  engine::TextMesh* text = counter.get();
  if (!text) return;
  engine::GameObject& shown = text->gameObject();
  engine::GameObject* head = pc->BodyParts.empty() ? nullptr : pc->BodyParts.front().get();
  if (!running || !head) {
    if (shown.activeSelf()) shown.SetActive(false);
    shown_ = -1;
    return;
  }
  if (!shown.activeSelf()) shown.SetActive(true);
  if (links != shown_) {
    if (shown_ >= 0) popAge_ = 0;
    shown_ = links;
    text->text = "x" + std::to_string(links);
  }
  popAge_ += dt;
  // Swells as the count changes and settles back.
  const float pop = popAge_ < 0.3f ? 1.0f + 0.5f * std::sin(popAge_ / 0.3f * 3.14159f) : 1.0f;
  text->transform().SetLocalScale({pop, pop, pop});
  text->transform().SetPosition(head->transform().position() +
                                engine::Vector3{0, counterHeight, 0});
  text->color = kCount;
}

float ChainPops::InsideScreen(const engine::Camera& cam, const engine::TextMesh& text,
                              engine::Vector3 at, float scale) const {
  // The line's ends, as wide as its characters can be, along the camera's right.
  const float half = 0.5f * kWidest * text.characterSize * scale *
                     static_cast<float>(std::max<size_t>(1, text.text.size()));
  const engine::Vector3 right = cam.transform().right();
  const engine::Vector3 a = cam.WorldToScreenPoint(at - right * half);
  const engine::Vector3 b = cam.WorldToScreenPoint(at + right * half);
  if (a.z <= 0 || b.z <= 0 || b.x - a.x <= 1) return 0;
  const float perUnit = (b.x - a.x) / (2 * half);  // pixels a world unit, at the number's depth
  const float w = static_cast<float>(engine::Screen::width());
  float move = 0;  // pixels
  if (a.x < kEdge)
    move = kEdge - a.x;
  else if (b.x > w - kEdge)
    move = (w - kEdge) - b.x;
  // Along the camera's right, which the track's x follows closely enough at this view.
  return move / perUnit * (right.x != 0 ? 1 / right.x : 1);
}

}  // namespace scenes
