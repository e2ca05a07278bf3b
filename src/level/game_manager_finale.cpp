// The two rewarded offers inside the finale: extra batteries before the rocket is filled, and
// the booster during a long flight. Rewards are granted only inside the advert's reward
// callback, which never runs when no advert could be shown.
#include <string>

#include "ads/max_ads_manager.h"
#include "analytics/analytics_forms.h"
#include "economy/ui_manager.h"
#include "level/battery.h"
#include "level/game_manager.h"
#include "level/player_controller.h"
#include "state/game_constants.h"

namespace game {

namespace {

constexpr int kExtraCells = 30;
constexpr float kBoostTimeScale = 1.6f;
constexpr int kBoosterFlameChild = 9;

}  // namespace

engine::GameObject* GameManager::SelectedRocket() const {
  engine::Transform* rockets = allRockets.get();
  const int index = GameConstants::Instance().selectedRocketIndex;
  if (!rockets || index < 0 || index >= rockets->childCount()) return nullptr;
  return &rockets->GetChild(index)->gameObject();
}

engine::ParticleSystem* GameManager::SelectedWind() {
  const int index = GameConstants::Instance().selectedRocketIndex;
  pm =
      index >= 0 && index < static_cast<int>(rocketWind.size()) ? rocketWind[index].get() : nullptr;
  return pm.get();
}

void GameManager::AddExtraBatteries() {
  engine::Ref<GameManager> self = this;
  MaxAdsManager::Instance()->ShowRewardedAd([self] {
    GameManager* gm = self.get();
    if (!gm) return;  // the reward came after the game scene was left
    gm->StartCoroutine(gm->ExtraBatteriesRoutine());
    if (UIManager* ui = UIManager::inst.get()) ui->HideExtrasPanel();
    analytics::DesignPair("Battery_Add", "With_Ad", "In_Game");
  });
}

engine::Routine GameManager::ExtraBatteriesRoutine() {
  PlayerController* pc = playerController.get();
  if (!pc) {
    engine::Debug::LogWarning("There is no player to charge the extra batteries into.");
    co_return;
  }
  pc->extra = true;
  for (int k = 0; k < kExtraCells; ++k) {
    pc = playerController.get();
    if (!pc) co_return;
    if (Battery* battery = pc->currentBattery.get()) battery->FillBatteryCell();
    co_await engine::Seconds(0.05);
  }
  if ((pc = playerController.get())) pc->StartCoroutine(pc->MoveExtraToHolder());
}

void GameManager::CancelWaiting() {
  if (PlayerController* pc = playerController.get()) pc->extraBatteries = true;
}

void GameManager::BoostSpeed() {
  engine::Ref<GameManager> self = this;
  MaxAdsManager::Instance()->ShowRewardedAd([self] {
    GameManager* gm = self.get();
    if (!gm) return;
    // Told only when the boost applies: a reward after the flight speeds nothing up.
    PlayerController* pc = gm->playerController.get();
    if (pc && pc->rocketFlying()) analytics::DesignPair("Rocket_Boost", "With_Ad", "In_Game");
    gm->StartCoroutine(gm->BoosterRoutine());
  });
}

engine::Routine GameManager::BoosterRoutine() {
  // A reward that comes once the rocket has arrived has nothing left to speed up: the game must
  // not run fast through the rest of the level, the idle scene and the next run.
  PlayerController* pc = playerController.get();
  if (!pc || !pc->rocketFlying()) {
    engine::Debug::Log("The booster came after the flight; the game's speed stays as it is.");
    co_return;
  }
  // Real-time waits: the booster's own length does not shrink with the faster game.
  engine::Time::SetTimeScale(kBoostTimeScale);
  engine::GameObject* rocket = SelectedRocket();
  if (rocket && rocket->transform().childCount() > kBoosterFlameChild)
    rocket->transform().GetChild(kBoosterFlameChild)->gameObject().SetActive(true);
  if (engine::ParticleSystem* wind = SelectedWind()) wind->simulationSpeed = 2;
  if (UIManager* ui = UIManager::inst.get()) ui->HideBoosterBtn();
  co_await engine::RealSeconds(4.8);

  StopBooster();
  co_await engine::RealSeconds(0.2);

  if ((rocket = SelectedRocket()))
    if (auto* animation = rocket->GetComponent<engine::Animation>()) animation->SetEnabled(true);
}

void GameManager::StopBooster() {
  engine::ParticleSystem* wind = SelectedWind();
  engine::Time::SetTimeScale(1);
  engine::GameObject* rocket = SelectedRocket();
  if (rocket && rocket->transform().childCount() > kBoosterFlameChild)
    rocket->transform().GetChild(kBoosterFlameChild)->gameObject().SetActive(false);
  if (wind) wind->simulationSpeed = 1;
  if (UIManager* ui = UIManager::inst.get()) ui->HideBoosterBtn();
}

}  // namespace game
