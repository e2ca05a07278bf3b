// The start screen's pre-run boosts: energy cells bought with coins (the price doubles with
// every purchase in the level, and an advert gives twice the cells instead), and the battery
// upgrade offered for an advert every UpgradeBatteryLevel levels until it has been taken.
// It sits on the start panel, so its enabling step runs every time the start screen shows.
#pragma once

#include "platform/engine.h"

namespace game {

class StartUIPanel : public engine::Component {
 public:
  engine::Ref<engine::GameObject> energyBtn;
  engine::Ref<engine::GameObject> doubleEnergyBtn;
  engine::Ref<engine::GameObject> energyBlockBtn;
  engine::Ref<engine::GameObject> upgradeBtn;
  engine::Ref<engine::GameObject> UpgradeBatteryPanel;
  engine::Ref<engine::Text> energyBtnText;
  engine::Ref<engine::Text> energyDoubleBtnText;
  engine::Ref<engine::Text> energyPriceText;
  engine::Ref<engine::ParticleSystem> batterySpark;

  void AddEnergy();
  void AddDoubleEnergy();
  void UpgradeBattery();
  void SkipBatteryUpgrade();
  void UpdateBtn();

  int energyToAddValue() const { return energyToAdd; }
  int energyPriceValue() const { return energyPrice; }
  bool showOnceValue() const { return showOnce; }

  void Start() override;
  void OnEnable() override;

 private:
  void DoubleEnergyReward();
  void BatteryReward();
  // The level manager's parts of a boost.
  static void GiveCells(int cells);
  void PlaySpark();

  int energyToAdd = 1;
  int energyPrice = 100;
  bool showOnce = true;
};

}  // namespace game
