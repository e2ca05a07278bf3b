// The primary ad SDK: a mediation SDK that serves interstitial, rewarded, banner and app-open
// adverts for ad units, and tells the game what happened through notifications.
//
// What callers may rely on:
//  - Main thread only. Every notification is raised on the main thread, never inside the call
//    that caused it (a load or show answers at a later frame).
//  - Start: SetSdkKey and SetUserId, then InitializeSdk(). `sdkInitialized` is raised once when
//    the SDK has started; a second InitializeSdk while starting or started changes nothing.
//    Loads and shows before the start answer with a failure.
//  - One advert per unit and format is held. Is...Ready(unit) is true while a loaded advert of
//    that unit can be shown; showing it uses it up.
//  - Every loaded advert has an id (`AdInfo::adId`), unique within the launch and carried by
//    every notification about that advert. Show...(unit) returns the id of the advert it puts on
//    screen, or 0 when it shows nothing (no advert ready: a display failure follows then).
//  - A full-screen advert on screen raises displayed, then (rewarded, if watched to the end)
//    reward received, then hidden; or display failed instead of all of these.
//  - Revenue-paid notifications describe one paid impression; the SDK also publishes each one on
//    platform::AdImpressionFeed (platform/game_analytics.h).
//  - Subscriptions add up (a handler subscribed twice runs twice); they live for the launch.
//  - The key is a secret of the game: the SDK never writes it to a log.
//  - Install/Get/ResetForLaunch: see platform/sdk_slot.h. With nothing installed, Get() returns
//    an implementation that logs once that the SDK is missing, never starts and has nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/application.h"
#include "engine/engine.h"
#include "engine/mathf.h"
#include "platform/sdk_slot.h"

namespace platform {

// What a notification says about the advert it concerns.
struct PrimaryAdInfo {
  uint64_t adId = 0;
  std::string adUnitIdentifier;
  std::string format;       // "INTER", "REWARDED", "BANNER" or "APPOPEN"
  std::string networkName;  // the mediated network that served it; may be empty
  std::string placement;    // may be empty
  double revenue = 0;       // USD, of the impression (revenue-paid notifications)
};

struct PrimaryAdError {
  int code = 0;
  std::string message;
};

struct PrimaryReward {
  std::string label;
  int amount = 0;
};

enum class PrimaryBannerPosition { TopCenter, BottomCenter };

// The notifications, by format. Handlers get the unit id in the info.
struct PrimaryAdEvents {
  engine::Event<> sdkInitialized;

  struct FullScreen {
    engine::Event<const PrimaryAdInfo&> loaded;
    engine::Event<const std::string& /*unit*/, const PrimaryAdError&> loadFailed;
    engine::Event<const PrimaryAdInfo&> displayed;
    engine::Event<const PrimaryAdError&, const PrimaryAdInfo&> displayFailed;
    engine::Event<const PrimaryAdInfo&> clicked;
    engine::Event<const PrimaryAdInfo&> hidden;
    engine::Event<const PrimaryAdInfo&> revenuePaid;
  };
  FullScreen interstitial;
  struct Rewarded : FullScreen {
    engine::Event<const PrimaryReward&, const PrimaryAdInfo&> rewardReceived;
  } rewarded;
  FullScreen appOpen;

  struct Banner {
    engine::Event<const PrimaryAdInfo&> loaded;
    engine::Event<const std::string& /*unit*/, const PrimaryAdError&> loadFailed;
    engine::Event<const PrimaryAdInfo&> clicked;
    engine::Event<const PrimaryAdInfo&> revenuePaid;
  } banner;
};

class PrimaryAds {
 public:
  virtual ~PrimaryAds() = default;

  virtual void SetSdkKey(const std::string& key) = 0;
  virtual void SetUserId(const std::string& userId) = 0;
  // Privacy choices, passed on to the mediated networks; both unset until called.
  virtual void SetHasUserConsent(bool consent) = 0;
  virtual void SetDoNotSell(bool doNotSell) = 0;
  virtual void InitializeSdk() = 0;
  virtual bool IsInitialized() const = 0;

  virtual void LoadInterstitial(const std::string& unit) = 0;
  virtual bool IsInterstitialReady(const std::string& unit) const = 0;
  virtual uint64_t ShowInterstitial(const std::string& unit) = 0;

  virtual void LoadRewardedAd(const std::string& unit) = 0;
  virtual bool IsRewardedAdReady(const std::string& unit) const = 0;
  virtual uint64_t ShowRewardedAd(const std::string& unit) = 0;

  virtual void LoadAppOpenAd(const std::string& unit) = 0;
  virtual bool IsAppOpenAdReady(const std::string& unit) const = 0;
  virtual uint64_t ShowAppOpenAd(const std::string& unit) = 0;

  // The banner of a unit: created hidden, loading at once and refreshing by itself.
  virtual void CreateBanner(const std::string& unit, PrimaryBannerPosition position) = 0;
  virtual void SetBannerBackgroundColor(const std::string& unit, engine::Color color) = 0;
  virtual void ShowBanner(const std::string& unit) = 0;
  virtual void HideBanner(const std::string& unit) = 0;
  virtual void DestroyBanner(const std::string& unit) = 0;

  PrimaryAdEvents& events() { return events_; }

  static void Install(std::unique_ptr<PrimaryAds> implementation) {
    detail::SdkSlot<PrimaryAds>::Install(std::move(implementation));
  }
  static PrimaryAds& Get();
  static bool IsInstalled() { return detail::SdkSlot<PrimaryAds>::Installed() != nullptr; }
  static void ResetForLaunch() { detail::SdkSlot<PrimaryAds>::Reset(); }

 private:
  PrimaryAdEvents events_;
};

namespace detail {
class MissingPrimaryAds final : public PrimaryAds {
 public:
  void SetSdkKey(const std::string&) override { Warn(); }
  void SetUserId(const std::string&) override { Warn(); }
  void SetHasUserConsent(bool) override { Warn(); }
  void SetDoNotSell(bool) override { Warn(); }
  void InitializeSdk() override { Warn(); }
  bool IsInitialized() const override { return false; }
  void LoadInterstitial(const std::string&) override { Warn(); }
  bool IsInterstitialReady(const std::string&) const override { return false; }
  uint64_t ShowInterstitial(const std::string&) override { return Warn(), 0; }
  void LoadRewardedAd(const std::string&) override { Warn(); }
  bool IsRewardedAdReady(const std::string&) const override { return false; }
  uint64_t ShowRewardedAd(const std::string&) override { return Warn(), 0; }
  void LoadAppOpenAd(const std::string&) override { Warn(); }
  bool IsAppOpenAdReady(const std::string&) const override { return false; }
  uint64_t ShowAppOpenAd(const std::string&) override { return Warn(), 0; }
  void CreateBanner(const std::string&, PrimaryBannerPosition) override { Warn(); }
  void SetBannerBackgroundColor(const std::string&, engine::Color) override { Warn(); }
  void ShowBanner(const std::string&) override { Warn(); }
  void HideBanner(const std::string&) override { Warn(); }
  void DestroyBanner(const std::string&) override { Warn(); }

 private:
  static void Warn() { WarnMissing<PrimaryAds>("primary ad"); }
};
}  // namespace detail

inline PrimaryAds& PrimaryAds::Get() {
  if (PrimaryAds* installed = detail::SdkSlot<PrimaryAds>::Installed()) return *installed;
  // The missing SDK never raises a notification; what was subscribed to it in an earlier launch
  // is dropped so that it does not pile up.
  static detail::MissingPrimaryAds missing;
  static const engine::Engine* launch = nullptr;
  const engine::Engine* current =
      engine::Engine::HasCurrent() ? &engine::Engine::Current() : nullptr;
  if (current != launch) {
    launch = current;
    missing.events() = PrimaryAdEvents{};
  }
  return missing;
}

}  // namespace platform
