// The app analytics SDK: a dependency check that must pass before the SDK is used, named events
// with parameters, and the collection switch. Its remote config service is
// platform/remote_config.h.
//
// What callers may rely on:
//  - CheckDependenciesAsync() answers once per launch: its task completes with the status
//    on a worker thread, so plain continuations run there; game code continues with
//    ThenOnMainThread. Later calls return the same task.
//  - LogEvent keeps the order of calls. Call it on the main thread; a call from another thread
//    is handed to the main thread and sent from there.
//  - Collection is on until switched off; while it is off events are dropped.
//  - The SDK accepts events whatever its dependency check answered; holding events back until
//    the check has passed is the caller's rule.
//  - Install/Get/ResetForLaunch: see platform/sdk_slot.h. With nothing installed, Get() returns
//    an implementation that logs once that the SDK is missing, drops events and answers the
//    dependency check at once with Unavailable.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "engine/main_thread_queue.h"
#include "platform/sdk_slot.h"

namespace platform {

// Unavailable comes first so that the result() of a check that never completed (canceled
// when the launch ended) reads as unavailable, never as available.
enum class DependencyStatus { Unavailable, Available };

inline const char* ToString(DependencyStatus status) {
  return status == DependencyStatus::Available ? "Available" : "Unavailable";
}

// One event parameter: a whole number, a real number or a text.
struct AnalyticsParameter {
  using Value = std::variant<int64_t, double, std::string>;

  template <std::integral I>
  requires(!std::same_as<I, bool>) AnalyticsParameter(std::string n, I v)
      : name(std::move(n)), value(static_cast<int64_t>(v)) {}
  AnalyticsParameter(std::string n, double v) : name(std::move(n)), value(v) {}
  AnalyticsParameter(std::string n, std::string v) : name(std::move(n)), value(std::move(v)) {}
  AnalyticsParameter(std::string n, std::string_view v)
      : name(std::move(n)), value(std::string(v)) {}
  AnalyticsParameter(std::string n, const char* v) : name(std::move(n)), value(std::string(v)) {}
  AnalyticsParameter(std::string n, bool) = delete;  // say 1/0 or a text instead

  std::string name;
  Value value;
};

class AppAnalytics {
 public:
  virtual ~AppAnalytics() = default;

  virtual engine::Task<DependencyStatus> CheckDependenciesAsync() = 0;
  // Any thread.
  virtual void SetCollectionEnabled(bool enabled) = 0;
  virtual bool collectionEnabled() const = 0;

  void LogEvent(std::string_view name) { Send(name, {}); }
  void LogEvent(std::string_view name, std::span<const AnalyticsParameter> parameters) {
    Send(name, parameters);
  }
  void LogEvent(std::string_view name, std::initializer_list<AnalyticsParameter> parameters) {
    Send(name, std::span<const AnalyticsParameter>(parameters.begin(), parameters.size()));
  }
  // One parameter: LogEvent("Level_Start", "Level", 3).
  template <class V>
  void LogEvent(std::string_view name, std::string parameter, V&& value) {
    AnalyticsParameter p(std::move(parameter), std::forward<V>(value));
    Send(name, std::span<const AnalyticsParameter>(&p, 1));
  }

  static void Install(std::unique_ptr<AppAnalytics> implementation) {
    detail::SdkSlot<AppAnalytics>::Install(std::move(implementation));
  }
  static AppAnalytics& Get();
  static bool IsInstalled() { return detail::SdkSlot<AppAnalytics>::Installed() != nullptr; }
  static void ResetForLaunch() { detail::SdkSlot<AppAnalytics>::Reset(); }

 protected:
  virtual void Send(std::string_view name, std::span<const AnalyticsParameter> parameters) = 0;
};

namespace detail {
class MissingAppAnalytics final : public AppAnalytics {
 public:
  engine::Task<DependencyStatus> CheckDependenciesAsync() override {
    Warn();
    engine::TaskSource<DependencyStatus> source;
    source.SetResult(DependencyStatus::Unavailable);
    return source.task();
  }
  void SetCollectionEnabled(bool) override { Warn(); }
  bool collectionEnabled() const override { return false; }

 protected:
  void Send(std::string_view, std::span<const AnalyticsParameter>) override { Warn(); }

 private:
  static void Warn() { WarnMissing<AppAnalytics>("app analytics"); }
};
}  // namespace detail

inline AppAnalytics& AppAnalytics::Get() {
  if (AppAnalytics* installed = detail::SdkSlot<AppAnalytics>::Installed()) return *installed;
  static detail::MissingAppAnalytics missing;
  return missing;
}

}  // namespace platform
