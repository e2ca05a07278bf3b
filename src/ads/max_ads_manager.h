// The one place through which the game shows adverts. It drives the primary ad SDK for
// interstitial, rewarded, banner and app-open adverts and hands interstitial and rewarded
// requests to the secondary manager when the primary SDK has none or fails to show one.
//
// What callers rely on:
//  - ShowRewardedAd(onReward): onReward runs at most once, on the main thread, when the advert
//    that was shown for this request pays its reward; when no advert can be shown it never runs
//    and nothing else happens. Repeated or late reward notifications never pay again, nor pay a
//    later request's callback.
//  - ShowInterstitial(): shows an interstitial of either SDK if one is ready; returns at once.
//  - ShowBanner(): the banner strip at the bottom of the screen once the SDK has one; it stays.
//  - InitializeMaxAds(): starts the primary SDK once; repeated calls while it is starting or
//    started do nothing.
//  - Persistent single instance: MaxAdsManager::Instance() finds or creates it.
#pragma once

#include <functional>
#include <string>

#include "platform/engine.h"
#include "platform/primary_ads.h"
#include "state/generic_singleton_class.h"

namespace game {

class MaxAdsManager : public GenericSingletonClass<MaxAdsManager> {
 public:
  MaxAdsManager();

  // ---- configuration (from the advertising settings) ----
  std::string MaxSDK_Key;
  std::string bannerUid;
  std::string interUid;
  std::string rewardedUid;
  std::string appOpenUid;

  // ---- working state ----
  std::function<void()> OnRewardRecieved;  // callback of the last rewarded advert shown here
  std::string InterstitialadUnitId;
  std::string bannerAdUnitId;
  std::string adUnitId;
  static std::string AppOpenAdUnitId;
  int retryAttemptInterstitial = 0;
  int retryAttempt = 0;

  // ---- game API ----
  void ShowRewardedAd(std::function<void()> m_RewardRecieved);
  void ShowInterstitial();
  void ShowBanner();
  void HideBanner();
  static void ShowAdIfReady();
  void InitializeMaxAds();
  void StartShowingAppOpen();
  void CanShowAppOpenAd();
  bool Is_InterstitialReady();
  bool Is_RewardedReady();

  // Loads, also run by name for the back-off retries.
  void LoadInterstitial();
  void LoadRewardedAd();
  void LoadAppOpenAd();

  // The attribution part of a revenue report.
  void TrackAdjustEvent(const platform::PrimaryAdInfo& adInfo);

  // Seconds before the next retry after `attempts` failed loads in a row: 2^min(6, attempts).
  static float RetryDelay(int attempts);
  // Background of the banner strip.
  static constexpr engine::Color BannerColor() { return {1.0f, 0.92156863f, 0.015686275f, 1.0f}; }

  void Awake() override;
  void Start() override;

 private:
  void OnSdkStarted();
  void SetUpInterstitial();
  void SetUpBanner();
  void SetUpRewarded();
  void SetUpAppOpen();

  void OnInterstitialLoaded(const platform::PrimaryAdInfo& info);
  void OnInterstitialLoadFailed(const std::string& unit, const platform::PrimaryAdError& error);
  void OnInterstitialDisplayed(const platform::PrimaryAdInfo& info);
  void OnInterstitialDisplayFailed(const platform::PrimaryAdError& error,
                                   const platform::PrimaryAdInfo& info);
  void OnInterstitialClicked(const platform::PrimaryAdInfo& info);
  void OnInterstitialHidden(const platform::PrimaryAdInfo& info);
  void OnBannerClicked(const platform::PrimaryAdInfo& info);
  void OnBannerLoadFailed(const std::string& unit, const platform::PrimaryAdError& error);
  void OnRewardedLoaded(const platform::PrimaryAdInfo& info);
  void OnRewardedLoadFailed(const std::string& unit, const platform::PrimaryAdError& error);
  void OnRewardedDisplayed(const platform::PrimaryAdInfo& info);
  void OnRewardedDisplayFailed(const platform::PrimaryAdError& error,
                               const platform::PrimaryAdInfo& info);
  void OnRewardedHidden(const platform::PrimaryAdInfo& info);
  void OnRewardReceived(const platform::PrimaryReward& reward, const platform::PrimaryAdInfo& info);
  void OnAppOpenHidden(const platform::PrimaryAdInfo& info);
  void OnRevenuePaid(const platform::PrimaryAdInfo& info);
  void CopyUnitIds();

  // The app analytics part of a revenue report.
  void FirebaseMaxRevenue(const platform::PrimaryAdInfo& adInfo);

  // Handlers are subscribed through this so that they do nothing once the manager is gone.
  template <class... Args>
  auto Bound(void (MaxAdsManager::*method)(Args...));

  bool initRequested_ = false;  // the SDK start was asked for in this launch
  bool formatsSetUp_ = false;
  // A rewarded request shown here waits for its reward (rewardPending_) from the advert
  // rewardAdId_. Its payment, a hand-over to the secondary manager and the next request end it.
  bool rewardPending_ = false;
  uint64_t rewardAdId_ = 0;
};

}  // namespace game
