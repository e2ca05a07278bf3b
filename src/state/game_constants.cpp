/*
 * Holds the single game state and the launch-wide flags that scenes and ad services share, and
 * defines how they start and get replaced. The static initialiser registers them by name with the
 * launch statics. Instance() then builds a default state the first time one is needed, and
 * SetInstance() swaps in a loaded one.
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
// Every launch starts from the values above, with no game state loaded yet.
const engine::PerLaunch GameConstants::perLaunch_{[] {
  using engine::LaunchStatics;
  // Registration is by hand, one line for each static: one that is defined above but left out here
  // would carry its value over from the previous launch in the same process.
  LaunchStatics::Keep("GameConstants::instance", instance);
  LaunchStatics::Keep("GameConstants::isMaxInitialized", isMaxInitialized);
  LaunchStatics::Keep("GameConstants::isInterstitialAdReady", isInterstitialAdReady);
  LaunchStatics::Keep("GameConstants::isRewardedAdReady", isRewardedAdReady);
  LaunchStatics::Keep("GameConstants::isAdmobInitialized", isAdmobInitialized);
  LaunchStatics::Keep("GameConstants::isAdmobRewardedAdReady", isAdmobRewardedAdReady);
  LaunchStatics::Keep("GameConstants::isMaxRewardedAdReady", isMaxRewardedAdReady);
  LaunchStatics::Keep("GameConstants::canShowMaxAds", canShowMaxAds);
  LaunchStatics::Keep("GameConstants::canShowAdmobeAds", canShowAdmobeAds);
  LaunchStatics::Keep("GameConstants::canShowAppOpen", canShowAppOpen);
  LaunchStatics::Keep("GameConstants::AdsCounter", AdsCounter);
  LaunchStatics::Keep("GameConstants::idleStarted", idleStarted);
  LaunchStatics::Keep("GameConstants::IsPlayerMoving", IsPlayerMoving);
  LaunchStatics::Keep("GameConstants::LevelStarted", LevelStarted);
  LaunchStatics::Keep("GameConstants::reachEnd", reachEnd);
  LaunchStatics::Keep("GameConstants::CurrentCoins", CurrentCoins);
  LaunchStatics::Keep("GameConstants::canShowAppOpenAd", canShowAppOpenAd);
}};

GameConstants& GameConstants::Instance() {
  if (!instance) instance = std::make_unique<GameConstants>();
  return *instance;
}

void GameConstants::SetInstance(std::unique_ptr<GameConstants> state) {
  // A null argument installs the defaults, so Instance() can dereference without a check. The
  // previous object is destroyed here, which leaves references taken from it dangling.
  instance = state ? std::move(state) : std::make_unique<GameConstants>();
}

int SaturatingAdd(int a, int b) {
  // The cast widens the addition before it happens, because overflow in int is undefined. For
  // example 2147483647 + 1 becomes 2147483648 here, exceeds the int maximum and comes back as
  // 2147483647.
  long long sum = static_cast<long long>(a) + b;
  if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (sum < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(sum);
}

}  // namespace game
