// The game scene's screens as UI objects on its canvas: the coin counter, the start screen with
// its boosts, the rocket shop, the level-complete payout with its sweeping pointer, the rocket
// unlock screen, the extras and booster offers, the no-internet screen and the settings overlay,
// with the panel switcher, the sound manager and the boosts' particle effects.
//
// Every control has a stable object name, so a bot or a test presses it with
// UI::PressButton(name); the names are in `buttons` below. Build this before the level
// manager, so that the panel switcher has shown the start screen by the time the level manager
// chooses the rocket-shop pop-up for level 3.
#pragma once

#include <functional>
#include <vector>

#include "level/level_content.h"
#include "platform/engine.h"

namespace scenes {

// What the end-of-track offers do, given by the part of the scene that runs the finale; a hook
// left empty makes its button only close its offer.
struct ScreenHooks {
  std::function<void()> acceptExtras;   // the extras panel's advert button
  std::function<void()> declineExtras;  // the extras panel's decline button (before it closes)
  std::function<void()> boost;          // the booster button
};

// Builds every screen on `canvas`. `rockets` are the scene's rockets in list order: the unlock
// screen gets one picture set for each rocket after the first.
void BuildGameScreens(engine::Transform* canvas, const std::vector<game::RocketEntry>& rockets,
                      ScreenHooks hooks = {});

// The button names, by screen.
namespace buttons {
inline constexpr const char* kSettings = "SettingsBtn";
// start screen
inline constexpr const char* kEnergy = "EnergyBtn";
inline constexpr const char* kDoubleEnergy = "DoubleEnergyBtn";
inline constexpr const char* kRocketShop = "RocketShopBtn";
inline constexpr const char* kRocketShopPopup = "RocketUpgradePopup";
inline constexpr const char* kBatteryUpgradeAd = "BatteryUpgradeAdBtn";
inline constexpr const char* kBatteryUpgradeSkip = "BatteryUpgradeSkipBtn";
// rocket shop
inline constexpr const char* kPrevRocket = "PrevRocketBtn";
inline constexpr const char* kNextRocket = "NextRocketBtn";
inline constexpr const char* kShopBack = "ShopBackBtn";
inline constexpr const char* kBestRocket = "BestRocketBtn";
inline constexpr const char* kUnlock = "UnlockBtn";
inline constexpr const char* kUnlockAd = "UnlockAdBtn";
inline constexpr const char* kSpeedPrice = "SpeedPriceBtn";
inline constexpr const char* kSpeedAd = "SpeedAdBtn";
inline constexpr const char* kEfficiencyPrice = "EfficiencyPriceBtn";
inline constexpr const char* kEfficiencyAd = "EfficiencyAdBtn";
// level complete
inline constexpr const char* kClaimMultiplied = "ClaimMultipliedBtn";
inline constexpr const char* kClaim = "ClaimBtn";
// rocket unlock
inline constexpr const char* kUnlockRewarded = "UnlockRewardedBtn";
inline constexpr const char* kUnlockSkip = "UnlockSkipBtn";
inline constexpr const char* kUnlockNext = "UnlockNextBtn";
// end of track
inline constexpr const char* kExtrasAd = "ExtraBatteryAdBtn";
inline constexpr const char* kExtrasDecline = "ExtraBatteryDeclineBtn";
inline constexpr const char* kBooster = "BoosterBtn";
// no internet, settings
inline constexpr const char* kRetry = "RetryBtn";
inline constexpr const char* kSoundToggle = "SoundToggle";
inline constexpr const char* kHapticToggle = "HapticToggle";
inline constexpr const char* kSettingClose = "SettingCloseBtn";
// pause (Escape)
inline constexpr const char* kPauseResume = "PauseResumeBtn";
inline constexpr const char* kPauseSettings = "PauseSettingsBtn";
inline constexpr const char* kPauseQuit = "PauseQuitBtn";
}  // namespace buttons

}  // namespace scenes
