// The level-complete screen: pays the run's coins, or, for a rewarded advert, the coins times
// the multiplier zone under a sweeping pointer. Either way coins fly into the counter, the
// balance grows, and two seconds later the rocket-unlock screen follows. It sits on the complete
// panel, so its enabling step runs every time that panel shows.
#pragma once

#include "platform/engine.h"

namespace game {

class WinMultiplier : public engine::Component {
 public:
  engine::Ref<engine::Image> _pointer;  // its object carries the pointer's sweep animation
  engine::Ref<engine::RectTransform> _imgPos;
  engine::Color textColor{1, 1, 1, 1};
  bool m_stop = false;
  bool once = false;
  int currentCoins = 133;
  engine::Ref<engine::Text> currentCoinsText;   // child 0: where the plain payout's coins start
  engine::Ref<engine::Text> multiplyCoinsText;  // child 0: where the rewarded payout's coins start
  int multiplyVal = 2;

  void GetRewardedCoins();
  void GetCoins();
  void WatchVideo(bool val);
  void StopPointer();
  void Refresh();
  void UpdateCoins();
  int CalculateMultiplier();
  void NextLevel();

  // The bar's rule: seven zones of 130 units counted away from x = 450, giving 2, 3, 4, 5, 4,
  // 3, 2; anything further out gives 2.
  static int ZoneOf(float x);
  static int MultiplierOfZone(int zone);
  static int MultiplierAt(float x) { return MultiplierOfZone(ZoneOf(x)); }

  int watchAdsCoinsValue() const { return watchAdsCoins; }
  // The pointer has just reported a zone (multiplyVal and textColor): while it sweeps, the amount
  // shown follows at once, so a report made as the screen comes on is on its first frame.
  void ZoneReported();

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void ShowUnlockPanel();
  void RewardedPayout();
  engine::Routine Payout(bool rewarded);
  void CreditPendingPayout();
  void BookPayout();
  void SetPointerRunning(bool running);
  void StopSweep();
  void ShowAmount();

  int watchAdsCoins = 0;
  // The coins a started payout has still to credit (-1: none). A screen that goes away before
  // its coins have flown (a slow phone's long frames) credits them as it leaves, so no payout
  // is ever lost.
  int pendingPayout_ = -1;
  int shownCoins_ = -1;
};

}  // namespace game
