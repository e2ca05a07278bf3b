// The secondary ad SDK: loads one advert object per request (rewarded, interstitial, app-open)
// and banners, each with its own notifications.
//
// What callers may rely on:
//  - Main thread only. Answers and notifications come on the main thread, at a later frame than
//    the call that caused them (never inside it).
//  - Start(onStarted) starts the SDK; onStarted runs once when it has started (also for a
//    call made after that). Loads before the start answer with an error.
//  - Load answers once: with an advert and no error, or with no advert and (usually) an error.
//  - A loaded advert shows once. CanShow() is false once it has been shown or destroyed.
//    Show() on an advert that cannot be shown raises failedToOpen.
//  - On screen an advert raises opened, impressionRecorded, paid, then (rewarded, watched to the
//    end) the reward handler given to Show, then closed; or failedToOpen instead.
//  - Destroy() ends an advert or banner: nothing of it is raised afterwards.
//  - A banner is created hidden; Load loads it (a filled one reloads itself on a timer); Show
//    and Hide only change whether it is on screen.
//  - Install/Get/ResetForLaunch: see platform/sdk_slot.h. With nothing installed, Get() returns
//    an implementation that logs once that the SDK is missing, never starts and loads nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/application.h"
#include "engine/engine.h"
#include "platform/sdk_slot.h"

namespace platform {

enum class SecondaryAdFormat { Rewarded, Interstitial, AppOpen, Banner };

inline const char* ToString(SecondaryAdFormat format) {
  switch (format) {
    case SecondaryAdFormat::Rewarded:
      return "rewarded";
    case SecondaryAdFormat::Interstitial:
      return "interstitial";
    case SecondaryAdFormat::AppOpen:
      return "app open";
    case SecondaryAdFormat::Banner:
      return "banner";
  }
  return "unknown";
}

// A paid impression's value.
struct SecondaryPaidValue {
  int64_t micros = 0;
  std::string currency;
};

struct SecondaryAdError {
  int code = 0;
  std::string message;
  std::string ToString() const { return "Code: " + std::to_string(code) + ", Message: " + message; }
};

// Which request served an advert, and through which adapter.
struct SecondaryServingInfo {
  std::string requestId;
  std::optional<std::string> servingNetwork;  // the serving adapter's ad source; may be absent
  std::string ToString() const {
    return "Response ID: " + requestId + ", Ad source: " + servingNetwork.value_or("");
  }
};

struct SecondaryReward {
  std::string type;
  double amount = 0;
};

// Targeting of a load; the game sends the default one.
struct SecondaryRequest {};

enum class SecondaryBannerSize { Standard };
enum class SecondaryBannerPosition { Top, Bottom };

class SecondaryFullScreenAd {
 public:
  virtual ~SecondaryFullScreenAd() = default;
  virtual SecondaryAdFormat format() const = 0;
  virtual bool CanShow() const = 0;
  // `onReward` is for rewarded adverts and runs when the advert pays; others ignore it.
  virtual void Show(std::function<void(const SecondaryReward&)> onReward = {}) = 0;
  virtual void Destroy() = 0;
  virtual std::optional<SecondaryServingInfo> servingInfo() const = 0;

  struct Events {
    engine::Event<const SecondaryPaidValue&> paid;
    engine::Event<> impressionRecorded;
    engine::Event<> clicked;
    engine::Event<> opened;
    engine::Event<> closed;
    engine::Event<const SecondaryAdError&> failedToOpen;
  };
  Events& events() { return events_; }

 private:
  Events events_;
};

class SecondaryBanner {
 public:
  virtual ~SecondaryBanner() = default;
  virtual const std::string& unit() const = 0;
  virtual void Load(const SecondaryRequest& request) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual void Destroy() = 0;
  virtual std::optional<SecondaryServingInfo> servingInfo() const = 0;

  struct Events {
    engine::Event<> loaded;
    engine::Event<const SecondaryAdError&> loadFailed;
    engine::Event<const SecondaryPaidValue&> paid;
    engine::Event<> impressionRecorded;
    engine::Event<> clicked;
    engine::Event<> opened;
    engine::Event<> closed;
  };
  Events& events() { return events_; }

 private:
  Events events_;
};

// Success is an advert with no error; anything else is a failure.
using SecondaryLoadCallback = std::function<void(std::shared_ptr<SecondaryFullScreenAd> ad,
                                                 std::optional<SecondaryAdError> error)>;

class SecondaryAds {
 public:
  virtual ~SecondaryAds() = default;

  virtual void Start(std::function<void()> onStarted) = 0;
  virtual bool IsStarted() const = 0;
  // `format` is rewarded, interstitial or app-open.
  virtual void Load(SecondaryAdFormat format, const std::string& unit,
                    const SecondaryRequest& request, SecondaryLoadCallback onAnswer) = 0;
  virtual std::shared_ptr<SecondaryBanner> CreateBanner(const std::string& unit,
                                                        SecondaryBannerSize size,
                                                        SecondaryBannerPosition position) = 0;

  static void Install(std::unique_ptr<SecondaryAds> implementation) {
    detail::SdkSlot<SecondaryAds>::Install(std::move(implementation));
  }
  static SecondaryAds& Get();
  static bool IsInstalled() { return detail::SdkSlot<SecondaryAds>::Installed() != nullptr; }
  static void ResetForLaunch() { detail::SdkSlot<SecondaryAds>::Reset(); }
};

namespace detail {
class MissingSecondaryBannerView final : public SecondaryBanner {
 public:
  explicit MissingSecondaryBannerView(std::string unit) : unit_(std::move(unit)) {}
  const std::string& unit() const override { return unit_; }
  void Load(const SecondaryRequest&) override {}
  void Show() override {}
  void Hide() override {}
  void Destroy() override {}
  std::optional<SecondaryServingInfo> servingInfo() const override { return std::nullopt; }

 private:
  std::string unit_;
};

class MissingSecondaryAds final : public SecondaryAds {
 public:
  void Start(std::function<void()>) override { Warn(); }
  bool IsStarted() const override { return false; }
  void Load(SecondaryAdFormat, const std::string&, const SecondaryRequest&,
            SecondaryLoadCallback) override {
    Warn();
  }
  std::shared_ptr<SecondaryBanner> CreateBanner(const std::string& unit, SecondaryBannerSize,
                                                SecondaryBannerPosition) override {
    Warn();
    return std::make_shared<MissingSecondaryBannerView>(unit);
  }

 private:
  static void Warn() { WarnMissing<SecondaryAds>("secondary ad"); }
};
}  // namespace detail

inline SecondaryAds& SecondaryAds::Get() {
  if (SecondaryAds* installed = detail::SdkSlot<SecondaryAds>::Installed()) return *installed;
  static detail::MissingSecondaryAds missing;  // holds no subscriptions, so it can be shared
  return missing;
}

}  // namespace platform
