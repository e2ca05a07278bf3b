// What reaches the analytics and attribution SDKs lands in events.jsonl, one JSON object per
// line, in the order sent and in the documented shapes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "engine/time.h"
#include "sdk/analytics_simulators.h"
#include "support/files.h"
#include "support/launch_fixture.h"

namespace {

using namespace platform;

// The file is opened afresh on each call, so a test can read it at several points while the log
// still holds it open. A file that cannot be opened gives an empty list, which shows up as a count
// or content mismatch rather than as an error here.
std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Puts a file log and an in-memory recorder behind one fanout and gives that fanout to all three
// simulators, so a single send can be checked both on disk and in memory.
class EventLogTest : public testing_support::LaunchFixture {
 protected:
  // First, so it goes last: the log's file is closed before its folder is removed.
  testing_support::ScratchDir scratch_{"voltlift-event-log"};
  std::string FreshPath(const std::string& name) { return (scratch_ / name).string(); }

  void SetUp() override {
    LaunchFixture::SetUp();
    // Naming the file after the running test keeps one test's lines out of another's. The test
    // info is null when no test is running, but SetUp runs within one.
    path = FreshPath(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                     ".jsonl");
    file = std::make_shared<sdk::EventLog>(path);
    recorder = std::make_shared<sdk::EventRecorder>();
    auto both = std::make_shared<sdk::EventFanout>();
    both->Add(file);
    both->Add(recorder);
    app = std::make_unique<sdk::AppAnalyticsSimulator>(both);
    game = std::make_unique<sdk::GameplayAnalyticsSimulator>(both);
    attribution = std::make_unique<sdk::AttributionSimulator>(both);
    // Gameplay events sent before this call are dropped and attribution records are held, so both
    // are started here. Tests of the state before the start build their own simulator instead of
    // using these.
    game->Initialize();
    attribution->Initialize();
  }

 public:
  // Public because the case table's lambdas reach these through an EventLogTest&. A TEST_F body is
  // in a derived class, and C++ refuses it protected members through a reference to the base.
  std::string path;
  std::shared_ptr<sdk::EventLog> file;
  std::shared_ptr<sdk::EventRecorder> recorder;
  std::unique_ptr<sdk::AppAnalyticsSimulator> app;
  std::unique_ptr<sdk::GameplayAnalyticsSimulator> game;
  std::unique_ptr<sdk::AttributionSimulator> attribution;
};

// Compares whole lines as text, so key order, number format and left-out keys all count. No frame
// runs in this test, which is why every expected line has "t":0.0.
TEST_F(EventLogTest, EachEventIsOneLineInItsDocumentedShape) {
  struct Case {
    std::function<void(EventLogTest&)> send;
    std::string line;
  };
  const std::vector<Case> cases = {
      {[](auto& f) { f.app->LogEvent("Level_Start", "Level", 3); },
       R"({"t":0.0,"sdk":"app_analytics","name":"Level_Start","params":{"Level":3}})"},
      {[](auto& f) { f.app->LogEvent("Battery_Add", "With_Ad", "In_Game"); },
       R"({"t":0.0,"sdk":"app_analytics","name":"Battery_Add","params":{"With_Ad":"In_Game"}})"},
      {[](auto& f) { f.app->LogEvent("Tutorial"); },
       R"({"t":0.0,"sdk":"app_analytics","name":"Tutorial","params":{}})"},
      {[](auto& f) {
         // The keys are deliberately not in alphabetical order: they must come out as given,
         // z_first, value, count, so a JSON type that sorts its keys would fail here. The count
         // must print as -2, not -2.0.
         f.app->LogEvent("paid", {{"z_first", "a"}, {"value", 0.25}, {"count", int64_t{-2}}});
       },
       R"({"t":0.0,"sdk":"app_analytics","name":"paid","params":{"z_first":"a","value":0.25,"count":-2}})"},
      {[](auto& f) { f.game->RecordDesignEvent("Update_Rocket: With_Cash: Rocket_Speed"); },
       R"({"t":0.0,"sdk":"game_analytics","kind":"design","text":"Update_Rocket: With_Cash: Rocket_Speed"})"},
      {[](auto& f) { f.game->RecordDesignEvent("Shop: Open", 2.5); },
       R"({"t":0.0,"sdk":"game_analytics","kind":"design","text":"Shop: Open","value":2.5})"},
      {[](auto& f) { f.game->RecordProgressionEvent(ProgressStatus::Start, "Level_4"); },
       R"({"t":0.0,"sdk":"game_analytics","kind":"progression","status":"Start","text":"Level_4"})"},
      {[](auto& f) { f.game->RecordProgressionEvent(ProgressStatus::Complete, "Level_4"); },
       R"({"t":0.0,"sdk":"game_analytics","kind":"progression","status":"Complete","text":"Level_4"})"},
      {[](auto& f) { f.game->RecordProgressionEvent(ProgressStatus::Fail, "Level_4"); },
       R"({"t":0.0,"sdk":"game_analytics","kind":"progression","status":"Fail","text":"Level_4"})"},
      {[](auto& f) {
         f.game->RecordAdEvent(AdAction::Show, AdType::Interstitial, "NetA", "unit-1");
       },
       R"({"t":0.0,"sdk":"game_analytics","kind":"ad","action":"Show","adType":"Interstitial","network":"NetA","placement":"unit-1"})"},
      {[](auto& f) {
         f.game->RecordAdEvent(AdAction::FailedShow, AdType::OfferWall, "NetB", "AppOpen");
       },
       R"({"t":0.0,"sdk":"game_analytics","kind":"ad","action":"FailedShow","adType":"OfferWall","network":"NetB","placement":"AppOpen"})"},
      {[](auto& f) {
         // Three values for one partner are gathered into a single object under its name, in the
         // order they were set, and "1" and "0" stay strings.
         DataSharingRecord record;
         record.SetPartnerValue("partner_x", "eea", "1")
             .SetPartnerValue("partner_x", "ad_personalization", "1")
             .SetPartnerValue("partner_x", "ad_user_data", "0");
         f.attribution->RecordDataSharing(record);
       },
       R"({"t":0.0,"sdk":"attribution","kind":"data_sharing","options":{"partner_x":{"eea":"1","ad_personalization":"1","ad_user_data":"0"}}})"},
      {[](auto& f) {
         f.attribution->RecordAdRevenue(AdRevenueRecord("source_a")
                                            .SetRevenue(0.5, "USD")
                                            .SetNetwork("NetA")
                                            .SetUnit("INTER_u1")
                                            .SetPlacement("p1"));
       },
       R"({"t":0.0,"sdk":"attribution","kind":"ad_revenue","source":"source_a","revenue":0.5,"currency":"USD","network":"NetA","unit":"INTER_u1","placement":"p1"})"},
      {[](auto& f) {
         // With no network, unit or placement set, those keys are left out of the line altogether,
         // not written as empty strings.
         f.attribution->RecordAdRevenue(AdRevenueRecord("source_b").SetRevenue(0.125, "EUR"));
       },
       R"({"t":0.0,"sdk":"attribution","kind":"ad_revenue","source":"source_b","revenue":0.125,"currency":"EUR"})"},
  };
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    // Sending and collecting the expectation in the same step makes the expected order the sending
    // order.
    c.send(*this);
    expected.push_back(c.line);
  }
  // The log is still open here, so this passes only if every line has reached the file by the time
  // its send returns.
  EXPECT_EQ(ReadLines(path), expected);
  EXPECT_EQ(recorder->lines(), expected);
  EXPECT_EQ(file->written(), cases.size());
}

TEST_F(EventLogTest, TimeIsGameSecondsAndWorkerThreadEventsAreWrittenOnTheMainThreadInOrder) {
  Seconds(0.5);
  app->LogEvent("first");
  // Joining at once means the worker's call has returned before the file is read. A count of one
  // line then shows that the event is waiting, not that the thread has yet to run.
  std::thread([&] { app->LogEvent("from_worker", "n", 1); }).join();
  EXPECT_EQ(ReadLines(path).size(), 1u);  // handed over, not yet written
  game->RecordDesignEvent("after");       // main thread: at once
  // The next frame writes the waiting event. It therefore lands after "after", although it was
  // sent before it: the order in the log is the order of writing.
  Frames(1);
  auto events = recorder->events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0]["name"], "first");
  EXPECT_EQ(events[1]["text"], "after");
  EXPECT_EQ(events[2]["name"], "from_worker");
  // A worker event carries the time of the frame that wrote it, not the moment the worker sent it.
  EXPECT_DOUBLE_EQ(events[2]["t"].get<double>(), engine::Time::timeAsDouble());
  // Slightly under the 0.5 s that was run, to leave room for rounding in the summed frame steps.
  EXPECT_GE(events[0]["t"].get<double>(), 0.49);
  EXPECT_EQ(ReadLines(path).size(), 3u);
}

TEST_F(EventLogTest, FullDiskDropsEventsWithOneLogLineAndTheGameGoesOn) {
  // On Linux /dev/full opens normally and fails each write with "no space left", so this covers a
  // failure at writing rather than at opening.
  auto full = std::make_shared<sdk::EventLog>("/dev/full");
  sdk::GameplayAnalyticsSimulator sink(full);
  sink.Initialize();
  for (int i = 0; i < 5; ++i) sink.RecordDesignEvent("x");
  EXPECT_TRUE(full->failed());
  // Every one of the five events is counted as dropped, while the log line is written once per
  // file log, not once per event.
  EXPECT_EQ(full->dropped(), 5u);
  EXPECT_EQ(log().Count("cannot be written"), 1);
}

TEST_F(EventLogTest, UnwritablePathDropsEventsWithOneLogLine) {
  std::string blocker = FreshPath("a_file");
  std::ofstream(blocker) << "x";
  // A path below a regular file cannot be opened by any user, root included, which makes this
  // failure more dependable than one based on permissions.
  auto unwritable = std::make_shared<sdk::EventLog>(blocker + "/events.jsonl");
  sdk::AppAnalyticsSimulator sink(unwritable);
  sink.LogEvent("a");
  sink.LogEvent("b");
  EXPECT_TRUE(unwritable->failed());
  EXPECT_EQ(unwritable->dropped(), 2u);
  EXPECT_EQ(log().Count("cannot be written"), 1);
}

// Events sent while collection is off are lost, not queued: switching it back on brings only
// "kept" to the recorder.
TEST_F(EventLogTest, CollectionOffDropsAppAnalyticsEvents) {
  app->SetCollectionEnabled(false);
  app->LogEvent("dropped");
  app->SetCollectionEnabled(true);
  app->LogEvent("kept");
  ASSERT_EQ(recorder->events().size(), 1u);
  EXPECT_EQ(recorder->Named("kept").size(), 1u);
}

TEST_F(EventLogTest, GameplayAnalyticsBeforeInitializeDropsWithOneWarning) {
  // A separate simulator is needed because SetUp has already initialised the fixture's one. It
  // writes straight to the recorder, so nothing reaches the file.
  sdk::GameplayAnalyticsSimulator early(recorder);
  early.RecordDesignEvent("a");
  early.RecordProgressionEvent(ProgressStatus::Start, "Level_1");
  EXPECT_TRUE(recorder->events().empty());
  EXPECT_EQ(log().Count("not initialised yet"), 1);
  early.Initialize();
  early.RecordDesignEvent("b");
  // Only "b" arrives, so Initialize does not replay the two events sent before it.
  EXPECT_EQ(recorder->DesignTexts(), std::vector<std::string>{"b"});
  // A status outside the three is not an event.
  early.RecordProgressionEvent(static_cast<ProgressStatus>(7), "Level_1");
  EXPECT_EQ(recorder->events().size(), 1u);
}

TEST_F(EventLogTest, ImpressionsReachGameplayAnalyticsOnlyOnceSubscribed) {
  AdImpression impression{"NetA", "unit-9", "INTER", "home", 0.002, "USD"};
  // Publish returns whether anyone received the impression. This first one is not kept for later
  // subscribers, so the recorder holds a single line after the second.
  EXPECT_FALSE(AdImpressionFeed::Publish(impression));
  game->SubscribeToImpressionRevenue();
  EXPECT_TRUE(game->subscribedToImpressionRevenue());
  EXPECT_TRUE(AdImpressionFeed::Publish(impression));
  EXPECT_EQ(
      recorder->lines(),
      std::vector<std::string>{
          R"({"t":0.0,"sdk":"game_analytics","kind":"impression","network":"NetA","adUnit":"unit-9","format":"INTER","placement":"home","revenue":0.002,"currency":"USD"})"});
  game.reset();  // the SDK going away leaves the feed
  EXPECT_FALSE(AdImpressionFeed::HasSubscriber());
}

TEST_F(EventLogTest, AttributionHoldsRecordsUntilStartedAndDropsUnusableOnes) {
  sdk::AttributionSimulator late(recorder);
  late.RecordDataSharing(DataSharingRecord(true));
  late.RecordAdRevenue(AdRevenueRecord("s").SetRevenue(1, "USD"));
  // An empty source and, in the next record, a revenue that is not a number are rejected on
  // arrival, each with its own log line. Of four records, two are held and two dropped.
  late.RecordAdRevenue(AdRevenueRecord("").SetRevenue(1, "USD"));
  late.RecordAdRevenue(AdRevenueRecord("s").SetRevenue(std::nan(""), "USD"));
  EXPECT_EQ(late.heldCount(), 2u);
  EXPECT_EQ(log().Count("was dropped"), 2);
  EXPECT_TRUE(recorder->events().empty());
  // Starting the SDK sends the held records in the order they were recorded: data sharing first,
  // then ad revenue.
  late.Initialize();
  ASSERT_EQ(recorder->events().size(), 2u);
  EXPECT_EQ(recorder->events()[0]["kind"], "data_sharing");
  EXPECT_EQ(recorder->events()[0]["enabled"], true);
  EXPECT_EQ(recorder->events()[1]["kind"], "ad_revenue");
}

}  // namespace

// A recorder with a limit keeps the latest events only, and counts them all.
TEST(EventRecorderLimit, KeepsTheLatestAndCountsEveryEvent) {
  sdk::EventRecorder recent(3);
  // Writes n = 0 to 4 into a recorder limited to 3: 0 and 1 are pushed out, 2, 3 and 4 remain, and
  // total still says 5.
  for (int i = 0; i < 5; ++i) recent.Write(sdk::Json{{"n", i}});
  EXPECT_EQ(recent.total(), 5u);
  ASSERT_EQ(recent.events().size(), 3u);
  EXPECT_EQ(recent.events().front()["n"], 2);
  EXPECT_EQ(recent.events().back()["n"], 4);
  sdk::EventRecorder all;
  for (int i = 0; i < 5; ++i) all.Write(sdk::Json{{"n", i}});
  EXPECT_EQ(all.events().size(), 5u);
  // Clear resets the running total as well as the stored events.
  all.Clear();
  EXPECT_EQ(all.total(), 0u);
}
