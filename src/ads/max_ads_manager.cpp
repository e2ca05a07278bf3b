/*
 * Runs adverts through the primary SDK and falls back on the secondary manager for interstitial
 * and rewarded requests. Ids flow from the settings into configuration fields and on into the
 * working ids, which have to be in place before the SDK reports its start, since that leads
 * straight to the first loads. After that, notifications drive the rest: a closed advert loads the
 * next, failed interstitial and rewarded loads are retried after a growing delay, and paid
 * impressions are reported. Flags in GameConstants decide which SDK may show and keep app-open
 * adverts from following another advert too closely.
 */
#include "ads/max_ads_manager.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "ads/admob_ads_manager.h"
#include "ads/ads_config.h"
#include "analytics/ad_analytics.h"
#include "engine/launch_statics.h"
#include "platform/attribution.h"
#include "state/game_constants.h"

namespace game {

using platform::AdAction;
using platform::AdType;
using platform::PrimaryAdError;
using platform::PrimaryAdInfo;
using platform::PrimaryAds;
using platform::PrimaryFormat;

std::string MaxAdsManager::AppOpenAdUnitId;

namespace {
// Back to these at every launch.
const engine::PerLaunch kPerLaunch{[] {
  engine::LaunchStatics::Keep("MaxAdsManager::AppOpenAdUnitId", MaxAdsManager::AppOpenAdUnitId);
}};
}  // namespace

namespace {
const AdsReportingTexts& Texts() {
  return AdsConfig::Current().reporting;
}
const std::string& Sdk() {
  return Texts().primaryAdEventSdk;
}
}  // namespace

// Copies the settings as they are at construction: a path set later with SetPathForLaunch changes
// what Texts() returns, but not the key and ids held here.
MaxAdsManager::MaxAdsManager() {
  const AdsConfig& config = AdsConfig::Current();
  MaxSDK_Key = config.MaxSDK_Key;
  bannerUid = config.bannerUid;
  interUid = config.interUid;
  rewardedUid = config.rewardedUid;
  appOpenUid = config.appOpenUid;
}

// Turns a member function into a handler that looks the manager up through a Ref at each
// notification. Capturing the raw this pointer would leave the SDK with a dangling pointer once
// the manager is destroyed, as the subscriptions are not removed here.
template <class... Args>
auto MaxAdsManager::Bound(void (MaxAdsManager::*method)(Args...)) {
  engine::Ref<MaxAdsManager> self(this);
  return [self, method](Args... args) {
    if (MaxAdsManager* live = self.get()) (live->*method)(args...);
  };
}

float MaxAdsManager::RetryDelay(int attempts) {
  // One failure gives 2 s, three give 8 s, six or more give 64 s. The clamp also keeps the shift
  // count in range, since shifting by a negative count or past the width of int is undefined.
  return static_cast<float>(1 << std::clamp(attempts, 0, 6));
}

// The working ids are copied when the object starts, and already when it wakes: a manager made
// on first use may be asked to start the SDK before its first frame.
void MaxAdsManager::Awake() {
  if (RegisterSingleton()) CopyUnitIds();
}

void MaxAdsManager::Start() {
  CopyUnitIds();
}

void MaxAdsManager::CopyUnitIds() {
  InterstitialadUnitId = interUid;
  bannerAdUnitId = bannerUid;
  adUnitId = rewardedUid;
  AppOpenAdUnitId = appOpenUid;
}

// ---------------------------------------------------------------- start

void MaxAdsManager::InitializeMaxAds() {
  if (GameConstants::isMaxInitialized) return;
  // A start still under way would otherwise subscribe the started notification again and set
  // the formats up once per request.
  if (initRequested_) {
    engine::Debug::Log("The primary ad SDK is still starting.");
    return;
  }
  initRequested_ = true;
  PrimaryAds& sdk = PrimaryAds::Get();
  // Subscribed before Start() so that a notification sent during that call is not missed.
  sdk.events().started.Subscribe(Bound(&MaxAdsManager::OnSdkStarted));
  sdk.SetKey(MaxSDK_Key);
  sdk.SetUserIdentifier("USER_ID");
  sdk.Start();
}

void MaxAdsManager::OnSdkStarted() {
  GameConstants::isMaxInitialized = true;
  GameConstants::canShowAppOpenAd = true;
  GameConstants::AdsCounter = 1;
  // A repeated started notification refreshes the flags above but stops here; subscribing the
  // handlers twice would, for one, report each impression's revenue twice.
  if (formatsSetUp_) return;
  formatsSetUp_ = true;
  SetUpInterstitial();
  SetUpBanner();
  SetUpRewarded();
  SetUpAppOpen();
}

// Handlers go in before the first load, so its answer finds them in place however soon it comes.
// The rewarded and app-open set-ups keep the same order.
void MaxAdsManager::SetUpInterstitial() {
  auto& e = PrimaryAds::Get().events().interstitial;
  e.loaded.Subscribe(Bound(&MaxAdsManager::OnInterstitialLoaded));
  e.loadFailed.Subscribe(Bound(&MaxAdsManager::OnInterstitialLoadFailed));
  e.displayed.Subscribe(Bound(&MaxAdsManager::OnInterstitialDisplayed));
  e.displayFailed.Subscribe(Bound(&MaxAdsManager::OnInterstitialDisplayFailed));
  e.clicked.Subscribe(Bound(&MaxAdsManager::OnInterstitialClicked));
  e.hidden.Subscribe(Bound(&MaxAdsManager::OnInterstitialHidden));
  e.revenuePaid.Subscribe(Bound(&MaxAdsManager::OnRevenuePaid));
  LoadInterstitial();
}

void MaxAdsManager::SetUpBanner() {
  PrimaryAds& sdk = PrimaryAds::Get();
  sdk.CreateBannerStrip(bannerAdUnitId, platform::PrimaryBannerPosition::BottomCenter);
  sdk.SetBannerColour(bannerAdUnitId, BannerColor());
  auto& e = sdk.events().banner;
  e.clicked.Subscribe(Bound(&MaxAdsManager::OnBannerClicked));
  e.loadFailed.Subscribe(Bound(&MaxAdsManager::OnBannerLoadFailed));
  e.revenuePaid.Subscribe(Bound(&MaxAdsManager::OnRevenuePaid));
}

void MaxAdsManager::SetUpRewarded() {
  auto& e = PrimaryAds::Get().events().rewarded;
  e.loaded.Subscribe(Bound(&MaxAdsManager::OnRewardedLoaded));
  e.loadFailed.Subscribe(Bound(&MaxAdsManager::OnRewardedLoadFailed));
  e.displayed.Subscribe(Bound(&MaxAdsManager::OnRewardedDisplayed));
  e.displayFailed.Subscribe(Bound(&MaxAdsManager::OnRewardedDisplayFailed));
  e.clicked.Subscribe([](const PrimaryAdInfo&) {});
  e.rewardReceived.Subscribe(Bound(&MaxAdsManager::OnRewardReceived));
  e.hidden.Subscribe(Bound(&MaxAdsManager::OnRewardedHidden));
  e.revenuePaid.Subscribe(Bound(&MaxAdsManager::OnRevenuePaid));
  LoadRewardedAd();
}

// This format has no load-failure handler: after a failed load, the next ShowAdIfReady finds
// nothing ready and asks for another.
void MaxAdsManager::SetUpAppOpen() {
  auto& e = PrimaryAds::Get().events().appOpen;
  // Like every full-screen advert, an app-open one holds the next back while it shows.
  e.displayed.Subscribe([](const PrimaryAdInfo&) { GameConstants::canShowAppOpenAd = false; });
  e.hidden.Subscribe(Bound(&MaxAdsManager::OnAppOpenHidden));
  e.clicked.Subscribe([](const PrimaryAdInfo&) {});
  e.revenuePaid.Subscribe(Bound(&MaxAdsManager::OnRevenuePaid));
  LoadAppOpenAd();
}

// ---------------------------------------------------------------- loads

void MaxAdsManager::LoadInterstitial() {
  PrimaryAds::Get().Load(PrimaryFormat::Interstitial, InterstitialadUnitId);
}
void MaxAdsManager::LoadRewardedAd() {
  PrimaryAds::Get().Load(PrimaryFormat::Rewarded, adUnitId);
}
void MaxAdsManager::LoadAppOpenAd() {
  PrimaryAds::Get().Load(PrimaryFormat::AppOpen, AppOpenAdUnitId);
}

bool MaxAdsManager::Is_InterstitialReady() {
  return GameConstants::isMaxInitialized &&
         PrimaryAds::Get().IsReady(PrimaryFormat::Interstitial, InterstitialadUnitId);
}

bool MaxAdsManager::Is_RewardedReady() {
  return GameConstants::isMaxInitialized &&
         PrimaryAds::Get().IsReady(PrimaryFormat::Rewarded, adUnitId);
}

// ---------------------------------------------------------------- show requests

// canShowAppOpenAd goes off only when an advert is actually displayed (the displayed handlers
// and the secondary manager's), never for a request that may show nothing.
void MaxAdsManager::ShowInterstitial() {
  // The fallback is taken both when no primary advert is ready and when canShowMaxAds is off,
  // without checking here whether the secondary manager has one. With canShowAdmobeAds off as
  // well, the request simply ends.
  PrimaryAds& sdk = PrimaryAds::Get();
  if (sdk.IsReady(PrimaryFormat::Interstitial, InterstitialadUnitId) &&
      GameConstants::canShowMaxAds) {
    sdk.Show(PrimaryFormat::Interstitial, InterstitialadUnitId);
  } else if (GameConstants::canShowAdmobeAds) {
    AdmobAdsManager::Instance()->ShowInterstitialAd();
  }
}

void MaxAdsManager::ShowRewardedAd(std::function<void()> m_RewardRecieved) {
  // A new request ends whatever an earlier one was still waiting for.
  rewardAdId_ = 0;
  // Without this, the callback of an abandoned request would stay stored, with its captures alive,
  // when the new request goes to the secondary manager or is dropped.
  OnRewardRecieved = nullptr;
  PrimaryAds& sdk = PrimaryAds::Get();
  if (sdk.IsReady(PrimaryFormat::Rewarded, adUnitId) && GameConstants::canShowMaxAds) {
    OnRewardRecieved = std::move(m_RewardRecieved);
    rewardAdId_ = sdk.Show(PrimaryFormat::Rewarded, adUnitId);
    rewardPending_ = true;
  } else if (GameConstants::canShowAdmobeAds && GameConstants::isAdmobRewardedAdReady) {
    rewardPending_ = false;
    AdmobAdsManager::Instance()->ShowRewardedAd(std::move(m_RewardRecieved));
  } else {
    rewardPending_ = false;
    engine::Debug::Log("No rewarded advert is ready; the request is dropped.");
  }
}

void MaxAdsManager::ShowBanner() {
  if (GameConstants::canShowMaxAds) PrimaryAds::Get().SetBannerVisible(bannerAdUnitId, true);
  analytics::SendBookkeeping(Texts().primaryBookkeepingEvent, "Banner_Ad_Id", bannerAdUnitId);
}

void MaxAdsManager::HideBanner() {
  PrimaryAds::Get().SetBannerVisible(bannerAdUnitId, false);
}

void MaxAdsManager::ShowAdIfReady() {
  engine::Debug::Log("App Open");
  if (GameConstants::Instance().offAppOpenAd) return;
  PrimaryAds& sdk = PrimaryAds::Get();
  if (!sdk.IsReady(PrimaryFormat::AppOpen, AppOpenAdUnitId)) {
    sdk.Load(PrimaryFormat::AppOpen, AppOpenAdUnitId);
    return;
  }
  // Not straight after another full-screen advert: the return from it reads as a resume.
  if (GameConstants::canShowMaxAds && GameConstants::canShowAppOpenAd)
    sdk.Show(PrimaryFormat::AppOpen, AppOpenAdUnitId);
}

void MaxAdsManager::StartShowingAppOpen() {
  Invoke(&MaxAdsManager::CanShowAppOpenAd, 3.0f);
}

void MaxAdsManager::CanShowAppOpenAd() {
  GameConstants::canShowAppOpenAd = true;
}

// ---------------------------------------------------------------- notifications

void MaxAdsManager::OnInterstitialLoaded(const PrimaryAdInfo&) {
  retryAttemptInterstitial = 0;
}

void MaxAdsManager::OnInterstitialLoadFailed(const std::string& unit, const PrimaryAdError& error) {
  ++retryAttemptInterstitial;
  float delay = RetryDelay(retryAttemptInterstitial);
  engine::Debug::Log("Interstitial " + unit + " failed to load; retrying in " +
                     std::to_string(static_cast<int>(delay)) + " s : " + error.message);
  // One retry waits at a time, even when the SDK reports a failure twice.
  CancelInvoke(&MaxAdsManager::LoadInterstitial);
  Invoke(&MaxAdsManager::LoadInterstitial, delay);
}

void MaxAdsManager::OnInterstitialDisplayed(const PrimaryAdInfo& info) {
  GameConstants::canShowAppOpenAd = false;
  analytics::SendAdEvent(AdAction::Show, AdType::Interstitial, Sdk(), info.unit);
  analytics::SendBookkeeping(Texts().primaryBookkeepingEvent, "Interstitial_Ad_Id", info.unit);
}

void MaxAdsManager::OnInterstitialDisplayFailed(const PrimaryAdError& error,
                                                const PrimaryAdInfo& info) {
  engine::Debug::Log("Interstitial " + info.unit + " failed to display : " + error.message);
  analytics::SendAdEvent(AdAction::FailedShow, AdType::Interstitial, Sdk(), info.unit);
  // The secondary manager gets a chance to fill the request. The next primary load is started here
  // too, because the one in OnInterstitialHidden follows an advert that was closed, not one that
  // failed to display.
  if (GameConstants::canShowAdmobeAds) AdmobAdsManager::Instance()->ShowInterstitialAd();
  LoadInterstitial();
}

void MaxAdsManager::OnInterstitialClicked(const PrimaryAdInfo& info) {
  analytics::SendAdEvent(AdAction::Clicked, AdType::Interstitial, Sdk(), info.unit);
}

void MaxAdsManager::OnInterstitialHidden(const PrimaryAdInfo&) {
  analytics::SendDesignEvent("AdWatched: AdWatched: Interstitial");
  LoadInterstitial();
  // The displayed handler turned the flag off. For an advert closed at 10 s it comes back at 13 s,
  // so the resume caused by the closing does not bring up an app-open advert at once.
  Invoke(&MaxAdsManager::CanShowAppOpenAd, 3.0f);
}

void MaxAdsManager::OnBannerClicked(const PrimaryAdInfo& info) {
  analytics::SendAdEvent(AdAction::Clicked, AdType::Banner, Sdk(), info.unit);
}

void MaxAdsManager::OnBannerLoadFailed(const std::string& unit, const PrimaryAdError& error) {
  engine::Debug::Log("Banner " + unit + " failed to load : " + error.message);
  analytics::SendAdEvent(AdAction::FailedShow, AdType::Banner, Sdk(), unit);
}

void MaxAdsManager::OnRewardedLoaded(const PrimaryAdInfo&) {
  retryAttempt = 0;
}

void MaxAdsManager::OnRewardedLoadFailed(const std::string& unit, const PrimaryAdError& error) {
  ++retryAttempt;
  float delay = RetryDelay(retryAttempt);
  engine::Debug::Log("Rewarded advert " + unit + " failed to load; retrying in " +
                     std::to_string(static_cast<int>(delay)) + " s : " + error.message);
  // If one failure is reported twice, the counter still goes up twice: the first report plans a
  // retry in 2 s, the second cancels it and plans one in 4 s. Without the cancel both would run
  // and ask for two loads.
  CancelInvoke(&MaxAdsManager::LoadRewardedAd);
  Invoke(&MaxAdsManager::LoadRewardedAd, delay);
}

void MaxAdsManager::OnRewardedDisplayed(const PrimaryAdInfo& info) {
  GameConstants::canShowAppOpenAd = false;
  analytics::SendAdEvent(AdAction::Show, AdType::RewardedVideo, Sdk(), info.unit);
  analytics::SendBookkeeping(Texts().primaryBookkeepingEvent, "Rewarded_Ad_Id", info.unit);
}

void MaxAdsManager::OnRewardedDisplayFailed(const PrimaryAdError& error,
                                            const PrimaryAdInfo& info) {
  engine::Debug::Log("Rewarded advert " + info.unit + " failed to display : " + error.message);
  analytics::SendAdEvent(AdAction::FailedShow, AdType::RewardedVideo, Sdk(), info.unit);
  // Only the request whose advert failed is handed over, and only once.
  bool ours = rewardPending_ && (info.adId == rewardAdId_ || rewardAdId_ == 0);
  if (ours) {
    // The request is closed before the hand-over, so a second failure notice for this advert finds
    // nothing pending. The explicit null is needed because a moved-from std::function has an
    // unspecified value. If the secondary manager has no advert ready, the callback is destroyed
    // without running.
    std::function<void()> callback = std::move(OnRewardRecieved);
    OnRewardRecieved = nullptr;
    rewardPending_ = false;
    rewardAdId_ = 0;
    if (GameConstants::canShowAdmobeAds && GameConstants::isAdmobRewardedAdReady)
      AdmobAdsManager::Instance()->ShowRewardedAd(std::move(callback));
  }
  LoadRewardedAd();
}

void MaxAdsManager::OnRewardReceived(const platform::PrimaryReward& reward,
                                     const PrimaryAdInfo& info) {
  // The flag stops a second payment for the same advert, and the id stops one advert from paying
  // for another. If a request showing advert 7 was followed by one showing advert 8, a late reward
  // for 7 does not match and the callback waiting for 8 stays stored.
  if (!rewardPending_ || info.adId != rewardAdId_) {
    engine::Debug::LogWarning("A reward notification for an advert with no reward waiting (" +
                              info.unit + ") was ignored.");
    return;
  }
  // Paid once: whatever the SDK sends later, this request is settled.
  rewardPending_ = false;
  // Moved into a local because the callback may itself call ShowRewardedAd, which overwrites the
  // member while the function is still running. Nothing after the call touches the request state,
  // so a request made inside it stays intact.
  std::function<void()> callback = std::move(OnRewardRecieved);
  OnRewardRecieved = nullptr;
  // Exceptions stop here rather than travel into the code that sent the notification. A missing
  // callback is thrown on purpose, so that it ends in the same error log.
  try {
    analytics::SendAdEvent(AdAction::RewardReceived, AdType::RewardedVideo, Sdk(), info.unit);
    engine::Debug::Log("Recieved");
    if (!callback) throw std::runtime_error("The reward callback is missing.");
    callback();
    engine::Debug::Log("Rewarded user: " + std::to_string(reward.amount) + " " + reward.label);
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string(e.what()) + " (in the reward steps of a rewarded advert)");
  } catch (...) {
    engine::Debug::LogError("Unknown exception (in the reward steps of a rewarded advert)");
  }
}

// rewardPending_ is left alone, so a reward that arrives after the close is still paid by
// OnRewardReceived, provided no new request came in between.
void MaxAdsManager::OnRewardedHidden(const PrimaryAdInfo&) {
  analytics::SendDesignEvent("MyAdEvent: AdWatched: Rewarded");
  LoadRewardedAd();
  Invoke(&MaxAdsManager::CanShowAppOpenAd, 3.0f);
}

void MaxAdsManager::OnAppOpenHidden(const PrimaryAdInfo&) {
  LoadAppOpenAd();
  // Closing it returns to the game, which reads as a resume and asks again: the next one may
  // have loaded already, and would show at once. Allowed again 3 s on, as after the others.
  Invoke(&MaxAdsManager::CanShowAppOpenAd, 3.0f);
}

// ---------------------------------------------------------------- revenue

void MaxAdsManager::OnRevenuePaid(const PrimaryAdInfo& info) {
  // A revenue that is not a real amount would corrupt the reports: it is dropped.
  if (!std::isfinite(info.revenue) || info.revenue < 0) {
    // NaN, infinities and negative amounts end here; zero counts as a real amount and goes on to
    // the reports.
    engine::Debug::LogWarning("An impression of " + info.unit +
                              " came with an unusable revenue; it is not reported.");
    return;
  }
  // The two reports are independent: FirebaseMaxRevenue may return early, and the attribution
  // record is still sent.
  FirebaseMaxRevenue(info);
  TrackAdjustEvent(info);
}

void MaxAdsManager::FirebaseMaxRevenue(const PrimaryAdInfo& adInfo) {
  const AdsReportingTexts& texts = Texts();
  // This is a substring match, so a text of Net matches a network called Net Bidding. The empty
  // test comes first because searching for an empty string succeeds at position 0, which would
  // make each network count as the secondary one.
  bool servedBySecondary =
      !texts.secondaryNetworkInPrimary.empty() &&
      adInfo.network.find(texts.secondaryNetworkInPrimary) != std::string::npos;
  if (servedBySecondary && !GameConstants::Instance().MaxAdmobImpression) return;
  if (!analytics::AppAnalyticsReady()) return;
  analytics::SendRevenueEvents(
      {texts.primaryPlatform, adInfo.network, adInfo.unit, adInfo.format, adInfo.revenue, "USD"});
}

void MaxAdsManager::TrackAdjustEvent(const PrimaryAdInfo& adInfo) {
  platform::AdRevenueRecord record(Texts().primaryAttributionSource);
  record.SetRevenue(adInfo.revenue, "USD");
  record.SetNetwork(adInfo.network);
  // Format and unit are joined into one name: format BANNER with unit u1 is recorded as BANNER_u1.
  record.SetUnit(adInfo.format + "_" + adInfo.unit);
  record.SetPlacement(adInfo.placement);
  platform::Attribution::Get().RecordAdRevenue(record);
}

}  // namespace game
