/*
 * Raises the idle character's walking speed and carrying capacity, for coins or for a rewarded
 * advert. GameConstants holds the values and prices; UpdateUI copies the prices into this panel,
 * and coin purchases test and charge those copies, so it has to run before a purchase and again
 * after each raise. Both ways of paying go through RaiseSpeed or RaiseCapacity, which check the
 * cap, apply the step and double the stored price. Charging and analytics follow only when they
 * return true.
 */
#include "economy/upgrade_meta.h"

#include <climits>

#include "ads/max_ads_manager.h"
#include "analytics/analytics_forms.h"
#include "economy/coin_system.h"
#include "idle/character_movement.h"
#include "idle/idle_manager.h"
#include "platform/haptics.h"
#include "state/game_constants.h"

namespace game {

namespace {
void Show(const engine::Ref<engine::GameObject>& ref, bool shown) {
  if (engine::GameObject* go = ref.get()) go->SetActive(shown);
}
void Show(const engine::Ref<engine::Button>& ref, bool shown) {
  if (engine::Button* b = ref.get()) b->gameObject().SetActive(shown);
}
// The range is tested before multiplying, because signed overflow is undefined. 500 becomes 1000,
// while 1,500,000,000 is above INT_MAX / 2 and becomes INT_MAX.
int Doubled(int price) {
  return price > INT_MAX / 2 ? INT_MAX : price < INT_MIN / 2 ? INT_MIN : price * 2;
}
}  // namespace

void UpgradeMeta::OnEnable() {
  UpdateUI();
}

void UpgradeMeta::OnDisable() {
  UpdateSpeed();
}

// Not a purchase, unlike the overload taking a bool. Without an idle manager or character it does
// nothing, and the speed stays stored in GameConstants.
void UpgradeMeta::UpdateSpeed() {
  IdleManager* manager = IdleManager::Instance.get();
  if (CharacterMovement* c = manager ? manager->character.get() : nullptr) c->ChangeSpeed();
}

void UpgradeMeta::UpdateUI() {
  GameConstants& gc = GameConstants::Instance();
  Show(speedPriceBtn, true);
  Show(speedAdBtn, true);
  Show(efficiencyPriceBtn, true);
  Show(efficiencyAdBtn, true);
  Show(maxSpeedBtn, false);
  Show(maxEfficiencyBtn, false);
  // Everything was reset to the buyable look above, so each capped upgrade only has to swap its
  // two buttons for the max sign.
  if (gc.idlePlayerSpeed >= gc.playerMaxSpeed) {
    Show(speedPriceBtn, false);
    Show(speedAdBtn, false);
    Show(maxSpeedBtn, true);
  }
  if (gc.PlayerCapacity >= gc.playerMaxCapacity) {
    Show(efficiencyPriceBtn, false);
    Show(efficiencyAdBtn, false);
    Show(maxEfficiencyBtn, true);
  }
  rocketSpeedPrice = gc.playerSpeedPrice;
  rocketEfficiencyPrice = gc.playerCapacityPrice;
  if (engine::Text* t = speedPriceText.get()) t->text = CoinSystem::ScoreShow(rocketSpeedPrice);
  if (engine::Text* t = efficiencyPriceText.get())
    t->text = CoinSystem::ScoreShow(rocketEfficiencyPrice);
  // The bars follow the price (integer steps of 500), not the number of steps bought.
  if (engine::Image* s = speedSlider.get())
    s->SetFillAmount(static_cast<float>(gc.playerSpeedPrice / 500) * 0.33f);
  // A price of 750 gives 750 / 500 = 1 and a fill of 0.33, 1000 gives 2 and 0.66, and anything
  // from 0 to 499 leaves the bar empty.
  if (engine::Image* s = efficiencySlider.get())
    s->SetFillAmount(static_cast<float>(gc.playerCapacityPrice / 500) * 0.33f);
}

bool UpgradeMeta::RaiseSpeed() {
  GameConstants& gc = GameConstants::Instance();
  if (gc.idlePlayerSpeed >= gc.playerMaxSpeed) return false;
  gc.idlePlayerSpeed += kSpeedStep;
  gc.playerSpeedPrice = Doubled(gc.playerSpeedPrice);
  // Passes the new speed on at once rather than waiting for the panel to close.
  UpdateSpeed();
  return true;
}

bool UpgradeMeta::RaiseCapacity() {
  GameConstants& gc = GameConstants::Instance();
  // The cap is compared before the step is added: at 8 with a cap of 10 the raise goes through and
  // gives 10, and the next call returns false.
  if (gc.PlayerCapacity >= gc.playerMaxCapacity) return false;
  gc.PlayerCapacity = SaturatingAdd(gc.PlayerCapacity, kCapacityStep);
  gc.playerCapacityPrice = Doubled(gc.playerCapacityPrice);
  return true;
}

void UpgradeMeta::UpdateSpeed(bool withAd) {
  if (withAd) {
    engine::Ref<UpgradeMeta> self(this);
    MaxAdsManager::Instance()->ShowRewardedAd([self] {
      UpgradeMeta* live = self.get();
      if (!live) return;
      // The cap is checked again when the reward arrives; at the cap nothing is raised or logged.
      // A raise paid by advert still doubles the coin price.
      if (live->RaiseSpeed()) analytics::DesignPair("Update_MetaSpeed", "With_Ad", "Player_Speed");
      live->UpdateUI();
    });
  } else if (GameConstants::Instance().Coins >= rocketSpeedPrice && RaiseSpeed()) {
    // RaiseSpeed has already doubled the stored price, but rocketSpeedPrice keeps the one shown
    // until UpdateUI runs. At a price of 500 this takes 500 while the stored price is 1000, so the
    // charge must come before the refresh.
    CoinSystem::UpdateCoins(-rocketSpeedPrice);
    analytics::DesignPair("Update_MetaSpeed", "With_Cash", "Player_Speed");
    UpdateUI();
  }
  // Played for every press, including one that buys nothing, and without waiting for the advert's
  // reward.
  platform::Haptics::Play(platform::HapticType::RigidImpact);
}

void UpgradeMeta::UpdateEfficiency(bool withAd) {
  if (withAd) {
    engine::Ref<UpgradeMeta> self(this);
    MaxAdsManager::Instance()->ShowRewardedAd([self] {
      UpgradeMeta* live = self.get();
      if (!live) return;
      if (live->RaiseCapacity())
        analytics::DesignPair("Update_MetaCapacity", "With_Ad", "Player_Capacity");
      live->UpdateUI();
    });
  } else if (GameConstants::Instance().Coins >= rocketEfficiencyPrice && RaiseCapacity()) {
    // As with speed, this charges the price copied before the raise. The balance was tested ahead
    // of RaiseCapacity, so a press that coins cannot cover leaves the capacity alone.
    CoinSystem::UpdateCoins(-rocketEfficiencyPrice);
    analytics::DesignPair("Update_MetaCapacity", "With_Cash", "Player_Capacity");
    UpdateUI();
  }
  platform::Haptics::Play(platform::HapticType::RigidImpact);
}

}  // namespace game
