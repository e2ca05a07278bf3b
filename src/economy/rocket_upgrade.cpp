/*
 * Runs the rocket shop: browsing models, unlocking them and raising their speed and efficiency for
 * coins or an advert. currentRocketIndex picks both the model on show and its record in the
 * GameManager's list. Each change alters the record first and then calls UpdateUI, which rebuilds
 * the panel from it and stores the prices the next cash upgrade will charge. Advert purchases do
 * their work in a callback, which looks the shown rocket up again. Owned rockets become the
 * selected one simply by being shown.
 */
#include "economy/rocket_upgrade.h"

#include <algorithm>
#include <climits>
#include <string>

#include "ads/max_ads_manager.h"
#include "analytics/analytics_forms.h"
#include "economy/coin_system.h"
#include "level/game_manager.h"
#include "platform/haptics.h"
#include "state/game_constants.h"

namespace game {

namespace {
void Show(const engine::Ref<engine::GameObject>& ref, bool shown) {
  if (engine::GameObject* go = ref.get()) go->SetActive(shown);
}
// Switches the object that owns the component. A reference to a GameObject takes the plain
// overload above, since a non-template wins an equal match.
template <class C>
void Show(const engine::Ref<C>& ref, bool shown) {
  if (C* c = ref.get()) c->gameObject().SetActive(shown);
}
void Write(const engine::Ref<engine::Text>& ref, std::string text) {
  if (engine::Text* t = ref.get()) t->text = std::move(text);
}
int Times(int price, int factor) {
  // Multiplied in 64 bits because an int overflow is undefined: 2000000000 times 2 is held at
  // INT_MAX instead of turning negative.
  long long v = static_cast<long long>(price) * factor;
  return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}
}  // namespace

// Without a manager or a model group this is 0, which hides both arrows at index 0 and stops
// NextRocket.
int RocketUpgrade::ModelCount() const {
  GameManager* gm = GameManager::inst.get();
  engine::Transform* rockets = gm ? gm->allRockets.get() : nullptr;
  return rockets ? rockets->childCount() : 0;
}

Rocket* RocketUpgrade::Shown() {
  GameManager* gm = GameManager::inst.get();
  if (!gm) return nullptr;
  std::vector<Rocket>& list = gm->allRocketList();
  if (currentRocketIndex < 0 || currentRocketIndex >= static_cast<int>(list.size())) {
    engine::Debug::LogWarning("The rocket shop shows rocket " + std::to_string(currentRocketIndex) +
                              ", which the rocket list does not have.");
    return nullptr;
  }
  // Points into the manager's own vector, so changes reach the real record, and the pointer must
  // not be kept across anything that could resize the list.
  return &list[static_cast<size_t>(currentRocketIndex)];
}

int RocketUpgrade::BestOwnedRocket() const {
  GameManager* gm = GameManager::inst.get();
  if (!gm) return -1;
  const std::vector<Rocket>& list = gm->allRocketList();
  // An index has to exist as a model and as a record. With 3 models and 4 records the search
  // starts at 2 and goes down, so the highest owned index counts as the best.
  const int count = std::min(ModelCount(), static_cast<int>(list.size()));
  for (int i = count - 1; i >= 0; --i)
    if (list[static_cast<size_t>(i)].unlocked) return i;
  return -1;
}

void RocketUpgrade::ShowModel(int index, bool shown) {
  GameManager* gm = GameManager::inst.get();
  engine::Transform* rockets = gm ? gm->allRockets.get() : nullptr;
  if (rockets && index >= 0 && index < rockets->childCount())
    rockets->GetChild(index)->gameObject().SetActive(shown);
}

void RocketUpgrade::OnEnable() {
  // Has to come before UpdateUI, which draws whatever this index names.
  currentRocketIndex = GameConstants::Instance().selectedRocketIndex;
  UpdateUI();
  GameManager* gm = GameManager::inst.get();
  if (engine::ParticleSystem* p = updateParticle.get(); p && gm && gm->allRockets)
    p->transform().SetPosition(gm->allRockets->position() + engine::Vector3(0, 13, -10));
}

void RocketUpgrade::OnDisable() {
  // The player may leave while looking at a locked rocket, so the manager is told to settle on the
  // current choice again.
  if (GameManager* gm = GameManager::inst.get()) gm->SelectCurrentRocket();
}

void RocketUpgrade::UpdateUI() {
  GameManager* gm = GameManager::inst.get();
  if (gm) gm->UpdateRocket(currentRocketIndex);
  // Everything is first put into one known state and the cases below change only what differs, so
  // the result does not depend on which rocket was shown before.
  Show(nextBtn, false);
  Show(prevBtn, false);
  Show(speedPriceBtn, true);
  Show(speedAdBtn, true);
  Show(efficiencyPriceBtn, true);
  Show(efficiencyAdBtn, true);
  Show(maxSpeedBtn, false);
  Show(maxEfficiencyBtn, false);
  Show(bestRocketBtn, false);
  // With 3 models, index 0 gets only the next arrow, index 1 both, and index 2 only the previous
  // one.
  if (currentRocketIndex < ModelCount() - 1) Show(nextBtn, true);
  if (currentRocketIndex > 0) Show(prevBtn, true);

  Rocket* r = Shown();
  if (!r) return;
  if (r->speed >= kTopLevel) {
    Show(speedPriceBtn, false);
    Show(speedAdBtn, false);
    Show(maxSpeedBtn, true);
  }
  if (r->efficiency >= kTopLevel) {
    Show(efficiencyPriceBtn, false);
    Show(efficiencyAdBtn, false);
    Show(maxEfficiencyBtn, true);
  }
  Write(unlockPriceText, CoinSystem::ScoreShow(r->price));
  // The price grows with the level: a base of 100 costs 100 at level 0 and 300 at level 2. Upgrade
  // charges these stored figures, so UpdateUI must run after each change of level or rocket.
  rocketSpeedPrice = Times(r->speedPrice, r->speed + 1);
  rocketEfficiencyPrice = Times(r->efficiencyPrice, r->efficiency + 1);
  Write(speedPriceText, CoinSystem::ScoreShow(rocketSpeedPrice));
  Write(efficiencyPriceText, CoinSystem::ScoreShow(rocketEfficiencyPrice));
  // Levels 1, 2 and 3 give 0.34, 0.68 and 1.02, so the third covers the whole bar where 0.33 would
  // leave a gap.
  if (engine::Image* s = speedSlider.get()) s->SetFillAmount(static_cast<float>(r->speed) * 0.34f);
  if (engine::Image* s = efficiencySlider.get())
    s->SetFillAmount(static_cast<float>(r->efficiency) * 0.34f);
  if (!r->unlocked) {
    Show(lockedPanel, true);
    Show(unlockedPanel, false);
  } else {
    Show(lockedPanel, false);
    Show(unlockedPanel, true);
    // A locked rocket never gets here, so looking at one leaves the earlier selection in place.
    GameConstants::Instance().selectedRocketIndex = currentRocketIndex;
  }
  // Comes after the selection above is updated; otherwise the button would still be offered on
  // reaching the best rocket.
  Show(bestRocketBtn, BestOwnedRocket() > GameConstants::Instance().selectedRocketIndex);
}

bool RocketUpgrade::Raise(Rocket& rocket, Kind kind) {
  int& level = kind == Kind::Speed ? rocket.speed : rocket.efficiency;
  // Refused at the top level before anything is touched; the result tells the caller whether to
  // report and celebrate the upgrade.
  if (level > kTopLevel - 1) return false;
  level += 1;
  // A speed level adds 2 to the charge per battery, an efficiency level 1.
  rocket.chargePerBattery = SaturatingAdd(rocket.chargePerBattery, kind == Kind::Speed ? 2 : 1);
  return true;
}

void RocketUpgrade::SendUpgradeEvents(Kind kind, const char* paidBy) {
  analytics::DesignPair("Update_Rocket", paidBy,
                        kind == Kind::Speed ? "Rocket_Speed" : "Rocket_Efficiency");
}

void RocketUpgrade::Upgrade(Kind kind, bool withAd) {
  if (withAd) {
    engine::Ref<RocketUpgrade> self(this);
    // Nothing changes until the reward arrives. Only the kind is captured, so the upgrade goes to
    // the rocket shown at that moment.
    MaxAdsManager::Instance()->ShowRewardedAd([self, kind] {
      if (RocketUpgrade* live = self.get()) live->UpgradeReward(kind);
    });
  } else if (Rocket* r = Shown()) {
    int price = kind == Kind::Speed ? rocketSpeedPrice : rocketEfficiencyPrice;
    int level = kind == Kind::Speed ? r->speed : r->efficiency;
    // The level is tested here as well as in Raise, because Raise's result is not read and coins
    // must not be taken for a refused upgrade.
    if (GameConstants::Instance().Coins >= price && level <= kTopLevel - 1) {
      Raise(*r, kind);
      CoinSystem::UpdateCoins(-price);
      SendUpgradeEvents(kind, "With_Cash");
      // Follows the raise and the payment, so the panel shows the new level and its higher price.
      UpdateUI();
      PlayParticle();
    }
  }
  // Played for every press, including one that could not be paid for.
  platform::Haptics::Play(platform::HapticType::RigidImpact);
}

void RocketUpgrade::UpgradeReward(Kind kind) {
  if (Rocket* r = Shown(); r && Raise(*r, kind)) {
    SendUpgradeEvents(kind, "With_Ad");
    PlayParticle();
  }
  // Runs even when the raise was refused, so the panel matches the record either way.
  UpdateUI();
}

void RocketUpgrade::UpdateSpeed(bool withAd) {
  Upgrade(Kind::Speed, withAd);
}

void RocketUpgrade::UpdateEfficiency(bool withAd) {
  Upgrade(Kind::Efficiency, withAd);
}

void RocketUpgrade::UnlockRocket(bool withAd) {
  if (withAd) {
    engine::Ref<RocketUpgrade> self(this);
    MaxAdsManager::Instance()->ShowRewardedAd([self] {
      if (RocketUpgrade* live = self.get()) live->UnlockReward();
    });
  } else if (Rocket* r = Shown(); r && GameConstants::Instance().Coins >= r->price) {
    // Set before UpdateUI, which then swaps the locked panel for the unlocked one and selects the
    // rocket.
    r->unlocked = true;
    CoinSystem::UpdateCoins(-r->price);
    analytics::DesignPair("Unlock_Rocket", "With_Cash",
                          "Rocket_" + std::to_string(currentRocketIndex));
    UpdateUI();
    PlayParticle();
  }
  platform::Haptics::Play(platform::HapticType::RigidImpact);
}

// The advert's counterpart of a cash unlock: same steps, but no coins are taken. If no record
// matches the shown index, nothing happens.
void RocketUpgrade::UnlockReward() {
  Rocket* r = Shown();
  if (!r) return;
  r->unlocked = true;
  analytics::DesignPair("Unlock_Rocket", "With_Ad", "Rocket_" + std::to_string(currentRocketIndex));
  UpdateUI();
  PlayParticle();
}

void RocketUpgrade::NextRocket() {
  if (currentRocketIndex >= ModelCount() - 1) return;
  // The old model is hidden while the index still names it; after the change it could no longer be
  // found and two would stand there together.
  ShowModel(currentRocketIndex, false);
  currentRocketIndex += 1;
  ShowModel(currentRocketIndex, true);
  UpdateUI();
}

void RocketUpgrade::PrevRocket() {
  // Stops at the first model, so the index never goes negative from here.
  if (currentRocketIndex <= 0) return;
  ShowModel(currentRocketIndex, false);
  currentRocketIndex -= 1;
  ShowModel(currentRocketIndex, true);
  UpdateUI();
}

void RocketUpgrade::BestRocket() {
  const int best = BestOwnedRocket();
  // Returns when no rocket is owned (-1) or the best is already on show. Unlike the arrows, this
  // may jump several places at once.
  if (best < 0 || best == currentRocketIndex) return;
  ShowModel(currentRocketIndex, false);
  currentRocketIndex = best;
  ShowModel(currentRocketIndex, true);
  UpdateUI();
}

void RocketUpgrade::PlayParticle() {
  if (engine::ParticleSystem* p = updateParticle.get()) p->Play();
}

}  // namespace game
