/*
 * Turns calls on three SDK objects into JSON events and passes them to an event sink through a
 * SinkHandle. Each object has its own gate before the sink: one tests a collection flag, one drops
 * events until it is initialised, and one holds them until then. The builders get 0 as the time
 * because SinkHandle::Send overwrites it. The mutexes cover state changes alone; the sink is
 * called after they are released.
 */
#include "sdk/analytics_simulators.h"

#include <chrono>
#include <cmath>

#include "engine/log.h"

namespace sdk {

// ---------------------------------------------------------------- app analytics

AppAnalyticsSimulator::AppAnalyticsSimulator(std::shared_ptr<EventSink> sink,
                                             AppAnalyticsProfile profile)
    : sink_(std::move(sink)), profile_(profile) {}

// Sets the flag under the mutex so the worker cannot miss it between testing it and going to
// sleep. The join is needed because the worker uses this object's members, and destroying a
// joinable std::thread ends the process.
AppAnalyticsSimulator::~AppAnalyticsSimulator() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stop_.notify_all();
  if (worker_.joinable()) worker_.join();
}

engine::Task<platform::DependencyStatus> AppAnalyticsSimulator::CheckDependenciesAsync() {
  std::lock_guard lock(mutex_);
  // A later call gets the task of the first, finished or not, so an object starts at most one
  // worker.
  if (check_) return check_->task();
  check_.emplace(engine::MainThreadQueue::Current().dispatcher());
#ifdef VOLTLIFT_SINGLE_THREADED
  // No threads in this build (the browser's main thread): the check answers at once, here, which
  // is where a campaign finds it on native builds too (it waits for the answer before playing).
  checkThreadId_ = std::this_thread::get_id();
  // Nobody holds the task yet, so completing it under the lock cannot run a continuation that
  // locks the mutex again.
  check_->SetResult(profile_.dependencyStatus);
#else
  worker_ = std::thread([this, source = *check_] {
    std::unique_lock guard(mutex_);
    auto delay = std::chrono::duration<double>(std::max(0.0, profile_.dependencyCheckSeconds));
    // The wait releases the mutex while it sleeps and returns the predicate's value: false when
    // the delay runs out, true when the destructor asked to stop, even before the wait began.
    bool stopped = stop_.wait_for(guard, delay, [this] { return stopping_; });
    // Recorded before the task completes, so a continuation can already read it. The mutex is
    // released first because dependencyCheckThread locks it, and one thread cannot lock a
    // std::mutex twice.
    checkThreadId_ = std::this_thread::get_id();
    guard.unlock();
    // Continuations run here, on this thread, as they would on the device.
    if (stopped)
      source.SetCanceled();
    else
      source.SetResult(profile_.dependencyStatus);
  });
#endif
  return check_->task();
}

std::thread::id AppAnalyticsSimulator::dependencyCheckThread() const {
  std::lock_guard lock(mutex_);
  return checkThreadId_;
}

void AppAnalyticsSimulator::Send(std::string_view name,
                                 std::span<const platform::AnalyticsParameter> parameters) {
  if (!collecting_.load()) return;
  sink_.Send(AppAnalyticsEventJson(0, name, parameters));
}

// ---------------------------------------------------------------- game analytics

GameplayAnalyticsSimulator::GameplayAnalyticsSimulator(std::shared_ptr<EventSink> sink)
    : sink_(std::move(sink)) {}

GameplayAnalyticsSimulator::~GameplayAnalyticsSimulator() {
  if (subscription_) platform::AdImpressionFeed::Unsubscribe(subscription_);
}

bool GameplayAnalyticsSimulator::Ready() {
  if (initialized_.load()) return true;
  // exchange returns the old value, so a single caller sees false and logs, even when two threads
  // arrive together.
  if (!warned_.exchange(true))
    engine::Debug::LogWarning(
        "The game analytics SDK is not initialised yet; its events are dropped.");
  return false;
}

void GameplayAnalyticsSimulator::RecordDesignEvent(std::string_view eventId) {
  if (Ready()) sink_.Send(DesignEventJson(0, eventId, std::nullopt));
}

void GameplayAnalyticsSimulator::RecordDesignEvent(std::string_view eventId, double value) {
  if (Ready()) sink_.Send(DesignEventJson(0, eventId, value));
}

void GameplayAnalyticsSimulator::RecordProgressionEvent(platform::ProgressStatus status,
                                                        std::string_view progression) {
  // An unknown status has no text: ToString gives null, which the builder must not receive. This
  // warning comes at each such call, unlike the one in Ready.
  if (!platform::ToString(status)) {
    engine::Debug::LogWarning("A progression event with an unknown status was dropped.");
    return;
  }
  if (Ready()) sink_.Send(ProgressionEventJson(0, status, progression));
}

void GameplayAnalyticsSimulator::RecordAdEvent(platform::AdAction action, platform::AdType type,
                                               std::string_view network,
                                               std::string_view placement) {
  if (!platform::ToString(action) || !platform::ToString(type)) {
    engine::Debug::LogWarning("An ad event with an unknown action or ad type was dropped.");
    return;
  }
  if (Ready()) sink_.Send(AdEventJson(0, action, type, network, placement));
}

void GameplayAnalyticsSimulator::SubscribeToImpressionRevenue() {
  // The feed holds only a copy of the sink: it never reaches back into this object.
  SinkHandle sink = sink_;
  subscription_ =
      platform::AdImpressionFeed::Subscribe([sink](const platform::AdImpression& impression) {
        sink.Send(ImpressionEventJson(0, impression));
      });
}

// ---------------------------------------------------------------- attribution

AttributionSimulator::AttributionSimulator(std::shared_ptr<EventSink> sink)
    : core_(std::make_shared<Core>()) {
  core_->sink = SinkHandle(std::move(sink));
}

bool AttributionSimulator::initialized() const {
  std::lock_guard lock(core_->mutex);
  return core_->initialized;
}

size_t AttributionSimulator::heldCount() const {
  std::lock_guard lock(core_->mutex);
  return core_->held.size();
}

void AttributionSimulator::Initialize() {
  std::vector<Json> held;
  {
    std::lock_guard lock(core_->mutex);
    if (core_->initialized) return;
    core_->initialized = true;
    // Setting the flag and taking the list under one lock means a record is either in this batch
    // or sent by Track itself, so none is lost or sent twice.
    held.swap(core_->held);
  }
  for (auto& event : held) core_->sink.Send(std::move(event));
}

void AttributionSimulator::Track(Json event) {
  {
    std::lock_guard lock(core_->mutex);
    if (!core_->initialized) {
      if (core_->held.empty())
        engine::Debug::Log("The attribution SDK is not started yet; records are held until it is.");
      core_->held.push_back(std::move(event));
      return;
    }
  }
  core_->sink.Send(std::move(event));
}

void AttributionSimulator::RecordDataSharing(const platform::DataSharingRecord& record) {
  Track(DataSharingEventJson(0, record));
}

void AttributionSimulator::RecordAdRevenue(const platform::AdRevenueRecord& record) {
  if (record.source.empty()) {
    engine::Debug::LogWarning("An ad-revenue record without a source was dropped.");
    return;
  }
  // A record without a revenue passes; NaN and infinity are dropped, since JSON has no number for
  // them. The tests come before Track, so a bad record is not held either.
  if (record.revenue && !std::isfinite(*record.revenue)) {
    engine::Debug::LogWarning("An ad-revenue record from " + record.source +
                              " with a revenue that is not a number was dropped.");
    return;
  }
  Track(AdRevenueEventJson(0, record));
}

}  // namespace sdk
