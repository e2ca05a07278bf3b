// The end of a run: the batteries are set down on the end platform, the extras offer may add
// more, their charge is poured into the rocket, and the rocket flies up while the height bar
// counts kilometres. The flight's height pays the level's coins and may set a new best.
#include <algorithm>
#include <cmath>
#include <string>

#include "camera/qm_advanced_cam_follow.h"
#include "camera/qm_camera_shake.h"
#include "economy/sound_manager.h"
#include "economy/ui_manager.h"
#include "level/battery.h"
#include "level/game_manager.h"
#include "level/player_controller.h"
#include "platform/haptics.h"
#include "platform/tween.h"
#include "state/game_constants.h"

namespace game {

namespace tween = engine::tween;
using engine::GameObject;
using engine::Transform;
using engine::Vector3;

namespace {

constexpr int kDefaultRocketMaxY = 4000;
constexpr double kKmPerFraction = 100000.0;  // the bar shows the height fraction x 100000 KM

// The game state's rocketMaxY, or the default when a saved record holds a height that cannot
// divide (the bar and the coins would be infinite or negative).
float RocketMaxY() {
  const int maxY = GameConstants::Instance().rocketMaxY;
  if (maxY > 0) return static_cast<float>(maxY);
  engine::Debug::LogWarning("rocketMaxY " + std::to_string(maxY) + " is not a height; using " +
                            std::to_string(kDefaultRocketMaxY) + ".");
  return static_cast<float>(kDefaultRocketMaxY);
}

std::string KmText(float fraction) {
  return std::to_string(PlayerController::HeightKm(fraction)) + "KM";
}

int WholePart(double product) {
  if (!(product > 0)) return 0;  // also not a number
  if (product >= 2147483647.0) return 2147483647;
  return static_cast<int>(product);
}

void SetShown(GameObject* object, bool shown) {
  if (object) object->SetActive(shown);
}

engine::Animator* PlatformAnimator(GameObject* platform) {
  return platform ? platform->GetComponent<engine::Animator>() : nullptr;
}

}  // namespace

int PlayerController::HeightKm(float fraction) {
  // A float stands for every value within half a step of it; when a whole number of KM lies in
  // that range, that is the product meant (the fraction was a height over rocketMaxY).
  const double product = static_cast<double>(fraction) * kKmPerFraction;
  const double nearest = std::round(product);
  const double halfStep =
      0.5 * (std::nextafter(std::fabs(fraction), INFINITY) - std::fabs(fraction)) * kKmPerFraction;
  return WholePart(std::fabs(product - nearest) <= halfStep ? nearest : product);
}

int PlayerController::FlightCoins(float height, float rocketMaxY) {
  // In double: heights and rocketMaxY are whole numbers, and their quotient x 1000 is exact.
  return WholePart(static_cast<double>(height) * 1000.0 / static_cast<double>(rocketMaxY));
}

void PlayerController::FinishLevel(GameObject* end) {
  // A second finish (another end platform in the level) would pour the chain twice.
  if (finaleStarted_) {
    engine::Debug::LogWarning("The finale has already started; another finish is ignored.");
    return;
  }
  finaleStarted_ = true;
  endPlatform = end;
  GameConstants::IsPlayerMoving = false;
  StartCoroutine(Finale());
}

Transform* PlayerController::HolderSlots(bool warn) const {
  GameObject* platform = endPlatform.get();
  Transform* holders = platform && platform->transform().childCount() > 0
                           ? platform->transform().GetChild(0)
                           : nullptr;
  if (holders && holders->childCount() > 0) return holders;
  if (warn && !warnedHolders_) {
    engine::Debug::LogWarning(
        "The end platform has no holder slots; the batteries stay where they are.");
    warnedHolders_ = true;
  }
  return nullptr;
}

Transform* PlayerController::RocketFillBar() const {
  GameObject* r = rocket.get();
  if (!r || r->transform().childCount() == 0) return nullptr;
  return r->transform().GetChild(r->transform().childCount() - 1);
}

GameObject* PlayerController::BarPointer() const {
  engine::Image* marker = lastBestImage.get();
  Transform* parent = marker ? marker->transform().parent() : nullptr;
  if (!parent || parent->childCount() < 2) return nullptr;
  return &parent->GetChild(1)->gameObject();
}

engine::Routine PlayerController::Finale() {
  // 1. The chain stops following and the camera turns to the rocket.
  GameConstants::reachEnd = true;
  if (qm_advancedCamFollow* camFollow = qm_advancedCamFollow::Instance.get()) {
    if (GameObject* r = rocket.get(); r && r->transform().childCount() > 0)
      camFollow->SetMainTarget(r->transform().GetChild(0));
    camFollow->laziness = 20;
    camFollow->generalOffset = {0, 30, -60};
  }
  co_await engine::Seconds(0.5);

  // 2. Set the batteries down on the holder slots, tail first. Without slots the finale still
  // pours and flies, so the level can be completed.
  if (Transform* holders = HolderSlots(true)) {
    int slot = 0;
    for (int i = static_cast<int>(BodyParts.size()) - 1; i >= 0; --i) {
      if (i >= static_cast<int>(BodyParts.size())) continue;
      holders = HolderSlots(false);
      GameObject* part = BodyParts[i].get();
      if (!part || !holders) continue;
      Transform* holder = holders->GetChild(slot % holders->childCount());
      Transform& t = part->transform();
      tween::Jump(t, holder->position(), 2.0f, 1, 1.0f);
      t.SetRotation(holder->rotation());
      t.SetLocalScale(holder->localScale());
      slot = (slot + 1) % holders->childCount();
      co_await engine::Seconds(0.2);
    }
  }

  // 3. The extras offer on even levels; the finale waits for its answer however long it takes.
  GameConstants& gc = GameConstants::Instance();
  if (gc.currentLevelNo % 2 == 0 && !gc.OffAds) {
    extraBatteries = false;
    if (UIManager* ui = UIManager::inst.get()) ui->ShowExtrasPanel();
    co_await engine::Until([this] { return extraBatteries; });
  }
  co_await engine::Seconds(1.0);

  // 4. Filling starts.
  if (qm_advancedCamFollow* camFollow = qm_advancedCamFollow::Instance.get()) {
    camFollow->laziness = 50;
    camFollow->followTargetsCenter = true;
    camFollow->generalOffset = {0, 15, -40};
  }
  float fillScale = 0;
  const int selected = GameConstants::Instance().selectedRocketIndex;
  const std::vector<Rocket>& rockets = GameConstants::Instance().rocketList;
  if (selected >= 0 && selected < static_cast<int>(rockets.size()))
    rocketDistancePerBattery = rockets[selected].chargePerBattery;
  if (engine::ParticleSystem* confetti = winConfetti.get()) {
    if (GameObject* r = rocket.get()) confetti->transform().SetPosition(r->transform().position());
    confetti->Play();
  }
  if (GameObject* platform = endPlatform.get(); platform && platform->transform().childCount() > 1)
    platform->transform().GetChild(1)->gameObject().SetActive(true);

  // 5. Pour the batteries in, head last; each raises the rocket's goal by its charge.
  int i = static_cast<int>(BodyParts.size());
  bool poured = false;
  while (true) {
    if (poured)
      if (Transform* bar = RocketFillBar()) tween::ScaleY(*bar, fillScale, 1.0f);
    --i;
    if (i < 0) {
      SoundManager::Play(&SoundManager::s_rocketFill);
      co_await engine::Seconds(0.7);
      break;
    }
    poured = true;
    if (engine::Animator* fill = PlatformAnimator(endPlatform.get())) fill->SetBool("Fill", true);
    if (i < static_cast<int>(BodyParts.size()))
      if (GameObject* part = BodyParts[i].get())
        if (Battery* battery = part->GetComponent<Battery>()) {
          battery->DischargeBattery();
          // An empty battery still adds one step, a full one n steps.
          const int n = battery->modelChildCount();
          rocketTopPos.y += static_cast<float>(rocketDistancePerBattery) *
                            static_cast<float>(n - battery->childIndex);
        }
    if (fillScale < 1) fillScale += 0.07f;
    platform::Haptics::Play(platform::HapticType::MediumImpact);
    co_await engine::Seconds(0.3);
  }

  // 6.
  if (engine::Animator* fill = PlatformAnimator(endPlatform.get())) fill->SetBool("Fill", false);
  co_await engine::Seconds(0.2);

  // 7. The rocket shakes and rumbles before lift-off.
  if (qm_advancedCamFollow* camFollow = qm_advancedCamFollow::Instance.get())
    camFollow->manageCamShake = true;
  if (qm_cameraShake* shake = qm_cameraShake::Instance.get()) shake->LittleShake();
  StartCoroutine(HapticRumble(1.5f));
  co_await engine::Seconds(1.5);

  // 8. Launch.
  LaunchRocket();

  // 9. The sky stretches while the rocket climbs.
  if (skyMat)
    while (skyMat->textureScale.x < 2) {
      skyMat->textureScale.x += 0.01f;
      co_await engine::Seconds(0.05);
    }
  if (qm_advancedCamFollow* camFollow = qm_advancedCamFollow::Instance.get())
    camFollow->manageCamShake = false;
  co_await engine::Seconds(1.0);
}

void PlayerController::LaunchRocket() {
  SoundManager::Play(&SoundManager::s_rocketlaunch);

  if (qm_advancedCamFollow* camFollow = qm_advancedCamFollow::Instance.get()) {
    camFollow->laziness = 20;
    camFollow->endView = true;
    camFollow->generalRotationOffset = {30, 0, 0};
  }

  GameConstants& gc = GameConstants::Instance();
  SetShown(heightBar.get(), true);
  if (engine::Image* marker = lastBestImage.get()) {
    if (gc.lastBestScore > 0) {
      marker->transform().SetPosition(gc.lastBestPos);
      if (engine::Text* best = bestBarText.get()) best->text = KmText(gc.lastBestScore);
      marker->gameObject().SetActive(true);
    } else {
      marker->gameObject().SetActive(false);
    }
  }

  rocketReachTime = std::min(static_cast<float>(BodyParts.size()) * 2.5f, 30.0f);

  if (GameObject* sky = skyBox.get()) {
    engine::Camera* camera = engine::Camera::main();
    if (!camera) camera = cam.get();
    if (camera) sky->transform().SetParent(&camera->transform(), true);
    tween::LocalRotate(sky->transform(), {50, 0, 0}, rocketReachTime);
  }

  if (GameObject* r = rocket.get()) {
    engine::Ref<PlayerController> self = this;
    rocketFlying_ = true;
    tween::Move(r->transform(), rocketTopPos, rocketReachTime).OnComplete([self] {
      PlayerController* pc = self.get();
      if (!pc) return;
      pc->rocketFlying_ = false;
      pc->Invoke(&PlayerController::Completion, 3.0f);
      if (GameManager* gm = GameManager::inst.get()) gm->StopBooster();
    });
  } else {
    // Nothing to fly: the level still has to end.
    engine::Debug::LogWarning(
        "There is no rocket to launch; the level completes without a flight.");
    Invoke(&PlayerController::Completion, rocketReachTime + 3.0f);
  }

  const float maxY = RocketMaxY();
  fromVal = 0;
  endVal = rocketTopPos.y / maxY;
  tween::To(*this, fromVal, endVal, rocketReachTime)
      .OnUpdate([this] {
        if (engine::Text* label = barText.get()) label->text = KmText(fromVal);
        if (engine::Slider* slider = barFillImage.get()) slider->SetValue(fromVal);
      })
      .OnComplete([this] { BestHeight(); });

  height = FlightCoins(rocketTopPos.y, maxY);
  GameConstants::CurrentCoins = height;

  if (Transform* bar = RocketFillBar()) tween::ScaleY(*bar, 0.01f, rocketReachTime);

  if (rocketReachTime > 8 && !gc.OffAds) StartCoroutine(ShowBooster());
}

void PlayerController::BestHeight() {
  if (engine::Slider* slider = barFillImage.get()) slider->SetValue(endVal);
  GameConstants& gc = GameConstants::Instance();
  if (endVal > gc.lastBestScore) {
    gc.lastBestScore = endVal;
    GameObject* pointer = BarPointer();
    if (pointer) {
      // The pointer's place follows the slider's value; bring its rect up to date first.
      engine::RectTransform::Of(*pointer).screenRect();
      gc.lastBestPos = pointer->transform().position();
    }
    engine::Image* marker = lastBestImage.get();
    SetShown(marker ? &marker->gameObject() : nullptr, true);
    SetShown(pointer, false);
    if (engine::Text* best = bestBarText.get()) {
      best->text = KmText(gc.lastBestScore);
      tween::ShakeScale(best->transform(), 1.0f, 0.2f, 10, 90.0f, true);
    }
    if (marker) marker->transform().SetPosition(gc.lastBestPos);
  }
  if (GameManager* gm = GameManager::inst.get()) gm->StopBooster();
}

void PlayerController::Completion() {
  SetShown(heightBar.get(), false);
  if (GameManager* gm = GameManager::inst.get()) gm->CompleteGamePlay();
}

engine::Routine PlayerController::HapticRumble(float duration) {
  // Counted in whole pulses: summing 0.03 in floats overshoots by one pulse.
  constexpr double kPulse = 0.03;
  const int pulses = static_cast<int>(std::ceil(duration / kPulse - 1e-6));
  for (int k = 0; k < pulses; ++k) {
    platform::Haptics::Play(platform::HapticType::RigidImpact);
    co_await engine::Seconds(kPulse);
  }
}

void PlayerController::updateHealthbar(int currentHeight, int totalHeight) {
  if (totalHeight == 0) {
    engine::Debug::LogWarning("The height bar cannot show a height out of a total of 0.");
    return;
  }
  if (engine::Slider* slider = barFillImage.get())
    slider->SetValue(static_cast<float>(currentHeight) / static_cast<float>(totalHeight));
}

engine::Routine PlayerController::ShowBooster() {
  co_await engine::Seconds(1.5);
  if (UIManager* ui = UIManager::inst.get()) ui->ShowBoosterBtn();
  float timer = 0;
  do {
    timer += 0.5f;
    co_await engine::Seconds(0.5);
  } while (timer < 5);
  if (UIManager* ui = UIManager::inst.get()) ui->HideBoosterBtn();
}

engine::Routine PlayerController::MoveExtraToHolder() {
  int slot = 0;
  for (int i = static_cast<int>(ExtraParts.size()) - 1; i >= 0; --i) {
    if (i >= static_cast<int>(ExtraParts.size())) continue;
    Transform* holders = HolderSlots(true);
    GameObject* part = ExtraParts[i].get();
    if (!holders) break;
    if (!part) continue;
    Transform* holder = holders->GetChild(slot % holders->childCount());
    tween::Jump(part->transform(), holder->position(), 2.0f, 1, 1.0f);
    slot = (slot + 1) % holders->childCount();
    co_await engine::Seconds(0.1);
  }
  extraBatteries = true;
}

void PlayerController::JumpToHolder() {
  StartCoroutine(MoveExtraToHolder());
}

void PlayerController::AddExtraBatteries() {
  // A battery that fills up makes a new head, which takes the next cells.
  for (int k = 0; k < 20; ++k)
    if (Battery* b = currentBattery.get()) b->FillBatteryCell();
}

}  // namespace game
