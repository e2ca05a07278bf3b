// The idle character's upgrade screen: walking speed and carrying capacity for coins or for a
// rewarded advert, each up to its cap. It sits on the idle scene's upgrade panel, so it refreshes
// whenever the panel shows and hands the stored speed to the character whenever it hides.
#pragma once

#include "platform/engine.h"

namespace game {

class UpgradeMeta : public engine::Component {
 public:
  // ---- scene configuration (the capacity upgrade uses the efficiency names) ----
  engine::Ref<engine::GameObject> maxEfficiencyBtn, maxSpeedBtn;
  engine::Ref<engine::Button> speedPriceBtn, speedAdBtn;
  engine::Ref<engine::Button> efficiencyPriceBtn, efficiencyAdBtn;
  engine::Ref<engine::Text> speedPriceText, efficiencyPriceText;
  engine::Ref<engine::Image> speedSlider, efficiencySlider;

  void UpdateSpeed(bool withAd);
  void UpdateEfficiency(bool withAd);
  // Hands GameConstants::idlePlayerSpeed to the idle character.
  void UpdateSpeed();
  void UpdateUI();

  void OnEnable() override;
  void OnDisable() override;

  static constexpr float kSpeedStep = 0.05f;
  static constexpr int kCapacityStep = 2;

 private:
  bool RaiseSpeed();
  bool RaiseCapacity();
  int rocketSpeedPrice = 0;
  int rocketEfficiencyPrice = 0;
};

}  // namespace game
