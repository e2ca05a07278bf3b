/*
 * Switches the panels on and off and connects the more-batteries request to IdleManager. The
 * request goes to the advert manager, and the reward callback then calls
 * IdleManager::AddMoreBatteries, which spawns the batteries and closes the panel through Instance.
 */
#include "idle/idle_ui_manager.h"

#include "ads/max_ads_manager.h"
#include "engine/launch_statics.h"
#include "idle/idle_manager.h"

namespace game {

engine::Ref<IdleUIManager> IdleUIManager::Instance;

namespace {
// Back to these at every launch.
const engine::PerLaunch kPerLaunch{
    [] { engine::LaunchStatics::Keep("IdleUIManager::Instance", IdleUIManager::Instance); }};
}  // namespace

namespace {
void SetActive(const engine::Ref<engine::GameObject>& ref, bool on) {
  if (engine::GameObject* go = ref.get()) go->SetActive(on);
}
}  // namespace

void IdleUIManager::Awake() {
  // The first manager keeps Instance; a later one stays alive but is not reachable through it.
  if (!Instance) Instance = this;
  SetActive(upgradePanel, false);
  SetActive(moreBatteriesPanel, false);
}

void IdleUIManager::OnDestroy() {
  if (Instance.get() == this) Instance = nullptr;
}

void IdleUIManager::ShowUpgradePanel() {
  SetActive(upgradePanel, true);
}
void IdleUIManager::HideUpgradePanel() {
  SetActive(upgradePanel, false);
}
void IdleUIManager::ShowMoreBatteryPanel() {
  SetActive(moreBatteriesPanel, true);
}
void IdleUIManager::HideMoreBatteryPanel() {
  SetActive(moreBatteriesPanel, false);
}

void IdleUIManager::HideAll() {
  HideUpgradePanel();
  HideMoreBatteryPanel();
}

void IdleUIManager::AddMoreBatteries() {
  // The callback captures nothing and looks the manager up when the reward arrives, so a reward
  // after the idle scene is gone does nothing.
  if (!moreBatteriesReward_)
    moreBatteriesReward_ = [] {
      if (IdleManager* manager = IdleManager::Instance.get()) manager->AddMoreBatteries();
    };
  MaxAdsManager::Instance()->ShowRewardedAd(moreBatteriesReward_);
}

}  // namespace game
