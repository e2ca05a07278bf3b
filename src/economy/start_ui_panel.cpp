/*
 * Sells energy cells and a battery upgrade before a run, for coins or for a rewarded advert.
 * OnEnable hides the offers and decides which ones return; UpdateBtn, delayed from there and
 * called again after each energy purchase, redraws them from energyToAdd and energyPrice. Coin
 * purchases finish at once, while advert purchases finish in a callback, through
 * DoubleEnergyReward or BatteryReward. Both energy paths advance the same two counters, so either
 * one makes the next offer larger and dearer.
 */
#include "economy/start_ui_panel.h"

#include <string>

#include "ads/max_ads_manager.h"
#include "analytics/analytics_forms.h"
#include "economy/coin_system.h"
#include "level/battery.h"
#include "level/game_manager.h"
#include "level/player_controller.h"
#include "platform/haptics.h"
#include "state/game_constants.h"
#include "state/save_data_progress.h"

namespace game {

// These equal the field initialisers, so an OnEnable that runs before this step sees the same
// values.
void StartUIPanel::Start() {
  energyToAdd = 1;
  energyPrice = 100;
  showOnce = true;
}

void StartUIPanel::OnEnable() {
  for (auto* ref : {&energyBtn, &doubleEnergyBtn, &upgradeBtn, &UpgradeBatteryPanel})
    if (engine::GameObject* go = ref->get()) go->SetActive(false);
  const GameConstants& gc = GameConstants::Instance();
  // On level 1 the energy offers stay hidden, because UpdateBtn is what turns them on.
  if (gc.currentLevelNo >= 2) Invoke(&StartUIPanel::UpdateBtn, 0.3f);
  // An interval of 0 never offers the upgrade.
  bool offerLevel = gc.UpgradeBatteryLevel > 0 && gc.currentLevelNo % gc.UpgradeBatteryLevel == 0;
  // With an interval of 3, level 6 gives 6 % 3 == 0 and qualifies, while level 7 gives 1 and does
  // not. A battery index above 0 or an earlier dismissal also ends the offer.
  if (offerLevel && gc.currentBatteryIndex <= 0 && showOnce)
    if (engine::GameObject* panel = UpgradeBatteryPanel.get()) panel->SetActive(true);
}

void StartUIPanel::UpdateBtn() {
  if (engine::Text* t = energyBtnText.get()) t->text = "+" + std::to_string(energyToAdd);
  if (engine::Text* t = energyDoubleBtnText.get()) t->text = "+" + std::to_string(2 * energyToAdd);
  if (engine::Text* t = energyPriceText.get()) t->text = CoinSystem::ScoreShow(energyPrice);
  auto show = [](const engine::Ref<engine::GameObject>& ref, bool shown) {
    if (engine::GameObject* go = ref.get()) go->SetActive(shown);
  };
  show(upgradeBtn, true);
  // When coins are short, the coin button stays visible but cannot be pressed, and the advert
  // button appears beside it.
  bool affordable = GameConstants::Instance().Coins >= energyPrice;
  if (engine::GameObject* go = energyBtn.get())
    if (auto* button = go->GetComponent<engine::Button>()) button->interactable = affordable;
  show(energyBtn, true);
  show(energyBlockBtn, !affordable);
  show(doubleEnergyBtn, !affordable);
}

// Expects a balance that covers energyPrice: UpdateBtn's interactable flag is the gate. Cells are
// given and coins charged before each value moves on, so successive purchases give 1 cell for 100,
// 2 for 200, then 3 for 400.
void StartUIPanel::AddEnergy() {
  GiveCells(energyToAdd);
  energyToAdd = SaturatingAdd(energyToAdd, 1);
  CoinSystem::UpdateCoins(-energyPrice);
  energyPrice = SaturatingAdd(energyPrice, energyPrice);
  platform::Haptics::Play(platform::HapticType::RigidImpact);
  // energyToAdd has already moved on, so minus 1 reports the number of cells just bought.
  analytics::DesignPair("Energy_Add", "With_Cash", energyToAdd - 1);
  UpdateBtn();
  PlaySpark();
}

void StartUIPanel::AddDoubleEnergy() {
  // The reward can arrive after this panel is gone; the reference then reads as null and the
  // callback does nothing.
  engine::Ref<StartUIPanel> self(this);
  MaxAdsManager::Instance()->ShowRewardedAd([self] {
    if (StartUIPanel* live = self.get()) live->DoubleEnergyReward();
  });
}

// With energyToAdd at 3 this gives 6 cells, moves the step to 4 and reports the base 3. The price
// doubles as well, though no coins are charged.
void StartUIPanel::DoubleEnergyReward() {
  GiveCells(2 * energyToAdd);
  energyToAdd = SaturatingAdd(energyToAdd, 1);
  energyPrice = SaturatingAdd(energyPrice, energyPrice);
  platform::Haptics::Play(platform::HapticType::RigidImpact);
  analytics::DesignPair("Energy_Add", "With_Ad", energyToAdd - 1);
  UpdateBtn();
  PlaySpark();
}

void StartUIPanel::UpgradeBattery() {
  engine::Ref<StartUIPanel> self(this);
  MaxAdsManager::Instance()->ShowRewardedAd([self] {
    if (StartUIPanel* live = self.get()) live->BatteryReward();
  });
}

void StartUIPanel::BatteryReward() {
  GameConstants& gc = GameConstants::Instance();
  // The index must rise before UpdateBattery runs and before the save at the end of
  // SkipBatteryUpgrade.
  gc.currentBatteryIndex = SaturatingAdd(gc.currentBatteryIndex, 1);
  if (GameManager* gm = GameManager::inst.get()) gm->UpdateBattery();
  SkipBatteryUpgrade();
  analytics::DesignPair("Update_Battery", "With_Ad", GameConstants::Instance().currentBatteryIndex);
  PlaySpark();
}

// Closes the offer whether it was declined or just taken; clearing showOnce keeps OnEnable from
// bringing it back.
void StartUIPanel::SkipBatteryUpgrade() {
  if (engine::GameObject* panel = UpgradeBatteryPanel.get()) panel->SetActive(false);
  showOnce = false;
  SaveDataProgress::SaveData();
}

void StartUIPanel::GiveCells(int cells) {
  GameManager* gm = GameManager::inst.get();
  if (!gm) {
    engine::Debug::LogWarning(
        "No level manager is registered; the bought cells have no battery to go to.");
    return;
  }
  // The routine is started on the manager rather than here, so it is not tied to the start panel,
  // which goes away when the run begins.
  gm->StartCoroutine(gm->AddCellRoutine(cells));
}

void StartUIPanel::PlaySpark() {
  engine::ParticleSystem* spark = batterySpark.get();
  if (!spark) return;
  GameManager* gm = GameManager::inst.get();
  PlayerController* player = gm ? gm->playerController.get() : nullptr;
  // If any link to the battery is missing, the spark still plays, at its last position.
  if (Battery* battery = player ? player->currentBattery.get() : nullptr)
    spark->transform().SetPosition(battery->transform().position() + engine::Vector3(0, 3, 0));
  spark->Play();
}

}  // namespace game
