// The remote config service: held values from the content file (or the data directory's copy),
// fetch with latency, throttling and failures, activation, and typed reads of odd values.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "sdk/remote_config_simulator.h"
#include "sdk/scripted_sdks.h"
#include "support/files.h"
#include "support/launch_fixture.h"

namespace {

using platform::FetchFailure;
using platform::FetchStatus;
using sdk::RemoteConfigSimulator;

// The temporary stream closes at the end of the statement, so the text is on disk when this
// returns. An existing file is truncated, which lets a test replace a copy with a broken one.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
}

class RemoteConfigTest : public testing_support::LaunchFixture {
 protected:
  testing_support::ScratchDir scratch_{"voltlift-remote-config"};
  std::string TempPath(const std::string& name) { return (scratch_ / name).string(); }

  // Fetches, waits for the answer, and activates when it succeeded.
  engine::Task<void> FetchAndWait(platform::RemoteConfig& config) {
    // The finished task is returned whether it succeeded or faulted. Tests that need the fetched
    // values call Activate themselves.
    auto task = config.FetchAsync(0);
    // EXPECT rather than ASSERT, because ASSERT contains a plain return and cannot be used in a
    // function that returns a value.
    EXPECT_TRUE(RunUntil([&] { return task.IsDone(); }, 600));
    return task;
  }
};

// Takes the real content file through load, fetch and activation, so a key that is missing or
// misspelled there fails here.
TEST_F(RemoteConfigTest, ShippedContentHoldsEveryKeyTheGameReads) {
  auto held = RemoteConfigSimulator::LoadHeldValues(std::string(VOLTLIFT_CONTENT_DIR) +
                                                    "/remote_config.json");
  ASSERT_TRUE(held);
  RemoteConfigSimulator config(*held);
  ASSERT_TRUE(FetchAndWait(config).IsCompletedSuccessfully());
  auto activated = config.Activate();
  Frames(1);
  EXPECT_TRUE(activated.result());
  for (const char* key :
       {"Move_Camera", "Internet_Must", "MaxAdmob_Impression", "Show_Ads_With_Version",
        "Off_Ads_For_Version", "Show_Meta", "Off_AppOpen"})
    EXPECT_TRUE(platform::RemoteValue::ParseBool(config.GetString(key))) << key;
  EXPECT_EQ(config.GetValue("Version_Number").origin(), platform::ValueOrigin::Remote);
  EXPECT_EQ(config.GetLong("LevelPerAd"), 1);
  EXPECT_EQ(config.GetLong("StartInter"), 2);
  EXPECT_EQ(config.GetLong("UpdateBatteryLevel"), 5);
  EXPECT_TRUE(config.GetBool("Show_Meta"));
  // Typed reads of bad values log "is not a true/false value" or "is not a whole number". This
  // fragment matches both, so it covers all the reads above.
  EXPECT_FALSE(log().Contains("is not"));
}

TEST_F(RemoteConfigTest, DataDirectoryCopyWinsAndABrokenFileFallsBackWithALogLine) {
  std::string shipped = TempPath("shipped.json"), copy = TempPath("copy.json");
  WriteFile(shipped,
            R"({"StartInter": 2, "Version_Number": "1.2", "Show_Meta": false, "Odd": [1]})");
  WriteFile(copy, R"({"StartInter": 7})");
  // The copy replaces the shipped file as a whole. The two are not merged: Version_Number and the
  // other shipped keys are absent from the result.
  EXPECT_EQ(RemoteConfigSimulator::LoadHeldValues(copy, shipped),
            (sdk::ConfigValues{{"StartInter", "7"}}));
  WriteFile(copy, "{ not json");
  auto held = RemoteConfigSimulator::LoadHeldValues(copy, shipped);
  EXPECT_TRUE(log().Contains("is not a JSON object"));
  // Every value is held as text: 2 becomes "2", false becomes "false", a string loses its quotes,
  // and an array keeps its JSON form.
  EXPECT_EQ(
      held,
      (sdk::ConfigValues{
          {"StartInter", "2"}, {"Version_Number", "1.2"}, {"Show_Meta", "false"}, {"Odd", "[1]"}}));
  // Nesting no settings file needs: refused before anything walks it (printing it as a value's
  // text would run out of stack).
  log().Clear();
  WriteFile(copy, "{\"Odd\": " + std::string(100000, '[') + std::string(100000, ']') + "}");
  EXPECT_EQ(RemoteConfigSimulator::LoadHeldValues(copy, shipped), held);
  EXPECT_TRUE(log().Contains("nests deeper than"));
  // No copy at all: quietly the shipped file.
  log().Clear();
  EXPECT_EQ(RemoteConfigSimulator::LoadHeldValues(TempPath("absent.json"), shipped), held);
  EXPECT_FALSE(log().Contains("cannot be read"));
}

TEST_F(RemoteConfigTest, FetchedValuesReachReadsOnlyAfterActivation) {
  RemoteConfigSimulator config({{"StartInter", "5"}}, {.fetchLatencySeconds = 0.5});
  auto task = config.FetchAsync(0);
  Frames(1);
  EXPECT_EQ(config.info().lastFetchStatus, FetchStatus::Pending);
  // One frame and 0.3 s stay below the 0.5 s latency, so the task must still be open.
  Seconds(0.3);
  EXPECT_FALSE(task.IsDone());  // the latency is not over
  ASSERT_TRUE(RunUntil([&] { return task.IsDone(); }, 120));
  EXPECT_TRUE(task.IsCompletedSuccessfully());
  EXPECT_EQ(config.info().lastFetchStatus, FetchStatus::Success);
  EXPECT_GT(config.info().fetchTime, 0.5);
  // The fetch has succeeded, yet the key still reads as absent: fetched values stay apart until
  // Activate.
  EXPECT_EQ(config.GetValue("StartInter").origin(), platform::ValueOrigin::Absent);
  EXPECT_EQ(config.GetLong("StartInter", 2), 2);  // a key not held: the caller's fallback
  auto activated = config.Activate();
  Frames(1);
  EXPECT_TRUE(activated.result());
  EXPECT_EQ(config.GetLong("StartInter"), 5);
  auto again = config.Activate();
  Frames(1);
  EXPECT_FALSE(again.result());  // nothing new to activate
}

// The service's own minimum interval applies even though each fetch asks for a cache expiration of
// 0.
TEST_F(RemoteConfigTest, FetchWithinTheMinimumIntervalIsThrottledUntilItEnds) {
  RemoteConfigSimulator config({{"Show_Meta", "true"}},
                               {.fetchLatencySeconds = 0.1, .minimumFetchIntervalSeconds = 5});
  ASSERT_TRUE(FetchAndWait(config).IsCompletedSuccessfully());
  const double firstFetch = config.info().fetchTime;
  Seconds(1);
  auto throttled = FetchAndWait(config);
  EXPECT_TRUE(throttled.IsFaulted());
  EXPECT_EQ(config.info().lastFetchStatus, FetchStatus::Failure);
  EXPECT_EQ(config.info().lastFetchFailure, FetchFailure::Throttled);
  // The interval runs from the first fetch, say at F, so the throttle ends at F + 5. The refused
  // fetch must not restart it: the third is asked for a little after F + 5 and would otherwise
  // still be too early.
  EXPECT_DOUBLE_EQ(config.info().throttledEndTime, firstFetch + 5);
  Seconds(4);
  EXPECT_TRUE(FetchAndWait(config).IsCompletedSuccessfully());
  // The throttled fetch counts as answered too.
  EXPECT_EQ(config.fetchesAnswered(), 3);
}

TEST_F(RemoteConfigTest, FailingProfileFaultsTheFetchAndKeepsTheValuesInUse) {
  // A failure chance of 1 makes every fetch fail, so the outcome does not depend on a random draw.
  RemoteConfigSimulator config({{"StartInter", "5"}},
                               {.fetchLatencySeconds = 0, .failureChance = 1});
  auto task = FetchAndWait(config);
  EXPECT_TRUE(task.IsFaulted());
  EXPECT_FALSE(task.error().empty());
  EXPECT_EQ(config.info().lastFetchStatus, FetchStatus::Failure);
  EXPECT_EQ(config.info().lastFetchFailure, FetchFailure::Error);
  auto activated = config.Activate();
  Frames(1);
  EXPECT_FALSE(activated.result());
  EXPECT_EQ(config.GetValue("StartInter").origin(), platform::ValueOrigin::Absent);
}

TEST_F(RemoteConfigTest, FetchAskedFromAWorkerThreadAnswersOnTheMainThread) {
  RemoteConfigSimulator config({{"Show_Meta", "false"}}, {.fetchLatencySeconds = 0.1});
  engine::Task<void> task;
  // Joining before the task is used makes the worker's assignment visible here and avoids a race
  // on the variable.
  std::thread([&] { task = config.FetchAsync(0); }).join();
  // A default-constructed id belongs to no thread, so it serves as "the continuation has not run
  // yet" in the wait below.
  std::thread::id continued;
  task.ThenOnMainThread([&](const auto&) { continued = std::this_thread::get_id(); });
  ASSERT_TRUE(RunUntil([&] { return continued != std::thread::id(); }, 120));
  EXPECT_EQ(continued, std::this_thread::get_id());
  EXPECT_TRUE(task.IsCompletedSuccessfully());
}

TEST_F(RemoteConfigTest, OddRemoteValuesReadAsSafeDefaultsWithALogLine) {
  // One text read both ways: okBool and okLong say whether it parses as that type, and the value
  // beside each counts only when it does.
  struct Case {
    const char* text;
    bool okBool, boolValue;
    bool okLong;
    int64_t longValue;
  };
  // Case does not matter for true and false, and 1 reads as both types. A fraction is cut towards
  // zero, 3.9 to 3, while 1e30 does not fit in 64 bits and "12abc" has trailing text, so both are
  // refused.
  const Case cases[] = {
      {"true", true, true, false, 0},    {"FALSE", true, false, false, 0},
      {"1", true, true, true, 1},        {"maybe", false, false, false, 0},
      {"12abc", false, false, false, 0}, {"3.9", false, false, true, 3},
      {"-4", false, false, true, -4},    {"1e30", false, false, false, 0},
      {"[1]", false, false, false, 0},
  };
  sdk::ScriptedRemoteConfig config;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    config.SetActiveValues({{"K", c.text}});
    // Cleared before each read, so that a line from the bool read, or from an earlier case, cannot
    // satisfy the check on the next one.
    log().Clear();
    EXPECT_EQ(config.GetBool("K", true), c.okBool ? c.boolValue : true);
    EXPECT_EQ(log().Contains("is not a true/false value"), !c.okBool);
    log().Clear();
    // The fallback 9 is not the long value of any case, so a parsed result and a fallback cannot
    // be confused.
    EXPECT_EQ(config.GetLong("K", 9), c.okLong ? c.longValue : 9);
    EXPECT_EQ(log().Contains("is not a whole number"), !c.okLong);
  }
  // Without a fallback the type's static value stands in.
  config.SetActiveValues({{"K", "maybe"}});
  EXPECT_FALSE(config.GetBool("K"));
  EXPECT_EQ(config.GetLong("K"), 0);
}

TEST_F(RemoteConfigTest, ScriptedServiceAnswersAsTheTestSays) {
  sdk::ScriptedRemoteConfig config;
  auto first = config.FetchAsync(0);
  // Both tasks hang on one pending fetch: a single answer settles them together, although each
  // call is counted.
  auto shared = config.FetchAsync(0);  // while pending: the same answer
  EXPECT_EQ(config.fetchCalls(), 2);
  EXPECT_EQ(config.lastCacheExpiration(), 0.0);
  ASSERT_TRUE(config.AnswerFetchThrottled(42));
  EXPECT_TRUE(first.IsFaulted() && shared.IsFaulted());
  EXPECT_EQ(config.info().lastFetchFailure, FetchFailure::Throttled);
  EXPECT_EQ(config.info().throttledEndTime, 42);
  EXPECT_FALSE(config.AnswerFetchSuccess({}));  // nothing pending
  auto second = config.FetchAsync(0);
  ASSERT_TRUE(config.AnswerFetchSuccess({{"Show_Meta", "false"}}));
  EXPECT_TRUE(second.IsCompletedSuccessfully());
  auto activated = config.Activate();
  // Activation completes on the next frame, not within the call, so its result is read only after
  // Frames(1).
  EXPECT_FALSE(activated.IsDone());
  Frames(1);
  EXPECT_TRUE(activated.result());
  // The fallback is true, so a false here can only come from the activated value.
  EXPECT_FALSE(config.GetBool("Show_Meta", true));
  auto third = config.FetchAsync(0);
  ASSERT_TRUE(config.CancelFetch());
  EXPECT_TRUE(third.IsCanceled());
}

}  // namespace
