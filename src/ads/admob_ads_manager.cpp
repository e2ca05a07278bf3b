/*
 * Keeps one rewarded, one interstitial and one app open advert, plus a banner view, loaded from
 * the secondary ad SDK. The full-screen adverts share one path: Load empties the slot and sends a
 * numbered request, OnLoadAnswer stores the advert and registers its handlers, and closing or
 * failing to open starts the next load. A failed load moves to the next of three units and retries
 * after a delay. The banner follows its own path, where a retry rebuilds the view. SDK callbacks
 * can arrive after the manager is gone, so those that need it look it up first.
 */
#include "ads/admob_ads_manager.h"

#include <algorithm>
#include <memory>

#include "ads/ad_revenue.h"
#include "ads/ads_config.h"
#include "ads/max_ads_manager.h"
#include "analytics/ad_analytics.h"
#include "engine/float_text.h"
#include "state/game_constants.h"

namespace game {

using platform::AdAction;
using platform::AdType;
using platform::SecondaryAdError;
using platform::SecondaryAdFormat;
using platform::SecondaryAds;
using platform::SecondaryPaidValue;

namespace {

// Looked up on each call, so a handler that fires long after its registration uses the settings
// current at that moment.
const AdsReportingTexts& Texts() {
  return AdsConfig::Current().reporting;
}
const std::string& Sdk() {
  return Texts().secondaryAdEventSdk;
}

// The result has three entries whatever the length of the setting, so an index from 0 to 2 is
// valid. Two units leave the third entry an empty string; a fourth unit is dropped.
std::array<std::string, 3> UnitList(const std::vector<std::string>& units) {
  std::array<std::string, 3> out;
  for (size_t i = 0; i < out.size() && i < units.size(); ++i) out[i] = units[i];
  return out;
}

// An SDK answer may carry neither advert nor error; the log line then ends after its colon.
std::string ErrorText(const std::optional<SecondaryAdError>& error) {
  return error ? error->ToString() : std::string();
}

std::string ResponseText(const std::optional<platform::SecondaryServingInfo>& info) {
  return info ? info->ToString() : std::string();
}

// Any slot other than 0 and 1 reads as app open, matching the default branches of Load and
// OnLoadAnswer.
const char* SlotName(int slot) {
  return slot == 0 ? "rewarded" : slot == 1 ? "interstitial" : "app open";
}

// A reward amount as the log shows it: whole amounts without a fraction.
std::string AmountText(double amount) {
  return engine::ShortestText(amount);
}

// Handlers registered on an advert or a view: they do nothing once the manager is gone.
template <class F>
auto IfAlive(engine::Ref<AdmobAdsManager> self, F f) {
  // The manager is looked up when the event fires, not when the handler is registered. The handler
  // body receives it as its first argument, followed by the event's own arguments.
  return [self, f](auto&&... args) {
    if (AdmobAdsManager* live = self.get()) f(*live, args...);
  };
}

}  // namespace

// The unit lists are copied once, here. Settings that change later alter the report texts, which
// Texts() reads afresh, but not the units this manager asks for.
AdmobAdsManager::AdmobAdsManager() {
  const AdsConfig& config = AdsConfig::Current();
  rewardedUnits = UnitList(config.secondaryRewardedUnits);
  interstitialUnits = UnitList(config.secondaryInterstitialUnits);
  bannerUnits = UnitList(config.secondaryBannerUnits);
  appOpenUnits = UnitList(config.secondaryAppOpenUnits);
}

// Starts only the rewarded and interstitial loads; the app open advert and the banner wait for
// their own calls.
void AdmobAdsManager::InitializeAdmobAds() {
  GameConstants::AdsCounter = 1;
  LoadRewardedAd();
  LoadInterstitialAd();
}

// ---------------------------------------------------------------- loading

void AdmobAdsManager::LoadRewardedAd() {
  Load(kRewarded);
}
void AdmobAdsManager::LoadInterstitialAd() {
  Load(kInterstitial);
}
void AdmobAdsManager::LoadAppOpenAd() {
  Load(kAppOpen);
}

// Does nothing on an empty slot, so Load can call it before every rewarded request.
void AdmobAdsManager::DestroyAd() {
  if (!rewardedAd) return;
  engine::Debug::Log("Destroying rewarded ad.");
  rewardedAd->Destroy();
  rewardedAd.reset();
}

// Empties the slot before asking for a new advert, so a slot holds at most one. Until the answer
// arrives the slot stays empty, and a show in that time reports that the advert is not ready.
void AdmobAdsManager::Load(Slot slot) {
  std::string unit;
  SecondaryAdFormat format;
  switch (slot) {
    case kRewarded:
      unit = rewardedUnits[static_cast<size_t>(RewardedAdIndex)];
      DestroyAd();
      engine::Debug::Log("Loading the rewarded ad.");
      format = SecondaryAdFormat::Rewarded;
      break;
    case kInterstitial:
      unit = interstitialUnits[static_cast<size_t>(InterstitialAdIndex)];
      if (interstitial) {
        interstitial->Destroy();
        interstitial.reset();
      }
      engine::Debug::Log("Loading the interstitial ad.");
      format = SecondaryAdFormat::Interstitial;
      break;
    // Takes the app open slot. Being the default, it also ensures that format has a value on every
    // path to the request below.
    default:
      unit = appOpenUnits[static_cast<size_t>(AppOpenIndex)];
      if (appOpenAd) {
        appOpenAd->Destroy();
        appOpenAd.reset();
      }
      engine::Debug::Log("Loading the app open ad.");
      format = SecondaryAdFormat::AppOpen;
      break;
  }
  // One counter numbers the requests of all slots, so no two share a number. If rewarded requests
  // 4 and 5 are both under way, latestRequest_ holds 5 and the answer to 4 is turned away. Both
  // fields are set before the SDK is called, so an answer delivered inside that call is matched
  // correctly too.
  uint64_t request = ++requests_;
  latestRequest_[slot] = request;
  answered_[slot] = false;
  engine::Ref<AdmobAdsManager> self(this);
  // The callback carries its own copy of the unit, so the answer is credited to the unit that was
  // asked for, even if the index has moved since.
  SecondaryAds::Get().Load(
      format, unit, platform::SecondaryRequest{},
      [self, slot, request, unit](std::shared_ptr<platform::SecondaryFullScreenAd> ad,
                                  std::optional<SecondaryAdError> error) {
        if (AdmobAdsManager* live = self.get()) {
          live->OnLoadAnswer(slot, request, unit, std::move(ad), std::move(error));
        } else if (ad) {
          // With the manager gone nobody would take the advert over, so it is destroyed here.
          ad->Destroy();
        }
      });
}

void AdmobAdsManager::OnLoadAnswer(Slot slot, uint64_t request, const std::string& unit,
                                   std::shared_ptr<platform::SecondaryFullScreenAd> ad,
                                   std::optional<SecondaryAdError> error) {
  // The number rejects answers to superseded requests; the answered flag rejects a second answer
  // to the current one. Without these checks a late advert could replace the one in the slot, or a
  // late failure could schedule a needless retry.
  if (request != latestRequest_[slot] || answered_[slot]) {
    engine::Debug::LogWarning(std::string("A stale or repeated ") + SlotName(slot) +
                              " load answer was ignored.");
    if (ad) ad->Destroy();
    return;
  }
  answered_[slot] = true;
  // Success needs an advert and no error. An advert that comes with an error counts as a failure
  // and is destroyed in the failure branch.
  const bool ok = ad && !error;
  switch (slot) {
    case kRewarded:
      if (ok) {
        // The serving info is read before the move below, which leaves ad empty.
        engine::Debug::Log("Rewarded ad loaded with response : " + ResponseText(ad->servingInfo()));
        rewardedAd = std::move(ad);
        loadedRewardedId = unit;
        GameConstants::isAdmobRewardedAdReady = true;
        RegisterRewardedHandlers(*rewardedAd);
      } else {
        engine::Debug::LogError("Rewarded ad failed to load an ad with error : " +
                                ErrorText(error));
        if (ad) ad->Destroy();
        GameConstants::isAdmobRewardedAdReady = false;
        // Steps through the units in a circle: 0, 1, 2, then 0 again. The retry reads the new
        // index when it runs.
        RewardedAdIndex = (RewardedAdIndex + 1) % 3;
        ++retryRewardedAttempt;
        // Drops a retry that is still waiting, so the timers do not pile up when loads fail in
        // quick succession.
        CancelInvoke(&AdmobAdsManager::LoadRewardedAd);
        Invoke(&AdmobAdsManager::LoadRewardedAd, MaxAdsManager::RetryDelay(retryRewardedAttempt));
      }
      break;
    case kInterstitial:
      if (ok) {
        engine::Debug::Log("Interstitial ad loaded with response : " +
                           ResponseText(ad->servingInfo()));
        interstitial = std::move(ad);
        loadedInterstitialId = unit;
        // A success returns to the first unit and clears the retry count. If unit 2 filled this
        // request, the next load starts at unit 0 again.
        InterstitialAdIndex = 0;
        retryInterstitialAttempt = 0;
        RegisterInterstitialHandlers(*interstitial);
      } else {
        engine::Debug::LogError("interstitial ad failed to load an ad with error : " +
                                ErrorText(error));
        if (ad) ad->Destroy();
        InterstitialAdIndex = (InterstitialAdIndex + 1) % 3;
        // Raised before the delay is worked out, so the first failure after a success asks for
        // RetryDelay(1), the second for RetryDelay(2).
        ++retryInterstitialAttempt;
        CancelInvoke(&AdmobAdsManager::LoadInterstitialAd);
        Invoke(&AdmobAdsManager::LoadInterstitialAd,
               MaxAdsManager::RetryDelay(retryInterstitialAttempt));
      }
      break;
    default:
      if (ok) {
        engine::Debug::Log("App open ad loaded with response : " + ResponseText(ad->servingInfo()));
        // The advert is stored before its handlers are registered, because they read the slot and
        // the loaded id through the manager rather than from the advert.
        appOpenAd = std::move(ad);
        loadedAppOpenId = unit;
        AppOpenIndex = 0;
        retryAppOpenAttempt = 0;
        RegisterAppOpenHandlers(*appOpenAd);
      } else {
        engine::Debug::LogError("app open ad failed to load an ad with error : " +
                                ErrorText(error));
        if (ad) ad->Destroy();
        AppOpenIndex = (AppOpenIndex + 1) % 3;
        ++retryAppOpenAttempt;
        CancelInvoke(&AdmobAdsManager::LoadAppOpenAd);
        Invoke(&AdmobAdsManager::LoadAppOpenAd, MaxAdsManager::RetryDelay(retryAppOpenAttempt));
      }
      break;
  }
}

// ---------------------------------------------------------------- showing

void AdmobAdsManager::ShowRewardedAd(std::function<void()> m_RewardRecieved) {
  // The callback is dropped uncalled when there is nothing to show, so the caller gets no reward
  // and no notice beyond the log.
  if (!rewardedAd || !rewardedAd->CanShow()) {
    engine::Debug::LogError("Rewarded ad is not ready yet.");
    return;
  }
  // canShowAppOpenAd goes off when the advert opens (its handler), not for a show that may fail.
  // This advert pays this callback, once, however often the SDK reports the reward.
  auto callback = std::make_shared<std::function<void()>>(std::move(m_RewardRecieved));
  engine::Ref<AdmobAdsManager> self(this);
  rewardedAd->Show([self, callback](const platform::SecondaryReward& reward) {
    // The shared function is emptied by the first reward, so a second one stops here. An empty
    // function passed in by the caller ends here as well, which keeps pay from being called empty.
    if (!*callback) {
      engine::Debug::LogWarning("A repeated reward of a rewarded ad was ignored.");
      return;
    }
    // Taken out and cleared before it is called, so a reward reported again while pay is running
    // already finds it empty. The explicit clearing matters because a moved-from std::function is
    // not guaranteed to be empty.
    std::function<void()> pay = std::move(*callback);
    *callback = nullptr;
    // Only the manager's own state depends on it being alive; the player is still paid if it has
    // gone in the meantime.
    if (AdmobAdsManager* live = self.get()) {
      live->OnRewardRecieved = pay;
      GameConstants::canShowAppOpenAd = false;
    }
    engine::Debug::Log("Rewarded ad rewarded the user. Type: " + reward.type +
                       ", amount: " + AmountText(reward.amount) + ".");
    analytics::SendAdEvent(AdAction::RewardReceived, AdType::RewardedVideo, Sdk(), "Rewarded");
    pay();
  });
}

void AdmobAdsManager::ShowInterstitialAd() {
  // An empty slot and an advert that can no longer be shown are treated alike: the failure is
  // reported and no load is started here. Refilling is left to the retry timer and the advert's
  // handlers.
  if (interstitial && interstitial->CanShow()) {
    engine::Debug::Log("Showing interstitial ad.");
    interstitial->Show();
    return;
  }
  analytics::SendAdEvent(AdAction::FailedShow, AdType::Interstitial, Sdk(), "Inter");
  engine::Debug::LogError("Interstitial ad is not ready yet.");
}

void AdmobAdsManager::ShowAppOpenAd() {
  if (appOpenAd && appOpenAd->CanShow()) {
    engine::Debug::Log("Showing app open ad.");
    appOpenAd->Show();
    return;
  }
  // App open adverts are reported under the OfferWall type, here and in the opened handler; the
  // two must stay the same for shows and failures to land together.
  analytics::SendAdEvent(AdAction::FailedShow, AdType::OfferWall, Sdk(), "AppOpen");
  engine::Debug::LogError("App open ad is not ready yet.");
}

void AdmobAdsManager::StartShowingAppOpen() {
  // Permission for app open adverts comes after a delay, through the same method that the closed
  // handlers of rewarded and interstitial adverts schedule.
  Invoke(&AdmobAdsManager::CanShowAppOpenAd, 3.0f);
}

void AdmobAdsManager::CanShowAppOpenAd() {
  GameConstants::canShowAppOpenAd = true;
}

// ---------------------------------------------------------------- handlers

void AdmobAdsManager::RegisterRewardedHandlers(platform::SecondaryFullScreenAd& ad) {
  engine::Ref<AdmobAdsManager> self(this);
  auto& e = ad.events();
  // The loaded id survives the emptying of the slot, so a payment reported during a reload still
  // names the unit that was last loaded. The serving info does not survive it and is then passed
  // as absent.
  e.paid.Subscribe(IfAlive(self, [](AdmobAdsManager& m, const SecondaryPaidValue& value) {
    ads::ReportSecondaryRevenue("Rewarded ad", Texts().secondaryRewardedFormat, m.loadedRewardedId,
                                value, m.rewardedAd ? m.rewardedAd->servingInfo() : std::nullopt);
  }));
  // Handlers that only write to the log touch no manager state and need no IfAlive.
  e.impressionRecorded.Subscribe([] { engine::Debug::Log("Rewarded ad recorded an impression."); });
  e.clicked.Subscribe([] { engine::Debug::Log("Rewarded ad was clicked."); });
  e.opened.Subscribe(IfAlive(self, [](AdmobAdsManager& m) {
    engine::Debug::Log("Rewarded ad full screen content opened.");
    // Keeps the flag off while this advert covers the screen; the closed handler schedules its
    // return.
    GameConstants::canShowAppOpenAd = false;
    analytics::SendBookkeeping(Texts().secondaryBookkeepingEvent, "Rewarded_Ad_Id",
                               m.loadedRewardedId);
  }));
  e.closed.Subscribe(IfAlive(self, [](AdmobAdsManager& m) {
    engine::Debug::Log("Rewarded ad full screen content closed.");
    analytics::SendDesignEvent("MyAdEvent: AdWatched: Rewarded");
    // A rewarded show is counted on closing, whereas the interstitial and app open handlers count
    // theirs on opening.
    analytics::SendAdEvent(AdAction::Show, AdType::RewardedVideo, Sdk(), "Rewarded");
    m.Invoke(&AdmobAdsManager::CanShowAppOpenAd, 3.0f);
    // Destroys the advert just watched and requests its successor, since each show uses up the one
    // in the slot.
    m.LoadRewardedAd();
  }));
  e.failedToOpen.Subscribe(IfAlive(self, [](AdmobAdsManager& m, const SecondaryAdError& error) {
    engine::Debug::LogError("Rewarded ad failed to open full screen content with error : " +
                            error.ToString());
    analytics::SendAdEvent(AdAction::FailedShow, AdType::RewardedVideo, Sdk(), "Rewarded");
    engine::Debug::Log("HandleRewardedAdFailedToShow event received with message: " +
                       error.ToString());
    // Reloads at once from the same unit: only a failed load moves the index or waits for a delay.
    m.LoadRewardedAd();
  }));
}

void AdmobAdsManager::RegisterInterstitialHandlers(platform::SecondaryFullScreenAd& ad) {
  engine::Ref<AdmobAdsManager> self(this);
  auto& e = ad.events();
  e.paid.Subscribe(IfAlive(self, [](AdmobAdsManager& m, const SecondaryPaidValue& value) {
    ads::ReportSecondaryRevenue("Interstitial ad", Texts().secondaryInterstitialFormat,
                                m.loadedInterstitialId, value,
                                m.interstitial ? m.interstitial->servingInfo() : std::nullopt);
  }));
  e.impressionRecorded.Subscribe(
      [] { engine::Debug::Log("Interstitial ad recorded an impression."); });
  e.clicked.Subscribe([] { engine::Debug::Log("Interstitial ad was clicked."); });
  e.opened.Subscribe(IfAlive(self, [](AdmobAdsManager& m) {
    engine::Debug::Log("Interstitial ad full screen content opened.");
    GameConstants::canShowAppOpenAd = false;
    // Counted on opening, so the show is reported even if the closed event never comes.
    analytics::SendAdEvent(AdAction::Show, AdType::Interstitial, Sdk(), "Inter");
    analytics::SendBookkeeping(Texts().secondaryBookkeepingEvent, "Interstitial_Ad_Id",
                               m.loadedInterstitialId);
  }));
  e.closed.Subscribe(IfAlive(self, [](AdmobAdsManager& m) {
    engine::Debug::Log("Interstitial ad full screen content closed.");
    analytics::SendDesignEvent("MyAdEvent: AdWatched: Interstitial");
    // The flag returns only after a delay, so an app open advert does not follow directly on the
    // interstitial.
    m.Invoke(&AdmobAdsManager::CanShowAppOpenAd, 3.0f);
    m.LoadInterstitialAd();
  }));
  e.failedToOpen.Subscribe(IfAlive(self, [](AdmobAdsManager& m, const SecondaryAdError& error) {
    engine::Debug::LogError("Interstitial ad failed to open full screen content with error : " +
                            error.ToString());
    m.LoadInterstitialAd();
  }));
}

void AdmobAdsManager::RegisterAppOpenHandlers(platform::SecondaryFullScreenAd& ad) {
  engine::Ref<AdmobAdsManager> self(this);
  auto& e = ad.events();
  e.paid.Subscribe(IfAlive(self, [](AdmobAdsManager& m, const SecondaryPaidValue& value) {
    ads::ReportSecondaryRevenue("AppOpen ad", Texts().secondaryAppOpenFormat, m.loadedAppOpenId,
                                value, m.appOpenAd ? m.appOpenAd->servingInfo() : std::nullopt);
  }));
  e.impressionRecorded.Subscribe([] { engine::Debug::Log("App open ad recorded an impression."); });
  e.clicked.Subscribe([] { engine::Debug::Log("App open ad was clicked."); });
  // Unlike the other two formats, this one leaves canShowAppOpenAd alone, both on opening and on
  // closing.
  e.opened.Subscribe(IfAlive(self, [](AdmobAdsManager& m) {
    engine::Debug::Log("App open ad full screen content opened.");
    analytics::SendAdEvent(AdAction::Show, AdType::OfferWall, Sdk(), "AppOpen");
    analytics::SendBookkeeping(Texts().secondaryBookkeepingEvent, "AppOpen_Ad_Id",
                               m.loadedAppOpenId);
  }));
  e.closed.Subscribe(IfAlive(self, [](AdmobAdsManager& m) {
    engine::Debug::Log("App open ad full screen content closed.");
    analytics::SendDesignEvent("MyAdEvent: AdWatched: AppOpen");
    m.LoadAppOpenAd();
  }));
  e.failedToOpen.Subscribe(IfAlive(self, [](AdmobAdsManager& m, const SecondaryAdError& error) {
    engine::Debug::LogError("App open ad failed to open full screen content with error : " +
                            error.ToString());
    m.LoadAppOpenAd();
  }));
}

// ---------------------------------------------------------------- banner

void AdmobAdsManager::CreateBannerView() {
  engine::Debug::Log("Creating banner view");
  // The old view goes first, so there is never more than one banner held.
  DestroyBannerView();
  const std::string& unit = bannerUnits[static_cast<size_t>(bannerAdIndex)];
  _bannerView = SecondaryAds::Get().CreateBanner(unit, platform::SecondaryBannerSize::Standard,
                                                 platform::SecondaryBannerPosition::Bottom);
  loadedBannerId = unit;
  // Handlers are attached before anyone calls Load on the view, so its first loaded or failed
  // event is not missed. The SDK may return no view, in which case there is nothing to attach to.
  if (_bannerView) RegisterBannerHandlers(*_bannerView);
}

void AdmobAdsManager::LoadBannerAd() {
  if (!_bannerView) CreateBannerView();
  engine::Debug::Log("Loading banner ad.");
  // Tested again because CreateBannerView can leave the view empty.
  if (_bannerView) _bannerView->Load(platform::SecondaryRequest{});
}

void AdmobAdsManager::ShowBanner() {
  // Without a view this starts a load instead of showing; Show is called only on a view that
  // already exists.
  if (!_bannerView) {
    LoadBannerAd();
    return;
  }
  engine::Debug::Log("Showing banner view.");
  _bannerView->Show();
}

void AdmobAdsManager::HideBannerAd() {
  if (!_bannerView) return;
  engine::Debug::Log("Hiding banner view.");
  _bannerView->Hide();
  // Hiding also discards the view and starts loading a new one, so a later ShowBanner works on a
  // different view from the one hidden.
  DestroyBannerView();
  LoadBannerAd();
}

void AdmobAdsManager::DestroyBannerView() {
  if (!_bannerView) return;
  engine::Debug::Log("Destroying banner view.");
  _bannerView->Destroy();
  _bannerView.reset();
}

// A view is tied to the unit it was created with, so moving to the next unit takes a new view, not
// just another Load. LoadBannerAd then finds that view and does not create a second.
void AdmobAdsManager::RetryBanner() {
  CreateBannerView();
  LoadBannerAd();
}

void AdmobAdsManager::RegisterBannerHandlers(platform::SecondaryBanner& view) {
  engine::Ref<AdmobAdsManager> self(this);
  auto& e = view.events();
  e.loaded.Subscribe(IfAlive(self, [](AdmobAdsManager& m) {
    engine::Debug::Log("Banner view loaded an ad with response : " +
                       ResponseText(m._bannerView ? m._bannerView->servingInfo() : std::nullopt));
    // As with interstitials, a success goes back to the first unit and restarts the count of
    // attempts.
    m.bannerAdIndex = 0;
    m.retryBannerAttempt = 0;
    analytics::SendBookkeeping(Texts().secondaryBookkeepingEvent, "Banner_Ad_id", m.loadedBannerId);
  }));
  e.loadFailed.Subscribe(IfAlive(self, [](AdmobAdsManager& m, const SecondaryAdError& error) {
    engine::Debug::LogError("Banner view failed to load an ad with error : " + error.ToString());
    // After unit 2 comes unit 0. The new index takes effect when RetryBanner builds the next view;
    // until then the failed view stays in place.
    m.bannerAdIndex = (m.bannerAdIndex + 1) % 3;
    ++m.retryBannerAttempt;
    // Leaves at most one rebuild waiting, even if this view reports several failures before the
    // timer runs.
    m.CancelInvoke(&AdmobAdsManager::RetryBanner);
    m.Invoke(&AdmobAdsManager::RetryBanner, MaxAdsManager::RetryDelay(m.retryBannerAttempt));
    analytics::SendAdEvent(AdAction::FailedShow, AdType::Banner, Sdk(), "Banner");
  }));
  e.paid.Subscribe(IfAlive(self, [](AdmobAdsManager& m, const SecondaryPaidValue& value) {
    ads::ReportSecondaryRevenue("Banner view", Texts().secondaryBannerFormat, m.loadedBannerId,
                                value, m._bannerView ? m._bannerView->servingInfo() : std::nullopt);
  }));
  e.impressionRecorded.Subscribe([] { engine::Debug::Log("Banner view recorded an impression."); });
  e.clicked.Subscribe([] { engine::Debug::Log("Banner view was clicked."); });
  e.opened.Subscribe([] { engine::Debug::Log("Banner view full screen content opened."); });
  e.closed.Subscribe([] { engine::Debug::Log("Banner view full screen content closed."); });
}

}  // namespace game
