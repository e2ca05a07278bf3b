/*
 * Holds the game state object together with static flags that live outside it. Instance creates
 * the object on first use, SetInstance replaces it and ResetStatics drops it; the flags change
 * only in the last of these.
 */
#include "state/game_constants.h"

#include <limits>

namespace game {

std::unique_ptr<GameConstants> GameConstants::instance;
bool GameConstants::isMaxInitialized = false;
bool GameConstants::isInterstitialAdReady = false;
bool GameConstants::isRewardedAdReady = false;
bool GameConstants::isAdmobInitialized = false;
bool GameConstants::isAdmobRewardedAdReady = false;
bool GameConstants::isMaxRewardedAdReady = false;
bool GameConstants::canShowMaxAds = true;
bool GameConstants::canShowAdmobeAds = true;
bool GameConstants::canShowAppOpen = false;
int GameConstants::AdsCounter = 1;
bool GameConstants::idleStarted = false;
bool GameConstants::IsPlayerMoving = false;
bool GameConstants::LevelStarted = false;
bool GameConstants::reachEnd = false;
int GameConstants::CurrentCoins = 0;
bool GameConstants::canShowAppOpenAd = true;

GameConstants& GameConstants::Instance() {
  if (!instance) instance = std::make_unique<GameConstants>();
  return *instance;
}

// A null state is replaced by a fresh default one. The former object is destroyed, so a reference
// taken from Instance() earlier must not be used afterwards.
void GameConstants::SetInstance(std::unique_ptr<GameConstants> state) {
  instance = state ? std::move(state) : std::make_unique<GameConstants>();
}

void GameConstants::ResetStatics() {
  instance.reset();
  // These values repeat the definitions above; a flag added or changed there needs the same value
  // here, or a reset would differ from a fresh launch.
  isMaxInitialized = false;
  isInterstitialAdReady = false;
  isRewardedAdReady = false;
  isAdmobInitialized = false;
  isAdmobRewardedAdReady = false;
  isMaxRewardedAdReady = false;
  canShowMaxAds = true;
  canShowAdmobeAds = true;
  canShowAppOpen = false;
  AdsCounter = 1;
  idleStarted = false;
  IsPlayerMoving = false;
  LevelStarted = false;
  reachEnd = false;
  CurrentCoins = 0;
  canShowAppOpenAd = true;
}

int SaturatingAdd(int a, int b) {
  // The sum is formed in a wider type because int overflow is undefined: 2147483647 + 1 becomes
  // 2147483648 here and is returned as 2147483647.
  long long sum = static_cast<long long>(a) + b;
  if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (sum < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(sum);
}

}  // namespace game
