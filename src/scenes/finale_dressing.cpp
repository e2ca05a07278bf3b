#include "scenes/finale_dressing.h"

#include <algorithm>
#include <string_view>

#include "level/game_manager.h"
#include "level/player_controller.h"
#include "level/rotate_sprite.h"
#include "scenes/game_screens.h"
#include "scenes/scene_kit.h"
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

}  // namespace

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

  GameObject* confetti = Empty(nullptr, "WinConfetti", base);
  parts.winConfetti = confetti->AddComponent<engine::ParticleSystem>();
  parts.winConfetti->kind = engine::ParticleKind::Confetti;
  parts.winConfetti->playOnAwake = false;
  parts.winConfetti->loop = false;
  parts.winConfetti->duration = 0.5f;
  parts.winConfetti->emissionRate = 0;
  parts.winConfetti->burstCount = 120;
  parts.winConfetti->startSpeed = 12;
  parts.winConfetti->gravityModifier = 0.6f;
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

  Connect(canvas, buttons::kExtrasAd, &game::GameManager::AddExtraBatteries);
  Connect(canvas, buttons::kExtrasDecline, &game::GameManager::CancelWaiting);
  Connect(canvas, buttons::kBooster, &game::GameManager::BoostSpeed);
  return parts;
}

}  // namespace scenes
