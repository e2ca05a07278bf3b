// The game state: one object per launch, reached through GameConstants::Instance() every time
// (the save store replaces the object when it loads, so never keep a pointer across a load).
// Its instance fields, in this order, are the save record. Its static fields are per-launch
// flags shared by the scenes and the ad services; they are registered with the launch statics,
// so every launch starts them from their initial values, and nothing saves them.
#pragma once

#include <memory>
#include <vector>

#include "engine/launch_statics.h"
#include "platform/engine.h"
#include "state/rocket.h"

namespace game {

class GameConstants {
 public:
  // ---- saved fields, in record order ----
  int adPerMeta = 1;
  bool checkInternet = false;
  int levelPerAd = 1;
  int startInterFrom = 2;
  bool AdsRemoved = false;
  bool canShowAd = true;
  bool MaxAdmobImpression = true;
  int SizeForQuality = 2048;
  int IdleExitTime = 10;
  int UpgradeBatteryLevel = 5;
  bool showMeta = true;
  bool OffAds = false;
  bool moveCamera = true;
  int selectedRocketIndex = 0;
  int Coins = 100;
  bool Sound = true;
  bool Haptics = true;
  int currentLevelNo = 1;
  int restartLevelNo = -1;
  std::vector<Rocket> rocketList;
  std::vector<int> UnlockedItems;
  int rocketMaxY = 4000;
  float lastBestScore = 0;
  engine::Vector3 lastBestPos{0, 0, 0};
  int currentBatteryIndex = 0;
  float idlePlayerSpeed = 0.8f;
  float playerMaxSpeed = 0.94f;
  int PlayerCapacity = 3;
  int playerMaxCapacity = 8;
  int playerSpeedPrice = 500;
  int playerCapacityPrice = 500;
  int AiCharacterCapacity = 4;
  int AiMaxCapacity = 0;
  float AiCharacterSpeed = 2.5f;
  float AiMaxSpeed = 0;
  bool offAppOpenAd = false;
  int rocketUnlockIndex = 0;
  float unlockFillAmount = 0;
  // The level whose payout is in Coins already (0: none). A launch that finds it equal to
  // currentLevelNo was ended between the payout and the level moving on (in the idle visit, say),
  // and goes on at the next level instead of paying this one again. Older saves lack it: 0.
  int paidLevelNo = 0;

  template <class V>
  void Fields(V& v) {
    v("adPerMeta", adPerMeta);
    v("checkInternet", checkInternet);
    v("levelPerAd", levelPerAd);
    v("startInterFrom", startInterFrom);
    v("AdsRemoved", AdsRemoved);
    v("canShowAd", canShowAd);
    v("MaxAdmobImpression", MaxAdmobImpression);
    v("SizeForQuality", SizeForQuality);
    v("IdleExitTime", IdleExitTime);
    v("UpgradeBatteryLevel", UpgradeBatteryLevel);
    v("showMeta", showMeta);
    v("OffAds", OffAds);
    v("moveCamera", moveCamera);
    v("selectedRocketIndex", selectedRocketIndex);
    v("Coins", Coins);
    v("Sound", Sound);
    v("Haptics", Haptics);
    v("currentLevelNo", currentLevelNo);
    v("restartLevelNo", restartLevelNo);
    v("rocketList", rocketList);
    v("UnlockedItems", UnlockedItems);
    v("rocketMaxY", rocketMaxY);
    v("lastBestScore", lastBestScore);
    v("lastBestPos", lastBestPos);
    v("currentBatteryIndex", currentBatteryIndex);
    v("idlePlayerSpeed", idlePlayerSpeed);
    v("playerMaxSpeed", playerMaxSpeed);
    v("PlayerCapacity", PlayerCapacity);
    v("playerMaxCapacity", playerMaxCapacity);
    v("playerSpeedPrice", playerSpeedPrice);
    v("playerCapacityPrice", playerCapacityPrice);
    v("AiCharacterCapacity", AiCharacterCapacity);
    v("AiMaxCapacity", AiMaxCapacity);
    v("AiCharacterSpeed", AiCharacterSpeed);
    v("AiMaxSpeed", AiMaxSpeed);
    v("offAppOpenAd", offAppOpenAd);
    v("rocketUnlockIndex", rocketUnlockIndex);
    v("unlockFillAmount", unlockFillAmount);
    v("paidLevelNo", paidLevelNo);
  }

  // ---- the registered object ----
  // Never null: creates a default object on first use.
  static GameConstants& Instance();
  static void SetInstance(std::unique_ptr<GameConstants> state);

  // ---- per-launch flags (never saved) ----
  static bool isMaxInitialized;
  static bool isInterstitialAdReady;
  static bool isRewardedAdReady;
  static bool isAdmobInitialized;
  static bool isAdmobRewardedAdReady;
  static bool isMaxRewardedAdReady;
  static bool canShowMaxAds;
  static bool canShowAdmobeAds;
  static bool canShowAppOpen;
  static int AdsCounter;
  static bool idleStarted;
  static bool IsPlayerMoving;
  static bool LevelStarted;
  static bool reachEnd;
  static int CurrentCoins;
  static bool canShowAppOpenAd;

 private:
  static std::unique_ptr<GameConstants> instance;
  static const engine::PerLaunch perLaunch_;
};

// Coin arithmetic that saturates instead of wrapping around.
int SaturatingAdd(int a, int b);

}  // namespace game
