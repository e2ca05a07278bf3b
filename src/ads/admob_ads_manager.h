// The secondary ad manager: the fallback of MaxAdsManager for interstitial and rewarded
// adverts. It keeps one loaded advert per format and walks a three-entry unit list per format
// when loads fail, retrying with the same back-off as the primary manager. Banner and app-open
// operations exist too; no game flow calls them.
//
// What the primary manager relies on:
//  - ShowRewardedAd(onReward): onReward runs at most once, when the shown advert pays; never
//    when nothing is ready.
//  - ShowInterstitialAd(): returns at once whether or not an advert is shown.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "platform/engine.h"
#include "platform/secondary_ads.h"
#include "state/generic_singleton_class.h"

namespace game {

class AdmobAdsManager : public GenericSingletonClass<AdmobAdsManager> {
 public:
  AdmobAdsManager();

  // ---- configuration: the unit lists (from the advertising settings) ----
  std::array<std::string, 3> rewardedUnits;
  std::array<std::string, 3> interstitialUnits;
  std::array<std::string, 3> bannerUnits;
  std::array<std::string, 3> appOpenUnits;

  // ---- state ----
  std::function<void()> OnRewardRecieved;  // callback of the last rewarded advert that paid
  std::shared_ptr<platform::SecondaryFullScreenAd> interstitial;
  std::shared_ptr<platform::SecondaryFullScreenAd> rewardedAd;
  std::shared_ptr<platform::SecondaryFullScreenAd> appOpenAd;
  std::shared_ptr<platform::SecondaryBanner> _bannerView;
  int RewardedAdIndex = 0;
  int AppOpenIndex = 0;
  int InterstitialAdIndex = 0;
  int bannerAdIndex = 0;
  int retryInterstitialAttempt = 0;
  int retryRewardedAttempt = 0;
  int retryAppOpenAttempt = 0;
  int retryBannerAttempt = 0;
  std::string loadedRewardedId;
  std::string loadedInterstitialId;
  std::string loadedBannerId;
  std::string loadedAppOpenId;

  // ---- operations ----
  void InitializeAdmobAds();
  void ShowRewardedAd(std::function<void()> m_RewardRecieved);
  void ShowInterstitialAd();
  void ShowAppOpenAd();
  void LoadRewardedAd();
  void LoadInterstitialAd();
  void LoadAppOpenAd();
  void DestroyAd();
  void CreateBannerView();
  void LoadBannerAd();
  void ShowBanner();
  void HideBannerAd();
  void DestroyBannerView();
  void CanShowAppOpenAd();
  void StartShowingAppOpen();

 private:
  enum Slot { kRewarded, kInterstitial, kAppOpen, kSlots };
  void Load(Slot slot);
  void OnLoadAnswer(Slot slot, uint64_t request, const std::string& unit,
                    std::shared_ptr<platform::SecondaryFullScreenAd> ad,
                    std::optional<platform::SecondaryAdError> error);
  void RegisterRewardedHandlers(platform::SecondaryFullScreenAd& ad);
  void RegisterInterstitialHandlers(platform::SecondaryFullScreenAd& ad);
  void RegisterAppOpenHandlers(platform::SecondaryFullScreenAd& ad);
  void RegisterBannerHandlers(platform::SecondaryBanner& view);
  void RetryBanner();

  // Each load is numbered; an answer to anything but the latest load of its format, or a second
  // answer to it, is dropped (and the advert it brings destroyed).
  std::array<uint64_t, kSlots> latestRequest_{};
  std::array<bool, kSlots> answered_{};
  uint64_t requests_ = 0;
};

}  // namespace game
