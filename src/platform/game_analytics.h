// The game analytics SDK: design events, progression events and ad events, and its own feed of
// the primary ad SDK's impression revenue.
//
// What callers may rely on:
//  - Initialize() first; events sent before it are dropped with one warning.
//  - Events keep the order of calls. Call on the main thread; a call from another thread is
//    handed to the main thread and sent from there.
//  - SubscribeToImpressionRevenue() is all the game does for revenue: from then on the SDK takes
//  each
//    impression the primary ad SDK publishes on AdImpressionFeed. Before it, they pass it by.
//  - Install/Get/ResetForLaunch: see platform/sdk_slot.h. With nothing installed, Get() returns
//    an implementation that logs once that the SDK is missing and drops every call.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/engine.h"
#include "platform/sdk_slot.h"

namespace platform {

enum class ProgressStatus { Start, Complete, Fail };
enum class AdAction { Clicked, Show, FailedShow, RewardReceived };
enum class AdType { Interstitial, RewardedVideo, Banner, OfferWall };

// The words the event log and the SDK use for these.
inline const char* ToString(ProgressStatus status) {
  switch (status) {
    case ProgressStatus::Start:
      return "Start";
    case ProgressStatus::Complete:
      return "Complete";
    case ProgressStatus::Fail:
      return "Fail";
  }
  return nullptr;
}
inline const char* ToString(AdAction action) {
  switch (action) {
    case AdAction::Clicked:
      return "Clicked";
    case AdAction::Show:
      return "Show";
    case AdAction::FailedShow:
      return "FailedShow";
    case AdAction::RewardReceived:
      return "RewardReceived";
  }
  return nullptr;
}
inline const char* ToString(AdType type) {
  switch (type) {
    case AdType::Interstitial:
      return "Interstitial";
    case AdType::RewardedVideo:
      return "RewardedVideo";
    case AdType::Banner:
      return "Banner";
    case AdType::OfferWall:
      return "OfferWall";
  }
  return nullptr;
}

// One paid impression of the primary ad SDK, as its revenue notification describes it.
struct AdImpression {
  std::string network;
  std::string adUnit;
  std::string format;
  std::string placement;
  double revenue = 0;
  std::string currency = "USD";
};

// The primary ad SDK's impression-revenue feed: a function slot with one subscriber. The ad SDK
// publishes each paid impression; the subscriber (the game analytics SDK's own integration) gets
// it at once, on the main thread. Main thread only. The slot empties when the launch ends.
class AdImpressionFeed {
 public:
  using Listener = std::function<void(const AdImpression&)>;

  // Replaces any earlier subscriber; returns a token for Unsubscribe.
  static uint64_t Subscribe(Listener listener) {
    engine::Engine::Current().GetSystem<Lease>();
    State& s = state();
    s.listener = std::move(listener);
    return s.token = ++s.lastToken;
  }
  // Only the current subscriber's token clears the slot.
  static void Unsubscribe(uint64_t token) {
    State& s = state();
    if (token != 0 && token == s.token) {
      s.listener = nullptr;
      s.token = 0;
    }
  }
  static bool HasSubscriber() { return static_cast<bool>(state().listener); }
  // False when nobody listens (the impression is then nobody's business).
  static bool Publish(const AdImpression& impression) {
    Listener listener = state().listener;  // a copy: the listener may unsubscribe itself
    if (!listener) return false;
    listener(impression);
    return true;
  }
  static void ResetForLaunch() {
    state().listener = nullptr;
    state().token = 0;
  }

 private:
  struct State {
    Listener listener;
    uint64_t token = 0;
    uint64_t lastToken = 0;
  };
  static State& state() {
    static State s;
    return s;
  }
  struct Lease final : engine::System {
    ~Lease() override { AdImpressionFeed::ResetForLaunch(); }
  };
};

class GameplayAnalytics {
 public:
  virtual ~GameplayAnalytics() = default;

  virtual void Initialize() = 0;
  virtual bool initialized() const = 0;

  virtual void RecordDesignEvent(std::string_view eventId) = 0;
  virtual void RecordDesignEvent(std::string_view eventId, double value) = 0;
  virtual void RecordProgressionEvent(ProgressStatus status, std::string_view progression) = 0;
  virtual void RecordAdEvent(AdAction action, AdType type, std::string_view network,
                             std::string_view placement) = 0;

  // The SDK's own integration with the primary ad SDK: from now on it takes every impression
  // published on AdImpressionFeed. The game passes nothing further about revenue.
  virtual void SubscribeToImpressionRevenue() = 0;
  virtual bool subscribedToImpressionRevenue() const = 0;

  static void Install(std::unique_ptr<GameplayAnalytics> implementation) {
    detail::SdkSlot<GameplayAnalytics>::Install(std::move(implementation));
  }
  static GameplayAnalytics& Get();
  static bool IsInstalled() { return detail::SdkSlot<GameplayAnalytics>::Installed() != nullptr; }
  static void ResetForLaunch() { detail::SdkSlot<GameplayAnalytics>::Reset(); }
};

namespace detail {
class MissingGameplayAnalytics final : public GameplayAnalytics {
 public:
  void Initialize() override { Warn(); }
  bool initialized() const override { return false; }
  void RecordDesignEvent(std::string_view) override { Warn(); }
  void RecordDesignEvent(std::string_view, double) override { Warn(); }
  void RecordProgressionEvent(ProgressStatus, std::string_view) override { Warn(); }
  void RecordAdEvent(AdAction, AdType, std::string_view, std::string_view) override { Warn(); }
  void SubscribeToImpressionRevenue() override { Warn(); }
  bool subscribedToImpressionRevenue() const override { return false; }

 private:
  static void Warn() { WarnMissing<GameplayAnalytics>("game analytics"); }
};
}  // namespace detail

inline GameplayAnalytics& GameplayAnalytics::Get() {
  if (GameplayAnalytics* installed = detail::SdkSlot<GameplayAnalytics>::Installed())
    return *installed;
  static detail::MissingGameplayAnalytics missing;
  return missing;
}

}  // namespace platform
