/*
 * Moves config texts from `held` to `fetched` to `active` in two separate steps, a fetch and then
 * an activation; reads see just the active and default layers. FetchAsync and Activate post their
 * work to the main thread's queue and hand back a task, while the other methods touch the shared
 * Core directly. Core::Begin queues callers and schedules one delayed Answer, which settles the
 * whole queue at once. Posted closures hold Core weakly, so a simulator destroyed in the meantime
 * leaves its tasks canceled rather than open.
 */
#include "sdk/remote_config_simulator.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/json.h"
#include "engine/log.h"
#include "sdk/event_log.h"

namespace sdk {

// ---------------------------------------------------------------- layers

platform::RemoteValue ConfigLayers::Read(std::string_view key) const {
  // The key decides, not the text: with a default of "5" and an active "", the read gives the
  // empty text with origin Remote.
  if (auto it = active.find(key); it != active.end())
    return {std::string(key), it->second, platform::ValueOrigin::Remote};
  if (auto it = defaults.find(key); it != defaults.end())
    return {std::string(key), it->second, platform::ValueOrigin::Default};
  return {std::string(key), {}, platform::ValueOrigin::Absent};
}

bool ConfigLayers::Activate() {
  // False here means no new fetch since the last activation; a fetch that brought identical values
  // also ends in false, but uses up the pending flag.
  if (!fetchedPending) return false;
  fetchedPending = false;
  // Must come before the assignment, after which the two maps are equal. The active map is
  // replaced whole, so a key the service dropped falls back to its default.
  bool changed = active != fetched;
  active = fetched;
  return changed;
}

void ConfigLayers::SetDefaults(const std::map<std::string, platform::ConfigDefault>& values) {
  // Replaces the earlier defaults rather than merging with them.
  defaults.clear();
  for (const auto& [key, value] : values) defaults[key] = value.text;
}

// ---------------------------------------------------------------- service

struct RemoteConfigSimulator::Core {
  ConfigValues held;
  RemoteConfigProfile profile;
  std::mt19937_64 rng;
  ConfigLayers layers;
  platform::FetchInfo info;
  // Time of the last answer that was not throttled; a failed one counts. Empty until the first.
  std::optional<double> lastAnswered;
  // Non-empty while an Answer is scheduled; only the caller that makes it non-empty schedules one.
  std::vector<engine::TaskSource<void>> waiters;
  engine::MainThreadDispatcher dispatcher;
  int answered = 0;
  bool closed = false;

  // Keeps the top 53 bits and scales by 2^-53, so the result lies in [0, 1) and a failureChance of
  // 1.0 fails every draw.
  double Chance() { return static_cast<double>(rng() >> 11) * 0x1.0p-53; }

  void Begin(const std::shared_ptr<Core>& self, engine::TaskSource<void> source,
             double cacheExpiration) {
    if (closed) {
      source.SetCanceled();
      return;
    }
    // With a fetch at 100 and an expiration of 60, a call at 150 uses the cache and one at 160
    // does not. An expiration of 0 skips the cache, and a caller arriving during a fetch joins it
    // instead.
    const double now = EventTime();
    // A young enough fetch answers from the cache without asking the service.
    if (cacheExpiration > 0 && info.fetchTime > 0 && now - info.fetchTime < cacheExpiration &&
        waiters.empty()) {
      info.lastFetchStatus = platform::FetchStatus::Success;
      info.lastFetchFailure = platform::FetchFailure::None;
      source.SetResult();
      return;
    }
    waiters.push_back(std::move(source));
    if (waiters.size() > 1) return;  // shares the answer of the fetch under way
    info.lastFetchStatus = platform::FetchStatus::Pending;
    std::weak_ptr<Core> weak = self;
    bool posted = dispatcher.PostAfter(profile.fetchLatencySeconds, [weak] {
      if (auto core = weak.lock()) core->Answer();
    });
    // No Answer will come if the post is refused, so the waiters are canceled, and later fetches
    // too since `closed` stays set.
    if (!posted) Close();
  }

  void Answer() {
    if (closed) return;
    const double now = EventTime();
    // Counts answers, not callers: three callers sharing one fetch add one, and a cached reply
    // adds none.
    ++answered;
    std::vector<engine::TaskSource<void>> settle;
    // Empties the queue before settling, so a fetch begun from here on schedules its own answer.
    settle.swap(waiters);
    // With an interval of 10 and a last answer at 20, an answer at 25 is throttled until 30, and
    // one at 30 passes. `lastAnswered` stays put, so repeated tries do not lengthen the wait.
    if (lastAnswered && now - *lastAnswered < profile.minimumFetchIntervalSeconds) {
      info.lastFetchStatus = platform::FetchStatus::Failure;
      info.lastFetchFailure = platform::FetchFailure::Throttled;
      info.throttledEndTime = *lastAnswered + profile.minimumFetchIntervalSeconds;
      info.lastError = "Too many fetches; throttled.";
      for (auto& s : settle) s.SetError(info.lastError);
      return;
    }
    // Set before the failure draw, so a failed fetch also starts a new interval.
    lastAnswered = now;
    if (profile.failureChance > 0 && Chance() < profile.failureChance) {
      info.lastFetchStatus = platform::FetchStatus::Failure;
      info.lastFetchFailure = platform::FetchFailure::Error;
      info.lastError = "The service could not be reached.";
      for (auto& s : settle) s.SetError(info.lastError);
      return;
    }
    // Copied at answer time, so a SetHeldValue made during the latency is included.
    layers.fetched = held;
    layers.fetchedPending = true;
    info.lastFetchStatus = platform::FetchStatus::Success;
    info.lastFetchFailure = platform::FetchFailure::None;
    info.fetchTime = now;
    info.lastError.clear();
    for (auto& s : settle) s.SetResult();
  }

  void Close() {
    // Set first, so an Answer already scheduled returns at once and a later Begin cancels its
    // source.
    closed = true;
    std::vector<engine::TaskSource<void>> settle;
    settle.swap(waiters);
    for (auto& s : settle) s.SetCanceled();
  }
};

RemoteConfigSimulator::RemoteConfigSimulator(ConfigValues held, RemoteConfigProfile profile)
    : core_(std::make_shared<Core>()),
      dispatcher_(engine::MainThreadQueue::Current().dispatcher()) {
  core_->held = std::move(held);
  core_->profile = profile;
  core_->rng.seed(profile.seed);
  core_->dispatcher = dispatcher_;
}

RemoteConfigSimulator::~RemoteConfigSimulator() {
  core_->Close();
}

std::optional<ConfigValues> RemoteConfigSimulator::LoadHeldValues(const std::string& path,
                                                                  bool quietIfMissing) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (!quietIfMissing)
      engine::Debug::LogWarning("The remote config values file " + path + " cannot be read.");
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return ParseHeldValues(text.str(), path);
}

std::optional<ConfigValues> RemoteConfigSimulator::ParseHeldValues(std::string_view text,
                                                                   const std::string& where) {
  nlohmann::ordered_json doc;
  engine::JsonResult parsed = engine::Json::Parse(text, doc);
  if (!parsed || !doc.is_object()) {
    engine::Debug::LogError("The remote config values file " + where +
                            " is not a JSON object; it is ignored" +
                            (parsed ? std::string(".") : " : " + parsed.error()));
    return std::nullopt;
  }
  ConfigValues values;
  for (const auto& [key, value] : doc.items()) {
    // Texts are taken without JSON quotes; the rest is dumped on one line, so true gives true and
    // [1, 2] gives [1,2]. The replace handler keeps invalid UTF-8 from throwing.
    if (value.is_string())
      values[key] = value.get<std::string>();
    else
      values[key] = value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  }
  return values;
}

ConfigValues RemoteConfigSimulator::LoadHeldValues(const std::string& dataDirectoryCopy,
                                                   const std::string& shippedFile) {
  // The files are alternatives and are not merged: a readable copy hides the shipped file
  // entirely, while a broken one is logged and passed over.
  if (!dataDirectoryCopy.empty())
    if (auto values = LoadHeldValues(dataDirectoryCopy, true)) return *values;
  if (auto values = LoadHeldValues(shippedFile)) return *values;
  return {};
}

void RemoteConfigSimulator::SetDefaults(
    const std::map<std::string, platform::ConfigDefault>& defaults) {
  core_->layers.SetDefaults(defaults);
}

engine::Task<void> RemoteConfigSimulator::FetchAsync(double cacheExpirationSeconds) {
  engine::TaskSource<void> source(dispatcher_);
  std::weak_ptr<Core> weak = core_;
  // From any thread: the request itself is made on the main thread.
  bool posted = dispatcher_.Post([weak, source, cacheExpirationSeconds] {
    if (auto core = weak.lock())
      core->Begin(core, source, cacheExpirationSeconds);
    else
      source.SetCanceled();
  });
  // A refused closure never runs, so the source has to be settled here.
  if (!posted) source.SetCanceled();
  return source.task();
}

engine::Task<bool> RemoteConfigSimulator::Activate() {
  engine::TaskSource<bool> source(dispatcher_);
  std::weak_ptr<Core> weak = core_;
  // The swap happens when the queue runs this, so reads made before then still see the old values.
  bool posted = dispatcher_.Post([weak, source] {
    if (auto core = weak.lock())
      source.SetResult(core->layers.Activate());
    else
      source.SetCanceled();
  });
  if (!posted) source.SetCanceled();
  return source.task();
}

platform::FetchInfo RemoteConfigSimulator::info() const {
  return core_->info;
}

platform::RemoteValue RemoteConfigSimulator::GetValue(std::string_view key) const {
  return core_->layers.Read(key);
}

void RemoteConfigSimulator::SetHeldValue(const std::string& key, std::string text) {
  core_->held[key] = std::move(text);
}

const ConfigValues& RemoteConfigSimulator::heldValues() const {
  return core_->held;
}

int RemoteConfigSimulator::fetchesAnswered() const {
  return core_->answered;
}

}  // namespace sdk
