// The primary ad SDK: a mediation SDK that serves interstitial, rewarded, banner and app-open
// adverts for ad units, and tells the game what happened through notifications.
//
// What callers may rely on:
//  - Main thread only. Every notification is raised on the main thread, never inside the call
//    that caused it (a load or show answers at a later frame).
//  - Start: SetKey and SetUserIdentifier, then Start(). `started` is raised once when the SDK
//    has started; a second Start() while starting or started changes nothing.
//    Loads and shows before the start answer with a failure.
//  - One advert per unit and format is held. IsReady(format, unit) is true while a loaded advert
//    of that unit can be shown; showing it uses it up.
//  - Every loaded advert has an id (`AdInfo::adId`), unique within the launch and carried by
//    every notification about that advert. Show(format, unit) returns the id of the advert it
//    uses (its display failure, if it fails, carries that id too), or 0 when none is ready (a
//    display failure follows then).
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
  std::string unit;
  std::string format;     // "INTER", "REWARDED", "BANNER" or "APPOPEN"
  std::string network;    // the mediated network that served it; may be empty
  std::string placement;  // may be empty
  double revenue = 0;     // USD, of the impression (revenue-paid notifications)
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
enum class PrimaryFormat { Interstitial, Rewarded, AppOpen };

// The notifications, by format. Handlers get the unit id in the info.
struct PrimaryAdEvents {
  engine::Event<> started;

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

  // The key stays inside the SDK.
  virtual void SetKey(const std::string& key) = 0;
  virtual void SetUserIdentifier(const std::string& userId) = 0;
  // Privacy choices, passed on to the mediated networks; both unset until called.
  virtual void SetPersonalisedAdsConsent(bool consent) = 0;
  virtual void SetDataSaleOptOut(bool optOut) = 0;
  virtual void Start() = 0;
  virtual bool IsStarted() const = 0;

  // Full-screen formats.
  virtual void Load(PrimaryFormat format, const std::string& unit) = 0;
  virtual bool IsReady(PrimaryFormat format, const std::string& unit) const = 0;
  virtual uint64_t Show(PrimaryFormat format, const std::string& unit) = 0;

  // The banner of a unit: created hidden, loading at once and refreshing by itself.
  virtual void CreateBannerStrip(const std::string& unit, PrimaryBannerPosition position) = 0;
  virtual void SetBannerColour(const std::string& unit, engine::Color color) = 0;
  virtual void SetBannerVisible(const std::string& unit, bool visible) = 0;
  virtual void RemoveBanner(const std::string& unit) = 0;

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
  void SetKey(const std::string&) override { Warn(); }
  void SetUserIdentifier(const std::string&) override { Warn(); }
  void SetPersonalisedAdsConsent(bool) override { Warn(); }
  void SetDataSaleOptOut(bool) override { Warn(); }
  void Start() override { Warn(); }
  bool IsStarted() const override { return false; }
  void Load(PrimaryFormat, const std::string&) override { Warn(); }
  bool IsReady(PrimaryFormat, const std::string&) const override { return false; }
  uint64_t Show(PrimaryFormat, const std::string&) override { return Warn(), 0; }
  void CreateBannerStrip(const std::string&, PrimaryBannerPosition) override { Warn(); }
  void SetBannerColour(const std::string&, engine::Color) override { Warn(); }
  void SetBannerVisible(const std::string&, bool) override { Warn(); }
  void RemoveBanner(const std::string&) override { Warn(); }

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
