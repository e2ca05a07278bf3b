#include "scenes/finale_dressing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtx/quaternion.hpp>
#include <optional>
#include <string_view>

#include "engine/render_system.h"
#include "level/battery.h"
#include "level/game_manager.h"
#include "level/player_controller.h"
#include "level/rotate_sprite.h"
#include "scenes/game_screens.h"
#include "scenes/scene_kit.h"
#include "scenes/theme_dressing.h"
#include "scenes/view_smoothing.h"
#include "state/game_constants.h"

namespace scenes {

namespace {

constexpr Color kBarBack{0.06f, 0.08f, 0.16f, 0.8f};
constexpr Color kBarFill{0.3f, 0.85f, 1.0f, 1};
// The sky picture in its own colours: day haze at the horizon, stars higher up.
constexpr Color kSky{1, 1, 1, 1};
constexpr Color kWind{0.85f, 0.92f, 1.0f, 0.6f};
// Where the flight's sky wall stands from the rockets: far behind them, as seen from the finale
// camera, and high enough to fill the view as the camera tilts up with the rocket.
constexpr Vector3 kBackdropOffset{0, 40, 150};
constexpr float kZoomSeconds = 1.2f;
constexpr Color kBeam{0.45f, 1.0f, 0.55f, 0.8f};
// Half the width and depth, and the height, of a battery standing on a holder slot.
constexpr Vector3 kBatteryBox{0.5f, 1.3f, 0.3f};

// The first button called `name` under `root`, active or not (offers start hidden).
engine::Button* FindButton(Transform& root, std::string_view name) {
  for (Transform* child : root.children()) {
    GameObject& go = child->gameObject();
    if (go.name == name)
      if (auto* button = go.GetComponent<engine::Button>()) return button;
    if (engine::Button* found = FindButton(*child, name)) return found;
  }
  return nullptr;
}

// Presses of `name` call `offer` on the registered level manager.
void Connect(Transform& canvas, std::string_view name, void (game::GameManager::*offer)()) {
  engine::Button* button = FindButton(canvas, name);
  if (!button) {
    engine::Debug::LogWarning("No \"" + std::string(name) +
                              "\" button on the canvas; that offer cannot be taken.");
    return;
  }
  button->onClick.Subscribe([offer] {
    if (game::GameManager* gm = game::GameManager::inst.get()) (gm->*offer)();
  });
}

// The vertical bar on the left: background, fill, the pointer that rides the value with the
// current height beside it, and the best marker (hidden until there is a best).
void BuildHeightBar(Transform& canvas, FinaleParts& parts) {
  engine::Image* back =
      Picture(&canvas, "HeightBar", {0, 0.5f}, {70, 0}, {90, 1100}, kBarBack, "bar");
  parts.heightBar = &back->gameObject();
  GameObject* sliderGo = Fill(&back->transform(), "BarSlider", 12);
  auto* slider = sliderGo->AddComponent<engine::Slider>();
  slider->direction = engine::SliderDirection::BottomToTop;
  slider->interactable = false;

  GameObject* fill = Fill(&sliderGo->transform(), "BarFill");
  fill->AddComponent<engine::Image>()->color = kBarFill;
  slider->fillRect = &engine::RectTransform::Of(*fill);

  engine::Image* pointer = Picture(&sliderGo->transform(), "BarPointer", {0.5f, 0}, {0, 0},
                                   {110, 40}, palette::Accent, "pointer");
  slider->handleRect = &pointer->rectTransform();
  parts.pointer = &pointer->gameObject();
  parts.barText = Label(&pointer->transform(), "BarText", {1, 0.5f}, {20, 0}, {360, 70}, "0KM", 52,
                        palette::Ink, engine::TextAlign::Left);
  parts.barText->rectTransform().pivot = {0, 0.5f};

  engine::Image* marker = Picture(&sliderGo->transform(), "BestMarker", {0.5f, 0}, {0, 0},
                                  {120, 16}, palette::Danger, "marker");
  parts.bestMarker = marker;
  // The star sits at the marker's inner end, on the screen side of the bar.
  engine::Image* star = Picture(&marker->transform(), "BestStar", {1, 0.5f}, {-10, 0}, {56, 56},
                                palette::Accent, "star");
  star->gameObject().AddComponent<game::RotateSprite>()->speed = 90;
  parts.bestBarText = Label(&marker->transform(), "BestBarText", {1, 0.5f}, {40, 0}, {360, 60}, "",
                            44, palette::Danger, engine::TextAlign::Left);
  parts.bestBarText->rectTransform().pivot = {0, 0.5f};
  marker->gameObject().SetActive(false);

  parts.bar = slider;
  parts.heightBar->SetActive(false);

  GameObject* cheer = Rect(&canvas, "NewBest", {0.5f, 0.5f}, {80, 420}, {760, 170});
  engine::Image* ribbon = Picture(&cheer->transform(), "NewBestBanner", {0.5f, 0.5f}, {0, 0},
                                  {760, 170}, palette::Danger, "panel");
  ribbon->raycastTarget = false;
  Label(&ribbon->transform(), "NewBestText", {0.5f, 0.5f}, {0, 0}, {720, 150}, "NEW BEST!", 96,
        palette::Ink)
      ->raycastTarget = false;
  ribbon->gameObject().SetActive(false);
  cheer->AddComponent<NewBestCheer>()->bar = slider;
}

// The corners of the boxes of every drawn mesh under `root`, as far as the meshes go.
void AddCorners(engine::Transform& root, std::vector<Vector3>& points) {
  for (engine::MeshRenderer* r :
       root.gameObject().GetComponentsInChildren<engine::MeshRenderer>()) {
    if (!r->isActiveAndEnabled()) continue;
    const engine::Matrix4 world = r->transform().localToWorldMatrix();
    const Vector3 h = engine::PrimitiveHalfSize(r->mesh);
    for (int corner = 0; corner < 8; ++corner) {
      const Vector3 local{corner & 1 ? h.x : -h.x, corner & 2 ? h.y : -h.y,
                          corner & 4 ? h.z : -h.z};
      points.emplace_back(world * engine::Vector4(local, 1));
    }
  }
}

// Of `seen` (points in the view's own axes), the ones that can decide the search below: for
// each of its tests (too near, out at the side, the lowest and the highest height the view can
// stand at), a point that is no nearer the view than another and no further out on that test's
// own side never decides it, since every step of the test's arithmetic keeps the order of its
// inputs. Empty when the shortcut does not hold (a view tilted past its own frame, a point not
// finite): then every point takes part.
std::vector<Vector3> Deciding(const std::vector<Vector3>& seen, float lo, float hi, float wide,
                              float nearest) {
  std::vector<Vector3> kept;
  if (!(hi >= 0) || !(lo <= 0) || !(wide >= 0) || !std::isfinite(hi) || !std::isfinite(lo) ||
      !std::isfinite(wide) || !std::isfinite(nearest))
    return kept;
  for (const Vector3& c : seen)
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z)) return kept;
  std::vector<Vector3> order = seen;
  std::sort(order.begin(), order.end(),
            [](const Vector3& a, const Vector3& b) { return a.z < b.z; });
  // Walking from the nearest, a point is kept when it beats every nearer one on some test.
  float highest = -INFINITY, lowest = INFINITY, widest = -INFINITY;
  for (const Vector3& c : order) {
    const float out = std::abs(c.x);
    if (!(c.y > highest) && !(lowest > c.y) && !(out > widest)) continue;
    kept.push_back(c);
    highest = std::max(highest, c.y);
    lowest = std::min(lowest, c.y);
    widest = std::max(widest, out);
  }
  return kept;
}

}  // namespace

std::optional<Vector3> FramedView(const engine::Quaternion& rotation, const Vector3& from,
                                  float tanHalf, float aspect, const std::vector<Vector3>& points,
                                  float bottom, float top, float side, float nearest,
                                  bool shortcut) {
  if (points.empty() || !(tanHalf > 0) || !(aspect > 0)) return std::nullopt;
  const float lo = (bottom * 2 - 1) * tanHalf, hi = (top * 2 - 1) * tanHalf;
  const float wide = side * tanHalf * aspect;
  std::vector<Vector3> seen;  // the points in the view's own axes, from `from`
  seen.reserve(points.size());
  const engine::Quaternion back = glm::inverse(rotation);
  for (const Vector3& p : points) seen.push_back(back * (p - from));
  // The search asks many times whether a place fits; only the deciding points can say no, or
  // set the range of heights. The place found is measured against them all once more.
  std::vector<Vector3> deciding;
  if (shortcut) deciding = Deciding(seen, lo, hi, wide, nearest);
  // Moved `forward` along the view: the range of heights the view can stand at, if any.
  auto heightsOf = [&](const std::vector<Vector3>& cloud, float forward, float& low, float& high) {
    low = -1e30f;
    high = 1e30f;
    for (const Vector3& c : cloud) {
      const float depth = c.z - forward;
      if (depth < nearest || std::abs(c.x) > wide * depth) return false;
      low = std::max(low, c.y - hi * depth);
      high = std::min(high, c.y - lo * depth);
    }
    return low <= high;
  };
  const std::vector<Vector3>& asked = deciding.empty() ? seen : deciding;
  auto heights = [&](float forward, float& low, float& high) {
    return heightsOf(asked, forward, low, high);
  };
  // The places that fit form one stretch along the view; find its near end.
  constexpr float kBack = 40;
  constexpr int kSteps = 48;
  float reach = 1e30f;
  for (const Vector3& c : seen) reach = std::min(reach, c.z - nearest);
  float low = 0, high = 0, best = -1e30f, miss = 0;
  for (int i = 0; i <= kSteps; ++i) {
    const float forward = -kBack + (reach + kBack) * static_cast<float>(i) / kSteps;
    if (heights(forward, low, high)) {
      best = forward;
      miss = forward + (reach + kBack) / static_cast<float>(kSteps);
    } else if (best > -1e29f) {
      break;
    }
  }
  if (best < -1e29f) return std::nullopt;
  for (int i = 0; i < 20; ++i) {
    const float mid = (best + miss) * 0.5f;
    if (heights(mid, low, high))
      best = mid;
    else
      miss = mid;
  }
  heightsOf(seen, best, low, high);
  return from + rotation * Vector3{0, (low + high) * 0.5f, best};
}

void PourFraming::LateUpdate() {
  engine::Camera* cam = gameObject().GetComponent<engine::Camera>();
  if (!cam) return;
  game::PlayerController* pc = player.get();
  engine::GameObject* platform = pc ? pc->endPlatformObject() : nullptr;
  auto* fill = platform ? platform->GetComponent<engine::Animator>() : nullptr;
  engine::GameObject* rocket = pc ? pc->rocketObject() : nullptr;
  const bool filling = fill && fill->GetBool("Fill");
  filled_ = game::GameConstants::reachEnd && (filled_ || filling);
  // Until the pour is over, or at the latest the launch (a chain with nothing to pour).
  const bool launched = pc && pc->heightBar && pc->heightBar->activeSelf();
  const bool framing =
      game::GameConstants::reachEnd && rocket && !(filled_ && !filling) && !launched;
  const float dt = engine::Time::deltaTime();
  const float step = ease > 1e-3f ? dt / ease : 1.0f;
  weight_ = std::clamp(weight_ + (framing ? step : -step), 0.0f, 1.0f);
  if (weight_ <= 0 || !rocket) {
    if (posed_) cam->ClearViewPose();
    posed_ = false;
    return;
  }
  // The rocket, and where the batteries stand once set down: the slots they go to, or the
  // batteries themselves on a deck without slots.
  points_.clear();
  AddCorners(rocket->transform(), points_);
  Transform* slots = platform && platform->transform().childCount() > 0
                         ? platform->transform().GetChild(0)
                         : nullptr;
  const int batteries = static_cast<int>(pc->BodyParts.size());
  if (slots && slots->childCount() > 0) {
    for (int i = 0; i < std::min(batteries, slots->childCount()); ++i) {
      const Vector3 at = slots->GetChild(i)->position();
      for (int corner = 0; corner < 8; ++corner)
        points_.push_back(at + Vector3{corner & 1 ? kBatteryBox.x : -kBatteryBox.x,
                                       corner & 2 ? kBatteryBox.y : 0.0f,
                                       corner & 4 ? kBatteryBox.z : -kBatteryBox.z});
    }
  } else {
    for (auto& part : pc->BodyParts)
      if (engine::GameObject* b = part.get()) AddCorners(b->transform(), points_);
  }
  const Vector3 from = transform().position();
  // At the end of the run the view smoothing may still be handing the turn back: go on from it.
  const auto* smoothing = gameObject().GetComponent<ViewSmoothing>();
  const engine::Quaternion turn =
      smoothing && smoothing->posing() ? cam->viewRotation() : transform().rotation();
  const float tanHalf = std::tan(glm::radians(std::clamp(cam->fieldOfView, 1.0f, 170.0f)) * 0.5f);
  const Search search{turn, from, tanHalf, cam->aspect(), bottom, top, side, nearest};
  static_assert(sizeof(Search) == sizeof(engine::Quaternion) + sizeof(Vector3) + 6 * sizeof(float),
                "compared byte for byte: no padding");
  const bool same =
      searchedOnce_ && std::memcmp(&search, &searched_, sizeof search) == 0 &&
      points_.size() == searchedPoints_.size() &&
      std::memcmp(points_.data(), searchedPoints_.data(), points_.size() * sizeof(Vector3)) == 0;
  if (!same) {
    found_ = FramedView(turn, from, tanHalf, search.aspect, points_, bottom, top, side, nearest);
    searched_ = search;
    searchedPoints_ = points_;
    searchedOnce_ = true;
  }
  // Where nothing fits (a moment of the camera's turn), the last frame found holds.
  if (found_)
    framed_ = *found_;
  else if (!posed_)
    framed_ = from;
  const float eased = weight_ * weight_ * (3 - 2 * weight_);
  cam->SetViewPose(from + (framed_ - from) * eased, turn);
  posed_ = true;
}

void FlightStage::Update() {
  if (shown_ || !game::GameConstants::reachEnd) return;
  shown_ = true;
  GameObject* wall = backdrop.get();
  if (!wall) return;
  const Transform* group = rockets.get();
  wall->transform().SetPosition((group ? group->position() : Vector3{0, 0, 0}) + kBackdropOffset);
  wall->SetActive(true);
}

void FlightStage::LateUpdate() {
  // The finale camera closes in on the rocket: a longer lens than the run's wide one.
  if (!shown_ || zoomed_ >= 1) return;
  engine::Camera* cam = engine::Camera::main();
  if (!cam) return;
  if (zoomed_ == 0) runFov_ = cam->fieldOfView;
  zoomed_ = std::min(1.0f, zoomed_ + engine::Time::deltaTime() / kZoomSeconds);
  const float eased = zoomed_ * zoomed_ * (3 - 2 * zoomed_);
  cam->fieldOfView = runFov_ + (finaleFov - runFov_) * eased;
}

void NewBestCheer::Update() {
  if (transform().childCount() == 0) return;
  GameObject& banner = transform().GetChild(0)->gameObject();
  const game::GameConstants& gc = game::GameConstants::Instance();
  if (!game::GameConstants::reachEnd) return;
  if (best_ < 0) best_ = gc.lastBestScore;
  if (shown_ < 0) {
    const engine::Slider* slider = bar.get();
    const bool passed =
        best_ > 0 && slider && slider->gameObject().activeInHierarchy() && slider->value() > best_;
    if (!passed && !(gc.lastBestScore > best_)) return;
    shown_ = 0;
    banner.SetActive(true);
  }
  if (shown_ > showFor) return;
  shown_ += engine::Time::deltaTime();
  if (shown_ > showFor) {
    banner.SetActive(false);
    return;
  }
  // Swells past its size and settles back.
  const float in = std::min(1.0f, shown_ / 0.25f);
  const float k = in < 1 ? 1.0f + 0.3f * in : 1.0f + 0.3f * std::max(0.0f, 1.5f - shown_ * 4);
  banner.transform().SetLocalScale({k, k, 1});
}

void PourBeam::LateUpdate() {
  game::PlayerController* pc = player.get();
  if (!pc) return;
  engine::GameObject* platform = pc->endPlatformObject();
  auto* fill = platform ? platform->GetComponent<engine::Animator>() : nullptr;
  const bool pouring = game::GameConstants::reachEnd && fill && fill->GetBool("Fill");
  if (pouring && !pouring_) {
    pourAge_ = 0;
    poured_ = 0;
  }
  pouring_ = pouring;
  shots_.resize(beams.size());
  engine::GameObject* rocket = pc->rocketObject();
  if (pouring && rocket && !beams.empty()) {
    // The batteries give their charge from the tail to the head, one every `every` seconds.
    pourAge_ += engine::Time::deltaTime();
    const int n = static_cast<int>(pc->BodyParts.size());
    while (poured_ < n && pourAge_ >= every * static_cast<float>(poured_)) {
      engine::GameObject* b = pc->BodyParts[static_cast<size_t>(n - 1 - poured_)].get();
      ++poured_;
      if (!b) continue;
      shots_[next_] = {0, &b->transform()};
      next_ = (next_ + 1) % beams.size();
      if (engine::ParticleSystem* burst = sparks.get()) {
        burst->transform().SetPosition(rocket->transform().position() + Vector3{0, 5, -2});
        burst->Play();
      }
    }
  }
  const float dt = engine::Time::deltaTime();
  for (size_t i = 0; i < shots_.size(); ++i) {
    engine::GameObject* beam = beams[i].get();
    if (!beam) continue;
    Shot& shot = shots_[i];
    engine::Transform* from = shot.from.get();
    if (shot.age < 0 || !from || !rocket) {
      if (beam->activeSelf()) beam->SetActive(false);
      continue;
    }
    shot.age += dt;
    if (shot.age > life) {
      shot.age = -1;
      beam->SetActive(false);
      continue;
    }
    // From the battery's top to the gauge on the rocket's side that faces the camera.
    const Vector3 a = from->position() + Vector3{0, 0.8f, 0};
    const Vector3 b = rocket->transform().position() + Vector3{0, 5, -2};
    const Vector3 d = b - a;
    const float length = glm::length(d);
    if (length < 1e-3f) continue;
    beam->transform().SetPosition((a + b) * 0.5f);
    beam->transform().SetRotation(glm::rotation(Vector3{0, 1, 0}, d / length));
    const float thick = 0.6f * (1 - shot.age / life) + 0.1f;
    beam->transform().SetLocalScale({thick, length * 0.5f, thick});
    if (!beam->activeSelf()) beam->SetActive(true);
  }
}

void ScreenConfetti::Update() {
  shown_.resize(openers.size(), false);
  for (size_t i = 0; i < openers.size(); ++i) {
    engine::Button* b = engine::UI::FindButton(openers[i]);
    const bool shown = b && b->gameObject().activeInHierarchy();
    if (shown && !shown_[i]) Burst();
    shown_[i] = shown;
  }
  if (age_ < 0) return;
  const float dt = engine::Time::unscaledDeltaTime();
  age_ += dt;
  const bool done = age_ >= life;
  // The bits catch no pointer: a run that draws nothing only shows and hides them.
  const bool drawn = engine::RenderSystem::Get().drawing();
  for (size_t i = 0; i < bits.size() && i < flying_.size(); ++i) {
    engine::Image* image = bits[i].get();
    if (!image) continue;
    if (done) {
      image->gameObject().SetActive(false);
      continue;
    }
    if (!drawn) continue;
    Bit& bit = flying_[i];
    bit.velocity.y -= 1400 * dt;  // reference units per second squared
    bit.velocity *= std::pow(0.55f, dt);
    bit.at += bit.velocity * dt;
    bit.turn += bit.spin * dt;
    image->rectTransform().SetAnchoredPosition(bit.at);
    image->transform().SetLocalEulerAngles({0, 0, bit.turn});
    Color c = image->color;
    c.a = std::clamp((life - age_) / 0.6f, 0.0f, 1.0f);
    image->color = c;
  }
  if (done) age_ = -1;
}

void ScreenConfetti::Burst() {
  static constexpr Color kColours[] = {{1, 0.3f, 0.35f, 1},  {1, 0.82f, 0.2f, 1},
                                       {0.3f, 0.85f, 1, 1},  {0.45f, 1, 0.45f, 1},
                                       {0.85f, 0.45f, 1, 1}, {1, 0.6f, 0.2f, 1}};
  ++bursts_;
  age_ = 0;
  flying_.resize(bits.size());
  for (size_t i = 0; i < bits.size(); ++i) {
    engine::Image* image = bits[i].get();
    if (!image) continue;
    const uint32_t h = DressingHash(bursts_ * 977u, static_cast<int64_t>(i));
    // From two cannons at the lower corners, up and in.
    const float side = i % 2 == 0 ? -1.0f : 1.0f;
    Bit& bit = flying_[i];
    bit.at = {side * 560, -700 + 200 * HashUnit(h, 1)};
    bit.velocity = {-side * (300 + 900 * HashUnit(h, 2)), 1500 + 900 * HashUnit(h, 3)};
    bit.spin = (HashUnit(h, 4) - 0.5f) * 900;
    bit.turn = 360 * HashUnit(h, 5);
    image->color = kColours[(h >> 8) % std::size(kColours)];
    image->rectTransform().sizeDelta = {22 + 22 * HashUnit(h, 6), 14 + 16 * HashUnit(h, 7)};
    image->gameObject().SetActive(true);
  }
}

void HandFinaleTo(game::PlayerController& player, const FinaleParts& parts) {
  player.skyMat = parts.skyMat;
  player.winConfetti = parts.winConfetti;
  player.heightBar = parts.heightBar;
  player.barFillImage = parts.bar;
  player.lastBestImage = parts.bestMarker;
  player.barText = parts.barText;
  player.bestBarText = parts.bestBarText;
  player.skyBox = parts.skyBox;
  player.starsParticle = parts.starsParticle;
}

FinaleParts DressFinale(game::GameManager& gm, Transform& canvas) {
  FinaleParts parts;
  BuildHeightBar(canvas, parts);

  // The sky: one material for the scene's sky and the backdrop, stretched during the flight.
  parts.skyMat = engine::MakeMaterial(kSky);
  parts.skyMat->unlit = true;
  parts.skyMat->texture = "sky_stars";
  engine::RenderSettings::SetSkybox(parts.skyMat);
  Transform* rockets = gm.allRockets.get();
  const Vector3 base = rockets ? rockets->position() : Vector3{0, 0, 0};
  // The backdrop is a wall of sky: it waits hidden until the run has reached the rockets, and
  // only then stands behind them (the level manager moves them to the end of the level after
  // this dressing is built).
  // The wall itself is clear: the sky behind it is the theme's gradient, which darkens as the
  // rocket climbs (scenes/theme_dressing.h); a painted wall would hide that.
  engine::MaterialPtr clear = engine::MakeMaterial(Color{1, 1, 1, 0});
  clear->transparent = true;
  clear->unlit = true;
  parts.skyBox = Mesh(nullptr, "SkyBackdrop", engine::PrimitiveMesh::Cube, clear,
                      base + kBackdropOffset, {600, 400, 1});
  parts.skyBox->SetActive(false);
  GameObject* stage = Empty(nullptr, "FlightStage");
  auto* flightStage = stage->AddComponent<FlightStage>();
  flightStage->backdrop = parts.skyBox;
  flightStage->rockets = rockets;

  // Played at the rocket's foot as the pour begins: wide and large enough that the burst shows
  // around the hull from the finale camera, not hidden inside it.
  GameObject* confetti = Empty(nullptr, "WinConfetti", base);
  parts.winConfetti = confetti->AddComponent<engine::ParticleSystem>();
  parts.winConfetti->kind = engine::ParticleKind::Confetti;
  parts.winConfetti->playOnAwake = false;
  parts.winConfetti->loop = false;
  parts.winConfetti->duration = 0.5f;
  parts.winConfetti->emissionRate = 0;
  parts.winConfetti->burstCount = 150;
  parts.winConfetti->startSpeed = 26;
  parts.winConfetti->startSize = 0.6f;
  parts.winConfetti->startLifetime = 2.2f;
  parts.winConfetti->radius = 6;
  parts.winConfetti->gravityModifier = 0.8f;
  parts.winConfetti->maxParticles = 160;

  GameObject* stars = Empty(nullptr, "Stars", {0, 12, 30});
  parts.starsParticle = stars->AddComponent<engine::ParticleSystem>();
  parts.starsParticle->kind = engine::ParticleKind::Stars;
  parts.starsParticle->radius = 40;
  parts.starsParticle->emissionRate = 20;
  parts.starsParticle->startLifetime = 4;

  // One wind effect per rocket, in rocket order, blowing down from under the rocket.
  gm.rocketWind.clear();
  if (rockets)
    for (Transform* rocket : rockets->children()) {
      if (rocket->childCount() == 0) {
        gm.rocketWind.emplace_back(nullptr);
        continue;
      }
      Transform* cameraPoint = rocket->GetChild(0);
      GameObject* windGo =
          Empty(cameraPoint, "Wind", {0, -cameraPoint->localPosition().y - 0.8f, 0});
      windGo->transform().SetLocalEulerAngles({90, 0, 0});
      auto* wind = windGo->AddComponent<engine::ParticleSystem>();
      wind->kind = engine::ParticleKind::Wind;
      wind->startColor = kWind;
      wind->emissionRate = 30;
      wind->startSpeed = 8;
      wind->startLifetime = 0.6f;
      wind->radius = 0.6f;
      gm.rocketWind.emplace_back(wind);
    }

  if (Transform* p = gm.player.get())
    if (auto* player = p->gameObject().GetComponent<game::PlayerController>())
      HandFinaleTo(*player, parts);

  // A beam from each battery as it pours, and sparks where it meets the rocket.
  GameObject* pourGo = Empty(nullptr, "PourBeams");
  auto* pour = pourGo->AddComponent<PourBeam>();
  if (Transform* p = gm.player.get())
    pour->player = p->gameObject().GetComponent<game::PlayerController>();
  engine::MaterialPtr beamLook = engine::MakeMaterial(kBeam);
  beamLook->unlit = true;
  beamLook->transparent = true;
  for (int i = 0; i < 3; ++i) {
    GameObject* beam =
        Mesh(&pourGo->transform(), "Beam", engine::PrimitiveMesh::Cylinder, beamLook);
    beam->SetActive(false);
    pour->beams.emplace_back(beam);
  }
  auto* pourSparks =
      Empty(&pourGo->transform(), "PourSparks")->AddComponent<engine::ParticleSystem>();
  pourSparks->kind = engine::ParticleKind::Sparks;
  pourSparks->playOnAwake = false;
  pourSparks->loop = false;
  pourSparks->duration = 0.1f;
  pourSparks->emissionRate = 0;
  pourSparks->burstCount = 26;
  pourSparks->startSpeed = 7;
  pourSparks->startLifetime = 0.5f;
  pourSparks->startSize = 0.3f;
  pourSparks->startColor = kBeam;
  pourSparks->maxParticles = 80;
  pour->sparks = pourSparks;

  // The pour up close, on the main camera after its view smoothing.
  if (GameObject* cam = GameObject::FindWithTag("MainCamera")) {
    auto* framing = cam->AddComponent<PourFraming>();
    if (Transform* p = gm.player.get())
      framing->player = p->gameObject().GetComponent<game::PlayerController>();
  }

  // Confetti over the payout and the next rocket's picture, on a canvas above every panel.
  GameObject* confettiCanvas = MakeCanvas("ConfettiCanvas", 90);
  auto* party = confettiCanvas->AddComponent<ScreenConfetti>();
  party->openers = {buttons::kClaim, buttons::kUnlockSkip, buttons::kUnlockNext};
  for (int i = 0; i < 70; ++i) {
    engine::Image* bit = Picture(&confettiCanvas->transform(), "Confetto", {0.5f, 0.5f}, {0, 0},
                                 {30, 18}, palette::Accent);
    bit->raycastTarget = false;
    bit->gameObject().SetActive(false);
    party->bits.emplace_back(bit);
  }

  Connect(canvas, buttons::kExtrasAd, &game::GameManager::AddExtraBatteries);
  Connect(canvas, buttons::kExtrasDecline, &game::GameManager::CancelWaiting);
  Connect(canvas, buttons::kBooster, &game::GameManager::BoostSpeed);
  return parts;
}

}  // namespace scenes
