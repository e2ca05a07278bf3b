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
constexpr float kWidest = 0.78f;     // of the text's size
constexpr float kEdge = 6;           // pixels kept free at the screen's edges
constexpr float kGap = 4;            // pixels kept between a number and whatever is under it
constexpr float kCountSwell = 0.5f;  // the count's pop grows it by this share at most

}  // namespace

void ChainPops::Update() {
  Watch();
}

void ChainPops::LateUpdate() {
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
  // Where the numbers stand is for the eye only: a run that draws nothing just ages them.
  if (!engine::RenderSystem::Get().drawing()) return;
  // Newest first, each side's stack from the bottom up.
  std::sort(order_.begin(), order_.end(),
            [this](size_t a, size_t b) { return flights_[a].age < flights_[b].age; });
  game::PlayerController* pc = player.get();
  const bool headThere = pc && !pc->BodyParts.empty() && pc->BodyParts.front();
  const engine::Vector3 head =
      headThere ? pc->BodyParts.front()->transform().position() : engine::Vector3{0, 0, 0};
  const engine::Camera* cam = engine::Camera::main();
  // The count over the head goes first: the numbers make room for it.
  placed_.clear();
  engine::Vector3 slotAt;
  engine::Vector2 slotHalf;
  if (const ChainLook* counted = look.get();
      cam && headThere && counted && counted->CountSlot(slotAt, slotHalf))
    placed_.push_back(Project(*cam, slotAt, slotHalf));
  float below[2] = {-1e9f, -1e9f};  // per side: the lowest height the next number may take
  for (size_t i : order_) {
    Flight& f = flights_[i];
    engine::TextMesh* text = pops[i].get();
    // Swells, settles back to its size, climbs, and fades at the end.
    const float in = std::min(1.0f, f.age / kPunch);
    float scale =
        in < 1 ? 1.0f + kSwell * in : 1.0f + kSwell * std::max(0.0f, 1 - (f.age - kPunch) * 6);
    engine::Color c = f.color;
    c.a = std::clamp((kLife - f.age) / 0.3f, 0.0f, 1.0f);
    text->color = c;
    if (!headThere) {
      text->transform().SetLocalScale({scale, scale, scale});
      continue;
    }
    // Climbs as it ages, but never into the number below it on its side: a newer one pushes it
    // up a line.
    const float step = text->characterSize * (1 + kSwell) * kLine;
    float& floor = below[f.side < 0 ? 0 : 1];
    f.y = std::max(height + kRise * f.age / kLife, floor);
    floor = f.y + step;
    // Rides along with the head, so it reads while the run goes on.
    engine::Vector3 at = head + engine::Vector3{f.side + f.shift, f.y, 0};
    if (cam) {
      // Laid out at its fullest swell, so it does not hop as it settles; narrowed where even
      // that would not fit across the screen (the camera close, after a knock-back).
      const float chars = static_cast<float>(std::max<size_t>(1, text->text.size()));
      const float full = text->characterSize * (1 + kSwell);
      const float fit = FitAcross(*cam, at, {0.5f * kWidest * full * chars, 0.5f * full});
      scale *= fit;
      const engine::Vector2 half{0.5f * kWidest * full * fit * chars, 0.5f * full * fit};
      f.shift += InsideScreen(*cam, at, half);
      f.y += ClearOfPlaced(*cam, head + engine::Vector3{f.side + f.shift, f.y, 0}, half);
      at = head + engine::Vector3{f.side + f.shift, f.y, 0};
      placed_.push_back(Project(*cam, at, half));
    }
    floor = std::max(floor, f.y + step);
    text->transform().SetLocalScale({scale, scale, scale});
    text->transform().SetPosition(at);
  }
}

ChainPops::ScreenBox ChainPops::Project(const engine::Camera& cam, engine::Vector3 at,
                                        engine::Vector2 half) {
  // The texts stand upright in the track's cross-section, so their corners lie along x and y.
  ScreenBox box{1e9f, 1e9f, -1e9f, -1e9f};
  for (float sx : {-1.0f, 1.0f})
    for (float sy : {-1.0f, 1.0f}) {
      const engine::Vector3 s =
          cam.WorldToScreenPoint(at + engine::Vector3{sx * half.x, sy * half.y, 0});
      box.minX = std::min(box.minX, s.x);
      box.maxX = std::max(box.maxX, s.x);
      box.minY = std::min(box.minY, s.y);
      box.maxY = std::max(box.maxY, s.y);
    }
  return box;
}

float ChainPops::ClearOfPlaced(const engine::Camera& cam, engine::Vector3 at,
                               engine::Vector2 half) const {
  float lift = 0;
  // Each step clears the highest box it sits on; a few cover any stack the pool can make.
  for (size_t step = 0; step <= placed_.size(); ++step) {
    const engine::Vector3 here = at + engine::Vector3{0, lift, 0};
    const ScreenBox b = Project(cam, here, half);
    const ScreenBox* under = nullptr;
    for (const ScreenBox& p : placed_) {
      const bool apart = b.maxX <= p.minX || p.maxX <= b.minX || b.minY >= p.maxY + kGap ||
                         p.minY >= b.maxY + kGap;
      if (!apart && (!under || p.maxY > under->maxY)) under = &p;
    }
    if (!under) break;
    const engine::Vector3 s0 = cam.WorldToScreenPoint(here);
    const engine::Vector3 s1 = cam.WorldToScreenPoint(here + engine::Vector3{0, 1, 0});
    const float perUnit = s1.y - s0.y;  // pixels up the screen a world unit up
    if (s0.z <= 0 || perUnit < 1e-3f) break;
    lift += (under->maxY + kGap - b.minY) / perUnit + 1e-3f;
  }
  return lift;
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
  const float pop =
      popAge_ < 0.3f ? 1.0f + kCountSwell * std::sin(popAge_ / 0.3f * 3.14159f) : 1.0f;
  text->transform().SetLocalScale({pop, pop, pop});
  text->transform().SetPosition(head->transform().position() +
                                engine::Vector3{0, counterHeight, 0});
  text->color = kCount;
}

bool ChainLook::CountSlot(engine::Vector3& centre, engine::Vector2& half) const {
  const game::PlayerController* pc = player.get();
  const engine::TextMesh* text = counter.get();
  if (!pc || !text || !game::GameConstants::LevelStarted || game::GameConstants::reachEnd)
    return false;
  const engine::GameObject* head = pc->BodyParts.empty() ? nullptr : pc->BodyParts.front().get();
  if (!head) return false;
  // Counted from the chain itself: the label may not have caught up with this frame yet.
  int links = 0;
  for (const auto& part : pc->BodyParts) links += part.get() != nullptr;
  const float size = text->characterSize * (1 + kCountSwell);
  const size_t chars = 1 + std::to_string(links).size();
  centre = head->transform().position() + engine::Vector3{0, counterHeight, 0};
  half = {0.5f * kWidest * size * static_cast<float>(chars), 0.5f * size};
  return true;
}

float ChainPops::FitAcross(const engine::Camera& cam, engine::Vector3 at, engine::Vector2 half) {
  const ScreenBox b = Project(cam, at, half);
  const float room = static_cast<float>(engine::Screen::width()) - 2 * kEdge;
  const float wide = b.maxX - b.minX;
  return wide > room && room > 0 ? room / wide : 1.0f;
}

float ChainPops::InsideScreen(const engine::Camera& cam, engine::Vector3 at, engine::Vector2 half) {
  const float w = static_cast<float>(engine::Screen::width());
  float shift = 0;  // world units along x
  // The projection is not linear in x: a few steps settle it within the frame.
  for (int step = 0; step < 4; ++step) {
    const engine::Vector3 here = at + engine::Vector3{shift, 0, 0};
    const ScreenBox b = Project(cam, here, half);
    float move = 0;  // pixels
    if (b.minX < kEdge)
      move = kEdge - b.minX;
    else if (b.maxX > w - kEdge)
      move = (w - kEdge) - b.maxX;
    if (std::abs(move) < 0.25f) break;
    const engine::Vector3 s0 = cam.WorldToScreenPoint(here);
    const engine::Vector3 s1 = cam.WorldToScreenPoint(here + engine::Vector3{1, 0, 0});
    const float perUnit = s1.x - s0.x;  // pixels a world unit along x, at the number's depth
    if (s0.z <= 0 || std::abs(perUnit) < 1e-3f) break;
    shift += move / perUnit;
  }
  return shift;
}

}  // namespace scenes
