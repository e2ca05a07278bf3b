/*
 * Switches the game scene's panels by turning their objects on and off, through SetShown. The
 * start, game, completion and upgrade screens replace one another: each calls HideAll and then
 * turns on its own objects. Settings, the internet notice, the booster button and the extras are
 * laid over whatever is showing. No current screen is recorded, so the objects' active flags are
 * the only state.
 */
#include "economy/ui_manager.h"

#include "ads/ad_pacing.h"
#include "ads/max_ads_manager.h"
#include "engine/launch_statics.h"
#include "level/game_manager.h"
#include "state/game_constants.h"

namespace game {

engine::Ref<UIManager> UIManager::inst;

namespace {
// Back to these at every launch.
const engine::PerLaunch kPerLaunch{
    [] { engine::LaunchStatics::Keep("UIManager::inst", UIManager::inst); }};
}  // namespace

void UIManager::SetShown(const engine::Ref<engine::GameObject>& object, bool shown) {
  if (engine::GameObject* go = object.get()) go->SetActive(shown);
}

// The first live switcher keeps inst; a second one still opens its own start panel but does not
// take over.
void UIManager::Awake() {
  // A switcher of an unloaded scene reads as null already.
  if (!inst) inst = this;
  ShowStartPanel();
}

void UIManager::OnDestroy() {
  // Only the registered switcher may clear the slot, or a second one's end would unregister it.
  if (inst.get() == this) inst = nullptr;
}

void UIManager::HideAll() {
  SetShown(startPanel, false);
  SetShown(completePanel, false);
  SetShown(upgradePanel, false);
  SetShown(settingPanel, false);
  SetShown(gamePlayPanel, false);
  SetShown(internetPanel, false);
  SetShown(rocketUpgradePopup, false);
  HideBoosterBtn();
}

void UIManager::ShowStartPanel() {
  HideAll();
  SetShown(startPanel, true);
  // The game panel lies under the start panel, so HideStartPanel alone is enough to reveal it.
  SetShown(gamePlayPanel, true);
  bool check = GameConstants::Instance().checkInternet;
  engine::Debug::Log(std::string("internet ") + (check ? "True" : "False"));
  // Must follow HideAll, which turns off the internet panel and would remove the notice again.
  if (check) CheckConnection();
}

void UIManager::HideStartPanel() {
  SetShown(startPanel, false);
}

void UIManager::ShowGamePanel() {
  HideAll();
  SetShown(gamePlayPanel, true);
  // HideAll leaves the extras alone, so they are closed separately here.
  HideExtrasPanel();
}

void UIManager::HideGamePanel() {
  SetShown(gamePlayPanel, false);
}

void UIManager::CheckConnection() {
  // Carrier data counts as connected exactly like a local network.
  if (engine::Application::internetReachability() == engine::NetworkReachability::NotReachable)
    ShowNoInternetPanel();
  else
    HideNoInternetPanel();
}

void UIManager::ShowNoInternetPanel() {
  SetShown(internetPanel, true);
}

void UIManager::HideNoInternetPanel() {
  SetShown(internetPanel, false);
}

void UIManager::ShowCompletePanel() {
  HideAll();
  SetShown(completePanel, true);
  const GameConstants& gc = GameConstants::Instance();
  // The completion panel is already on when the advert is requested, so it is there whether or not
  // one is due.
  if (AdPacing::LevelCompleteWantsInterstitial(gc.currentLevelNo, gc.startInterFrom))
    MaxAdsManager::Instance()->ShowInterstitial();
}

void UIManager::HideCompletePanel() {
  SetShown(completePanel, false);
}

void UIManager::ShowUpgradePanel() {
  HideAll();
  // Runs before the panel turns on, so that the panel's own enabling step comes after the rockets
  // are shown.
  if (GameManager* gm = GameManager::inst.get()) gm->ShowRockets();
  SetShown(upgradePanel, true);
}

void UIManager::HideUpgradePanel() {
  // Leaving the upgrade screen means going back to the start screen: HideAll inside this call
  // turns the upgrade panel off, and the internet check may run again.
  ShowStartPanel();
  if (GameManager* gm = GameManager::inst.get()) gm->HideRockets();
}

void UIManager::ShowSettingPanel() {
  // No HideAll here, so closing the settings uncovers the earlier screen unchanged.
  SetShown(settingPanel, true);
}

void UIManager::HideSettingPanel() {
  SetShown(settingPanel, false);
}

void UIManager::ShowBoosterBtn() {
  SetShown(boosterBtn, true);
}

void UIManager::HideBoosterBtn() {
  SetShown(boosterBtn, false);
}

void UIManager::ShowExtrasPanel() {
  SetShown(extraBatteryPanel, true);
}

void UIManager::HideExtrasPanel() {
  SetShown(extraBatteryPanel, false);
}

}  // namespace game
