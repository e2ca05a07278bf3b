#include "economy/win_multiplier.h"

#include <climits>
#include <cmath>
#include <string>

#include "ads/max_ads_manager.h"
#include "analytics/analytics_forms.h"
#include "economy/coin_system.h"
#include "economy/sound_manager.h"
#include "economy/ui_manager.h"
#include "state/game_constants.h"

namespace game {

int WinMultiplier::ZoneOf(float x) {
  float zone = std::abs(x - 450.0f) / 130.0f;
  // Far off the bar (or not a number): past the last zone.
  if (!(zone < 1000.0f)) return 1000;
  return static_cast<int>(zone);
}

int WinMultiplier::MultiplierOfZone(int zone) {
  static constexpr int kZones[] = {2, 3, 4, 5, 4, 3, 2};
  return zone >= 0 && zone < 7 ? kZones[zone] : 2;
}

int WinMultiplier::CalculateMultiplier() {
  engine::RectTransform* rt = _imgPos.get();
  if (!rt) return MultiplierOfZone(0);
  return MultiplierAt(rt->anchoredPosition().x);
}

void WinMultiplier::Start() {
  currentCoins = GameConstants::CurrentCoins;
}

void WinMultiplier::OnEnable() {
  currentCoins = GameConstants::CurrentCoins;
  if (engine::Text* t = currentCoinsText.get()) t->text = std::to_string(currentCoins);
  m_stop = false;
  once = false;
  watchAdsCoins = 0;
  // The screen may come on after this frame's updates (the run ends by a delayed call): its
  // first frame must not show the amount the scene was built with.
  ShowAmount();
}

void WinMultiplier::ZoneReported() {
  if (!m_stop) ShowAmount();
}

void WinMultiplier::SetPointerRunning(bool running) {
  engine::Image* pointer = _pointer.get();
  if (!pointer) return;
  if (auto* anim = pointer->GetComponent<engine::Animation>()) anim->SetEnabled(running);
}

void WinMultiplier::Update() {
  if (m_stop) {
    SetPointerRunning(false);
    return;
  }
  SetPointerRunning(true);
  ShowAmount();
}

void WinMultiplier::ShowAmount() {
  long long product = static_cast<long long>(multiplyVal) * currentCoins;
  watchAdsCoins = product > INT_MAX   ? INT_MAX
                  : product < INT_MIN ? INT_MIN
                                      : static_cast<int>(product);
  if (engine::Text* t = multiplyCoinsText.get()) {
    // Written only when the amount changes: the pointer sweeps every frame.
    if (shownCoins_ != watchAdsCoins || t->text.empty()) {
      t->text = "+" + std::to_string(watchAdsCoins);
      shownCoins_ = watchAdsCoins;
    }
    t->color = textColor;
  }
}

// A button stops the pointer where it is now: the sweep must not take another step in this frame
// (it may run before this screen's Update), and the amount shown and paid is that of the zone it
// rests on. A stopped pointer stays as it was.
void WinMultiplier::StopSweep() {
  if (m_stop) return;
  m_stop = true;
  SetPointerRunning(false);
  ShowAmount();
}

void WinMultiplier::GetRewardedCoins() {
  StopSweep();
  if (once) return;
  engine::Ref<WinMultiplier> self(this);
  MaxAdsManager::Instance()->ShowRewardedAd([self] {
    if (WinMultiplier* live = self.get()) live->RewardedPayout();
  });
}

void WinMultiplier::RewardedPayout() {
  // A reward that arrives after the plain coins were taken must not pay a second time.
  if (once) {
    engine::Debug::LogWarning(
        "A multiplier reward arrived after this screen had paid; it was not paid again.");
    return;
  }
  SoundManager::Play(&SoundManager::winCoinReward);
  once = true;
  analytics::AppEvent("Score", "Win_Score", "Doubled");
  analytics::DesignOnly("Socre: Win_Score: Doubled");
  StartCoroutine(Payout(true));
  Invoke(&WinMultiplier::NextLevel, 2.0f);
}

void WinMultiplier::GetCoins() {
  StopSweep();
  if (once) return;
  SoundManager::Play(&SoundManager::winCoinReward);
  StartCoroutine(Payout(false));
  Invoke(&WinMultiplier::NextLevel, 2.0f);
  once = true;
}

void WinMultiplier::WatchVideo(bool val) {
  (void)val;  // the flag changes nothing; the button only freezes the pointer
  StopSweep();
}

void WinMultiplier::StopPointer() {
  if (once) return;
  if (m_stop) {
    m_stop = false;
    once = true;
    return;
  }
  StopSweep();
  CoinSystem::UpdateCoins(watchAdsCoins);
  BookPayout();
  Invoke(&WinMultiplier::ShowUnlockPanel, 2.0f);
  once = true;
}

void WinMultiplier::Refresh() {
  m_stop = false;
  once = false;
  watchAdsCoins = 0;
}

void WinMultiplier::UpdateCoins() {
  currentCoins = GameConstants::CurrentCoins;
}

void WinMultiplier::ShowUnlockPanel() {
  Refresh();
}

void WinMultiplier::OnDisable() {
  CreditPendingPayout();
}

void WinMultiplier::CreditPendingPayout() {
  if (pendingPayout_ < 0) return;
  const int coins = pendingPayout_;
  pendingPayout_ = -1;
  CoinSystem::UpdateCoins(coins);
  BookPayout();
}

// Saved with the coins, so that no later launch pays this level again.
void WinMultiplier::BookPayout() {
  GameConstants& gc = GameConstants::Instance();
  gc.paidLevelNo = gc.currentLevelNo;
}

void WinMultiplier::NextLevel() {
  CreditPendingPayout();
  UIManager* ui = UIManager::inst.get();
  if (!ui) return;
  UIManager::SetShown(ui->rocketUnlockPanel, true);
  UIManager::SetShown(ui->completePanel, false);
}

engine::Routine WinMultiplier::Payout(bool rewarded) {
  engine::Text* from = rewarded ? multiplyCoinsText.get() : currentCoinsText.get();
  pendingPayout_ = rewarded ? watchAdsCoins : currentCoins;
  engine::Ref<engine::Transform> start;
  if (from && from->transform().childCount() > 0) start = from->transform().GetChild(0);
  for (int i = 0; i < 5; ++i) {
    CoinSystem* counter = CoinSystem::Instance.get();
    if (counter && start) counter->AnimateCoins(start->position());
    co_await engine::Seconds(0.1);
  }
  SoundManager::Play(&SoundManager::winCoinReward);
  co_await engine::Seconds(1.0);
  CreditPendingPayout();
}

}  // namespace game
