// The secondary ad SDK: loads one advert object per request (rewarded, interstitial, app-open)
// and banner views, each with its own notifications.
//
// What callers may rely on:
//  - Main thread only. Answers and notifications come on the main thread, at a later frame than
//    the call that caused them (never inside it).
//  - Initialize(onStarted) starts the SDK; onStarted runs once when it has started (also for a
//    call made after that). Loads before the start answer with an error.
//  - Load answers once: with an advert and no error, or with no advert and (usually) an error.
//  - A loaded advert shows once. CanShowAd() is false once it has been shown or destroyed.
//    Show() on an advert that cannot be shown raises failedToOpen.
//  - On screen an advert raises opened, impressionRecorded, paid, then (rewarded, watched to the
//    end) the reward handler given to Show, then closed; or failedToOpen instead.
//  - Destroy() ends an advert or banner view: nothing of it is raised afterwards.
//  - A banner view is created hidden; LoadAd loads it (and it reloads itself on a timer); Show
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
struct SecondaryAdValue {
  int64_t valueMicros = 0;
  std::string currencyCode;
};

struct SecondaryAdError {
  int code = 0;
  std::string message;
  std::string ToString() const { return "Code: " + std::to_string(code) + ", Message: " + message; }
};

// Which request served an advert, and through which adapter.
struct SecondaryResponseInfo {
  std::string responseId;
  std::optional<std::string> adSourceName;  // the serving adapter's ad source; may be absent
  std::string ToString() const {
    return "Response ID: " + responseId + ", Ad source: " + adSourceName.value_or("");
  }
};

struct SecondaryReward {
  std::string type;
  double amount = 0;
};

// Targeting of a load; the game sends the default one.
struct SecondaryAdRequest {};

enum class SecondaryAdSize { Banner };  // the standard banner size
enum class SecondaryAdPosition { Top, Bottom };

class SecondaryFullScreenAd {
 public:
  virtual ~SecondaryFullScreenAd() = default;
  virtual SecondaryAdFormat format() const = 0;
  virtual bool CanShowAd() const = 0;
  // `onReward` is for rewarded adverts and runs when the advert pays; others ignore it.
  virtual void Show(std::function<void(const SecondaryReward&)> onReward = {}) = 0;
  virtual void Destroy() = 0;
  virtual std::optional<SecondaryResponseInfo> GetResponseInfo() const = 0;

  struct Events {
    engine::Event<const SecondaryAdValue&> paid;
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

class SecondaryBannerView {
 public:
  virtual ~SecondaryBannerView() = default;
  virtual const std::string& adUnitId() const = 0;
  virtual void LoadAd(const SecondaryAdRequest& request) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual void Destroy() = 0;
  virtual std::optional<SecondaryResponseInfo> GetResponseInfo() const = 0;

  struct Events {
    engine::Event<> loaded;
    engine::Event<const SecondaryAdError&> loadFailed;
    engine::Event<const SecondaryAdValue&> paid;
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

  virtual void Initialize(std::function<void()> onStarted) = 0;
  virtual bool IsInitialized() const = 0;
  // `format` is rewarded, interstitial or app-open.
  virtual void Load(SecondaryAdFormat format, const std::string& unit,
                    const SecondaryAdRequest& request, SecondaryLoadCallback onAnswer) = 0;
  virtual std::shared_ptr<SecondaryBannerView> CreateBannerView(const std::string& unit,
                                                                SecondaryAdSize size,
                                                                SecondaryAdPosition position) = 0;

  static void Install(std::unique_ptr<SecondaryAds> implementation) {
    detail::SdkSlot<SecondaryAds>::Install(std::move(implementation));
  }
  static SecondaryAds& Get();
  static bool IsInstalled() { return detail::SdkSlot<SecondaryAds>::Installed() != nullptr; }
  static void ResetForLaunch() { detail::SdkSlot<SecondaryAds>::Reset(); }
};

namespace detail {
class MissingSecondaryBannerView final : public SecondaryBannerView {
 public:
  explicit MissingSecondaryBannerView(std::string unit) : unit_(std::move(unit)) {}
  const std::string& adUnitId() const override { return unit_; }
  void LoadAd(const SecondaryAdRequest&) override {}
  void Show() override {}
  void Hide() override {}
  void Destroy() override {}
  std::optional<SecondaryResponseInfo> GetResponseInfo() const override { return std::nullopt; }

 private:
  std::string unit_;
};

class MissingSecondaryAds final : public SecondaryAds {
 public:
  void Initialize(std::function<void()>) override { Warn(); }
  bool IsInitialized() const override { return false; }
  void Load(SecondaryAdFormat, const std::string&, const SecondaryAdRequest&,
            SecondaryLoadCallback) override {
    Warn();
  }
  std::shared_ptr<SecondaryBannerView> CreateBannerView(const std::string& unit, SecondaryAdSize,
                                                        SecondaryAdPosition) override {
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
