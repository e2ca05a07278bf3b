/*
 * Builds JSON objects for analytics, ad and attribution events and carries them to a sink. The
 * builders at the end shape an event. SinkHandle::Send then puts the time on it and hands it to
 * the sink on the main thread, at once or through that thread's queue. EventLog appends it to a
 * file as one line, while EventRecorder keeps it in memory for later queries. Both turn events
 * into text through the same helper, so a recorded line reads like a logged one.
 */
#include "sdk/event_log.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/private_file.h"
#include "engine/time.h"

namespace sdk {

namespace {
// Texts from outside may carry broken UTF-8; the line gets a replacement character instead of
// the write throwing.
std::string Line(const Json& event) {
  // An indent of -1 gives compact output, and line breaks inside texts are escaped, so an event
  // stays on one line.
  return event.dump(-1, ' ', false, Json::error_handler_t::replace);
}
}  // namespace

// ---------------------------------------------------------------- file log

EventLog::EventLog(std::string path) : path_(std::move(path)) {
  std::error_code ec;
  std::filesystem::path parent = std::filesystem::path(path_).parent_path();
  // A bare file name has an empty parent and needs no folder. Errors land in `ec` instead of being
  // thrown; a folder that could not be made shows up when the file is opened.
  if (!parent.empty() && !std::filesystem::is_directory(parent, ec))
    std::filesystem::create_directories(parent, ec);
  std::string why;
  fd_ = engine::OpenPrivateFile(path_, engine::PrivateOpen::Append, why);
  if (fd_ < 0) Fail(why);
}

EventLog::~EventLog() {
  if (fd_ >= 0) ::close(fd_);
}

// The first failure is final: later calls return early, so the error is logged once and its reason
// is kept.
void EventLog::Fail(const std::string& why) {
  if (failed_) return;
  failed_ = true;
  failure_ = why;
  if (fd_ >= 0) {
    ::close(fd_);
    // Keeps the destructor from closing the same number again, which another file may have been
    // given by then.
    fd_ = -1;
  }
  engine::Debug::LogError("The event log " + path_ +
                          " cannot be written; events are dropped from now on : " + why);
}

void EventLog::Write(const Json& event) {
  if (failed_) {
    ++dropped_;
    return;
  }
  std::string line = Line(event);
  line += '\n';
  // One write per line, straight to the file: a killed process leaves whole lines behind.
  if (!engine::WriteAll(fd_, line)) {
    ++dropped_;
    // The error text is made before Fail closes the file, as closing can change errno.
    Fail(std::strerror(errno));
    return;
  }
  ++written_;
}

// ---------------------------------------------------------------- recorder

void EventRecorder::Write(const Json& event) {
  // A limit of 0 keeps everything. With a limit of 3, the fourth event pushes out the first: three
  // stay, and total_ reads 4.
  if (limit_ > 0 && events_.size() >= limit_) events_.pop_front();
  events_.push_back(event);
  ++total_;
}

std::vector<std::string> EventRecorder::lines() const {
  std::vector<std::string> out;
  out.reserve(events_.size());
  for (const auto& e : events_) out.push_back(Line(e));
  return out;
}

std::vector<Json> EventRecorder::Of(std::string_view sdkName) const {
  std::vector<Json> out;
  for (const auto& e : events_)
    if (e.value("sdk", "") == sdkName) out.push_back(e);
  return out;
}

std::vector<Json> EventRecorder::Named(std::string_view name) const {
  std::vector<Json> out;
  for (const auto& e : events_)
    if (e.value("sdk", "") == "app_analytics" && e.value("name", "") == name) out.push_back(e);
  return out;
}

// A design event without a text still adds an empty entry, so the result has one entry per design
// event held.
std::vector<std::string> EventRecorder::DesignTexts() const {
  std::vector<std::string> out;
  for (const auto& e : events_)
    if (e.value("sdk", "") == "game_analytics" && e.value("kind", "") == "design")
      out.push_back(e.value("text", ""));
  return out;
}

// ---------------------------------------------------------------- handle

SinkHandle::SinkHandle(std::shared_ptr<EventSink> sink)
    : sink_(std::move(sink)), dispatcher_(engine::MainThreadQueue::Current().dispatcher()) {}

void SinkHandle::Send(Json event) const {
  if (!sink_) return;
  if (dispatcher_.IsMainThread()) {
    event["t"] = EventTime();
    sink_->Write(event);
    return;
  }
  // The queued call shares ownership of the sink, so the sink outlives this handle if need be. The
  // time is taken when the call runs: an event sent at 2.0 and run at 2.1 carries 2.1.
  dispatcher_.Post([sink = sink_, event = std::move(event)]() mutable {
    event["t"] = EventTime();
    sink->Write(event);
  });
}

// ---------------------------------------------------------------- shapes

double EventTime() {
  return engine::Engine::HasCurrent() ? engine::Time::timeAsDouble() : 0.0;
}

namespace {
Json Head(double t, const char* sdkName) {
  Json j = Json::object();
  j["t"] = t;
  j["sdk"] = sdkName;
  return j;
}
}  // namespace

Json AppAnalyticsEventJson(double t, std::string_view name,
                           std::span<const platform::AnalyticsParameter> parameters) {
  Json j = Head(t, "app_analytics");
  j["name"] = name;
  Json params = Json::object();
  for (const auto& p : parameters) {
    // Numbers and texts keep their own JSON type; a repeated name keeps its last value.
    std::visit([&](const auto& v) { params[p.name] = v; }, p.value);
  }
  j["params"] = std::move(params);
  return j;
}

Json DesignEventJson(double t, std::string_view text, std::optional<double> value) {
  Json j = Head(t, "game_analytics");
  j["kind"] = "design";
  j["text"] = text;
  // Left out when absent, so a value of 0 stays distinct from none.
  if (value) j["value"] = *value;
  return j;
}

Json ProgressionEventJson(double t, platform::ProgressStatus status, std::string_view text) {
  Json j = Head(t, "game_analytics");
  j["kind"] = "progression";
  j["status"] = platform::ToString(status);
  j["text"] = text;
  return j;
}

Json AdEventJson(double t, platform::AdAction action, platform::AdType type,
                 std::string_view network, std::string_view placement) {
  Json j = Head(t, "game_analytics");
  j["kind"] = "ad";
  j["action"] = platform::ToString(action);
  j["adType"] = platform::ToString(type);
  j["network"] = network;
  j["placement"] = placement;
  return j;
}

Json ImpressionEventJson(double t, const platform::AdImpression& impression) {
  Json j = Head(t, "game_analytics");
  j["kind"] = "impression";
  j["network"] = impression.network;
  j["adUnit"] = impression.adUnit;
  j["format"] = impression.format;
  j["placement"] = impression.placement;
  j["revenue"] = impression.revenue;
  j["currency"] = impression.currency;
  return j;
}

Json DataSharingEventJson(double t, const platform::DataSharingRecord& record) {
  Json j = Head(t, "attribution");
  j["kind"] = "data_sharing";
  if (record.enabled) j["enabled"] = *record.enabled;
  Json options = Json::object();
  // Groups by partner: (a, x, 1) and (a, y, 2) become {"a": {"x": 1, "y": 2}}. A repeated partner
  // and key keeps the last value.
  for (const auto& o : record.options) options[o.partner][o.key] = o.value;
  j["options"] = std::move(options);
  return j;
}

Json AdRevenueEventJson(double t, const platform::AdRevenueRecord& record) {
  Json j = Head(t, "attribution");
  j["kind"] = "ad_revenue";
  j["source"] = record.source;
  // The currency is written only together with an amount.
  if (record.revenue) {
    j["revenue"] = *record.revenue;
    j["currency"] = record.currency;
  }
  if (record.network) j["network"] = *record.network;
  if (record.unit) j["unit"] = *record.unit;
  if (record.placement) j["placement"] = *record.placement;
  return j;
}

}  // namespace sdk
