// Where our analytics and attribution SDKs put what reaches them: one JSON object per event, in
// the order sent. EventLog appends them as lines to a file (events.jsonl in the data directory);
// EventRecorder keeps them in memory for tests and the bot; EventFanout sends to several.
//
// Event shapes (keys in this order; "t" is game seconds since the launch started):
//   {"t","sdk":"app_analytics","name","params":{...}}           integers as numbers, texts as
//   strings
//   {"t","sdk":"game_analytics","kind":"design","text"[,"value"]}
//   {"t","sdk":"game_analytics","kind":"progression","status":"Start|Complete|Fail","text"}
//   {"t","sdk":"game_analytics","kind":"ad","action","adType","network","placement"}
//   {"t","sdk":"game_analytics","kind":"impression","network","adUnit","format","placement",
//    "revenue","currency"}                                        the primary ad SDK's feed
//   {"t","sdk":"attribution","kind":"data_sharing"[,"enabled"],"options":{partner:{key:value}}}
//   {"t","sdk":"attribution","kind":"ad_revenue","source"[,"revenue","currency"][,"network"]
//    [,"unit"][,"placement"]}                                      unset fields are left out
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/main_thread_queue.h"
#include "platform/app_analytics.h"
#include "platform/attribution.h"
#include "platform/game_analytics.h"

namespace sdk {

using Json = nlohmann::ordered_json;

// Main thread only (the SDKs hand worker-thread calls over before they write).
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void Write(const Json& event) = 0;
};

// Appends each event as one line, written at once, so a killed process keeps what was sent. The
// file is the player's (see engine/private_file.h): a link or another user's file in its place
// is not written through. A file that cannot be opened or written drops events from then on
// with one log line; the game never waits on it and never sees the failure.
class EventLog final : public EventSink {
 public:
  explicit EventLog(std::string path);
  ~EventLog() override;
  EventLog(const EventLog&) = delete;
  EventLog& operator=(const EventLog&) = delete;

  void Write(const Json& event) override;

  const std::string& path() const { return path_; }
  uint64_t written() const { return written_; }
  uint64_t dropped() const { return dropped_; }
  bool failed() const { return failed_; }
  // Why the log stopped (or could not start), once failed().
  const std::string& failure() const { return failure_; }

 private:
  void Fail(const std::string& why);

  std::string path_;
  int fd_ = -1;
  bool failed_ = false;
  std::string failure_;
  uint64_t written_ = 0;
  uint64_t dropped_ = 0;
};

class EventRecorder final : public EventSink {
 public:
  // Keeps every event; with a `limit`, only the latest `limit` of them, so a long campaign's
  // reader (which looks at what came since its last look) runs in flat memory.
  explicit EventRecorder(size_t limit = 0) : limit_(limit) {}

  void Write(const Json& event) override;

  // What is kept, oldest first.
  const std::deque<Json>& events() const { return events_; }
  // Events written since the start or the last Clear, kept or not; the first kept one is
  // number total() - events().size() (counting from 0).
  uint64_t total() const { return total_; }
  // The events as the log's lines.
  std::vector<std::string> lines() const;
  // Events of one SDK ("app_analytics", ...), optionally of one kind or name.
  std::vector<Json> Of(std::string_view sdkName) const;
  // App analytics events named `name`.
  std::vector<Json> Named(std::string_view name) const;
  // Game analytics design events' texts, in order.
  std::vector<std::string> DesignTexts() const;
  void Clear() {
    events_.clear();
    total_ = 0;
  }

 private:
  std::deque<Json> events_;
  size_t limit_ = 0;
  uint64_t total_ = 0;
};

class EventFanout final : public EventSink {
 public:
  void Add(std::shared_ptr<EventSink> sink) {
    if (sink) sinks_.push_back(std::move(sink));
  }
  void Write(const Json& event) override {
    for (auto& sink : sinks_) sink->Write(event);
  }

 private:
  std::vector<std::shared_ptr<EventSink>> sinks_;
};

// How an SDK reaches its sink: on the main thread the event is written at once; from another
// thread it is handed to the main thread first. "t" is set when it is written, on the main
// thread. A null sink drops everything.
class SinkHandle {
 public:
  SinkHandle() = default;
  // Main thread: remembers the current launch's queue.
  explicit SinkHandle(std::shared_ptr<EventSink> sink);
  void Send(Json event) const;
  const std::shared_ptr<EventSink>& sink() const { return sink_; }

 private:
  std::shared_ptr<EventSink> sink_;
  engine::MainThreadDispatcher dispatcher_;
};

// The shapes above. `t` is game seconds.
Json AppAnalyticsEventJson(double t, std::string_view name,
                           std::span<const platform::AnalyticsParameter> parameters);
Json DesignEventJson(double t, std::string_view text, std::optional<double> value);
Json ProgressionEventJson(double t, platform::ProgressStatus status, std::string_view text);
Json AdEventJson(double t, platform::AdAction action, platform::AdType type,
                 std::string_view network, std::string_view placement);
Json ImpressionEventJson(double t, const platform::AdImpression& impression);
Json DataSharingEventJson(double t, const platform::DataSharingRecord& record);
Json AdRevenueEventJson(double t, const platform::AdRevenueRecord& record);

// Game seconds since the launch started, or 0 outside a launch.
double EventTime();

}  // namespace sdk
