// The rocket shop: pages through the rockets, unlocks a locked one and raises speed and
// efficiency three steps each, for coins or for a rewarded advert. Paging onto an unlocked
// rocket selects it for the next run. It sits on the upgrade panel.
//
// The shop opens on the selected rocket, which the unlock screen may have set to an older one
// than the best the player owns; then one press (BestRocket) pages back to the best and so
// selects it.
#pragma once

#include "platform/engine.h"
#include "state/rocket.h"

namespace game {

class RocketUpgrade : public engine::Component {
 public:
  engine::Ref<engine::GameObject> nextBtn, prevBtn;
  engine::Ref<engine::GameObject> maxEfficiencyBtn, maxSpeedBtn;
  engine::Ref<engine::GameObject> lockedPanel, unlockedPanel;
  engine::Ref<engine::Button> speedPriceBtn, speedAdBtn, efficiencyPriceBtn, efficiencyAdBtn;
  engine::Ref<engine::Button> unlockBtn, unlockAdBtn;
  engine::Ref<engine::Text> speedPriceText, efficiencyPriceText, unlockPriceText;
  engine::Ref<engine::Image> speedSlider, efficiencySlider;
  engine::Ref<engine::ParticleSystem> updateParticle;
  // Shown while the player owns a better rocket than the selected one.
  engine::Ref<engine::GameObject> bestRocketBtn;

  void UpdateSpeed(bool withAd);
  void UpdateEfficiency(bool withAd);
  void UnlockRocket(bool withAd);
  void NextRocket();
  void PrevRocket();
  // Pages straight to the best rocket the player owns, which selects it.
  void BestRocket();
  void UpdateUI();

  int shownRocket() const { return currentRocketIndex; }
  int speedPrice() const { return rocketSpeedPrice; }
  int efficiencyPrice() const { return rocketEfficiencyPrice; }
  // The best rocket the player owns: the latest unlocked one of those the scene has models for
  // (the list rises in charge and price). -1 when none is.
  int BestOwnedRocket() const;

  static constexpr int kTopLevel = 3;

  void OnEnable() override;
  void OnDisable() override;

 private:
  enum class Kind { Speed, Efficiency };
  void Upgrade(Kind kind, bool withAd);
  void UpgradeReward(Kind kind);
  // Raises the level of `kind` and the charge it brings, when the level is still below the top.
  static bool Raise(Rocket& rocket, Kind kind);
  static void SendUpgradeEvents(Kind kind, const char* paidBy);
  void UnlockReward();
  // The shown rocket's record, or nullptr (with a log line) when the lists disagree.
  Rocket* Shown();
  int ModelCount() const;
  void ShowModel(int index, bool shown);
  void PlayParticle();

  int currentRocketIndex = 0;
  int rocketSpeedPrice = 0;
  int rocketEfficiencyPrice = 0;
};

}  // namespace game
