// Our app analytics, game analytics and attribution SDKs: each writes what reaches it to an
// EventSink (the event log, a recorder, or both) in the shapes of sdk/event_log.h.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/app_analytics.h"
#include "platform/attribution.h"
#include "platform/game_analytics.h"
#include "sdk/event_log.h"

namespace sdk {

struct AppAnalyticsProfile {
  // Real seconds the dependency check takes on its worker thread.
  double dependencyCheckSeconds = 0.05;
  platform::DependencyStatus dependencyStatus = platform::DependencyStatus::Available;
};

// The dependency check runs on a thread of its own, started by the first call, and completes
// its task there, as the device's SDK does. Events go to the sink while collection is on.
class AppAnalyticsSimulator final : public platform::AppAnalytics {
 public:
  // Main thread.
  explicit AppAnalyticsSimulator(std::shared_ptr<EventSink> sink, AppAnalyticsProfile profile = {});
  // Stops the check (its task is then canceled) and joins the thread.
  ~AppAnalyticsSimulator() override;

  engine::Task<platform::DependencyStatus> CheckDependenciesAsync() override;
  void SetCollectionEnabled(bool enabled) override { collecting_.store(enabled); }
  bool collectionEnabled() const override { return collecting_.load(); }

  // The id of the thread that completed the check; empty before.
  std::thread::id dependencyCheckThread() const;

 protected:
  void Send(std::string_view name,
            std::span<const platform::AnalyticsParameter> parameters) override;

 private:
  SinkHandle sink_;
  AppAnalyticsProfile profile_;
  std::atomic<bool> collecting_{true};

  mutable std::mutex mutex_;
  std::condition_variable stop_;
  bool stopping_ = false;
  std::thread::id checkThreadId_;
  std::thread worker_;
  std::optional<engine::TaskSource<platform::DependencyStatus>> check_;
};

// Design, progression and ad events, and the impressions of the primary ad SDK's feed once
// subscribed. Events before Initialize are dropped with one warning.
class GameplayAnalyticsSimulator final : public platform::GameplayAnalytics {
 public:
  explicit GameplayAnalyticsSimulator(std::shared_ptr<EventSink> sink);
  ~GameplayAnalyticsSimulator() override;

  void Initialize() override { initialized_ = true; }
  bool initialized() const override { return initialized_; }
  void RecordDesignEvent(std::string_view eventId) override;
  void RecordDesignEvent(std::string_view eventId, double value) override;
  void RecordProgressionEvent(platform::ProgressStatus status,
                              std::string_view progression) override;
  void RecordAdEvent(platform::AdAction action, platform::AdType type, std::string_view network,
                     std::string_view placement) override;
  void SubscribeToImpressionRevenue() override;
  bool subscribedToImpressionRevenue() const override { return subscription_ != 0; }

 private:
  bool Ready();

  SinkHandle sink_;
  std::atomic<bool> initialized_{false};
  std::atomic<bool> warned_{false};
  uint64_t subscription_ = 0;
};

// Data-sharing and ad-revenue records. Records tracked before Initialize are held and sent, in
// order, when it is called.
class AttributionSimulator final : public platform::Attribution {
 public:
  explicit AttributionSimulator(std::shared_ptr<EventSink> sink);

  void Initialize() override;
  bool initialized() const override;
  void RecordDataSharing(const platform::DataSharingRecord& record) override;
  void RecordAdRevenue(const platform::AdRevenueRecord& record) override;

  size_t heldCount() const;

 private:
  struct Core {
    SinkHandle sink;
    std::mutex mutex;
    bool initialized = false;
    std::vector<Json> held;
  };
  void Track(Json event);

  std::shared_ptr<Core> core_;
};

}  // namespace sdk
