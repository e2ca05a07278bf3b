/*
 * Drives the game's start-up object against scripted SDKs, where each test decides when a
 * dependency check, fetch or SDK start is answered. LoadServices loads the scene and the first
 * frame runs Start, so saved preferences have to be written before the load and flags that Start
 * sets have to be changed after that frame. Later steps depend on game time: the ad SDK routine
 * runs 3 s after Start and asks for the secondary SDK 1 s after the primary. The tests step just
 * short of and just past those moments, then count the calls the SDKs received. The rest covers
 * app-open adverts on resume and a duplicate start-up object.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <thread>

#include "analytics/analytics_forms.h"
#include "platform/preference_store.h"
#include "startup/event_handler.h"
#include "startup_fixture.h"
#include "state/game_constants.h"
#include "state/save_data_progress.h"

namespace {

using game::Data;
using game::GameConstants;
using platform::DependencyStatus;

class DataTest : public testing_support::StartupFixture {};

TEST_F(DataTest, StartUpSequenceRunsInOrderOnStart) {
  // Saved before the services load, so that start-up finds it and Coins reads 777 after the first
  // frame.
  engine::Prefs::SetString(game::SaveDataProgress::kKey, R"({"Coins": 777})");
  LoadServices();
  EXPECT_EQ(sdks.appAnalytics->dependencyCheckCalls(), 0);  // nothing before Start
  Frames(1);
  EXPECT_FALSE(engine::Application::runInBackground());
  EXPECT_EQ(sdks.appAnalytics->dependencyCheckCalls(), 1);
  EXPECT_TRUE(sdks.gameAnalytics->initialized());
  EXPECT_TRUE(sdks.gameAnalytics->subscribedToImpressionRevenue());
  EXPECT_EQ(GameConstants::Instance().Coins, 777);
  EXPECT_TRUE(GameConstants::canShowAppOpen);
  EXPECT_EQ(sdks.consent->updateCalls(), 1);
  EXPECT_FALSE(sdks.consent->lastRequest()->debugOptions);  // no test settings by default

  // The SDK start routine comes 3 s later: primary first, the secondary 1 s after it.
  Seconds(2.9);
  EXPECT_EQ(PrimaryStarts(), 0);
  // 2.9 s and then 0.2 s bracket the 3 s delay. The further 1.0 s below brings the total to about
  // 4.1 s, just past the secondary's turn at 4 s.
  Seconds(0.2);
  EXPECT_EQ(PrimaryStarts(), 1);
  EXPECT_EQ(SecondaryStarts(), 0);
  Seconds(1.0);
  ASSERT_EQ(SecondaryStarts(), 1);
  // Having been asked to start is not enough: the flag changes, and the ad formats are set up,
  // only when the SDK reports that it has started.
  EXPECT_FALSE(GameConstants::isAdmobInitialized);
  secondary->AnswerStarted();
  EXPECT_TRUE(GameConstants::isAdmobInitialized);
  EXPECT_EQ(SecondaryFormatSetUps(), 1u);
}

// The check completes on a worker thread; the flag, the first fetch and the collection switch
// reach the game on the main thread, at the next frame.
TEST_F(DataTest, DependencyCheckCompletionReachesTheGameOnlyOnTheMainThread) {
  LoadServices();
  Frames(1);
  std::thread::id worker;
  // The call hands back the id of the thread that completed the check, which lets the next line
  // confirm that it really was another thread.
  ASSERT_TRUE(sdks.appAnalytics->CompleteDependencyCheck(DependencyStatus::Available, &worker));
  EXPECT_NE(worker, std::this_thread::get_id());
  // Everything up to the next frame must look untouched. A handler that ran directly on the worker
  // would already have set the flag or started the fetch.
  EXPECT_FALSE(Data::firebaseLoaded);
  EXPECT_EQ(sdks.remoteConfig->fetchCalls(), 0);
  EXPECT_TRUE(sdks.appAnalytics->collectionSwitchThreads().empty());

  Frames(1);
  EXPECT_TRUE(Data::firebaseLoaded);
  EXPECT_EQ(sdks.remoteConfig->fetchCalls(), 1);
  EXPECT_EQ(sdks.remoteConfig->lastCacheExpiration(), 0.0);
  EXPECT_TRUE(log().Contains("Fetching data..."));
  auto switches = sdks.appAnalytics->collectionSwitchThreads();
  ASSERT_EQ(switches.size(), 1u);
  EXPECT_EQ(switches[0], std::this_thread::get_id());
  EXPECT_TRUE(sdks.appAnalytics->collectionEnabled());
}

TEST_F(DataTest, FailedDependencyCheckKeepsAppAnalyticsOffButSendsGameAnalytics) {
  LoadServices();
  Frames(1);
  ASSERT_TRUE(sdks.appAnalytics->CompleteDependencyCheck(DependencyStatus::Unavailable));
  Frames(1);
  EXPECT_FALSE(Data::firebaseLoaded);
  EXPECT_TRUE(log().Contains("Could not resolve all app analytics dependencies : Unavailable"));
  EXPECT_EQ(sdks.remoteConfig->fetchCalls(), 0);
  EXPECT_EQ(sdks.appAnalytics->collectionSwitchThreads().size(), 1u);  // still switched on

  data->FetchRemoteData();  // at a level change: nothing while the SDK is not ready
  EXPECT_EQ(sdks.remoteConfig->fetchCalls(), 0);

  // Removes what start-up itself recorded, so the counts below cover only the two events sent
  // next.
  sdks.recorder->Clear();
  game::analytics::DesignPair("Update_Rocket", "With_Cash", "Rocket_Speed");
  game::EventHandler::Instance()->SendProgressionEvent(game::ProgressionStatus::Start, 4);
  EXPECT_TRUE(sdks.recorder->Of("app_analytics").empty());
  EXPECT_EQ(sdks.recorder->DesignTexts(),
            std::vector<std::string>{"Update_Rocket: With_Cash: Rocket_Speed"});
  // The design event and the progression event. Both reach gameplay analytics although app
  // analytics is unavailable.
  EXPECT_EQ(sdks.recorder->Of("game_analytics").size(), 2u);
}

TEST_F(DataTest, FetchAtLevelChangeOnceTheSdkIsReady) {
  LoadServices();
  Frames(1);
  sdks.appAnalytics->CompleteDependencyCheck(DependencyStatus::Available);
  Frames(1);
  // Settles the fetch made by start-up, with a failure, to show that a failed first fetch does not
  // stop the next level change from fetching again.
  sdks.remoteConfig->AnswerFetchFailure();
  Frames(2);
  data->FetchRemoteData();
  EXPECT_EQ(sdks.remoteConfig->fetchCalls(), 2);
}

// A level change before the SDKs have reported their start must not ask them again: a second
// request would set the ad formats up a second time.
TEST_F(DataTest, RepeatedStartRequestsWhileAStartIsUnderWayStartEachSdkOnce) {
  LoadServices();
  Frames(1);
  Seconds(3.1);
  ASSERT_EQ(PrimaryStarts(), 1);
  // The requests fall at about 3.1, 3.5 and 3.9 s, all after the primary was asked and before the
  // secondary's turn at about 4 s, when a repeated routine could ask twice.
  for (int i = 0; i < 3; ++i) {
    data->StartLoadingSDKS();
    Seconds(0.4);
  }
  // Longer than the 1 s gap between the SDKs, so a second secondary start caused by the last
  // request would have happened by now.
  Seconds(1.5);
  EXPECT_EQ(PrimaryStarts(), 1);
  EXPECT_EQ(SecondaryStarts(), 1);
  primary->AnswerStarted();
  secondary->AnswerStarted();
  EXPECT_TRUE(GameConstants::isMaxInitialized);
  EXPECT_EQ(SecondaryFormatSetUps(), 1u);
  // Counts every call to the primary, not just starts, so that a repeated format set-up would show
  // as well.
  size_t primaryCalls = primary->calls().size();

  // Started: later runs of the routine ask nothing either.
  data->StartLoadingSDKS();
  Seconds(1.5);
  EXPECT_EQ(PrimaryStarts(), 1);
  EXPECT_EQ(SecondaryStarts(), 1);
  EXPECT_EQ(primary->calls().size(), primaryCalls);  // no format set up again
  EXPECT_EQ(SecondaryFormatSetUps(), 1u);
}

TEST_F(DataTest, NoAdSdkStartsWhileAdsAreSwitchedOff) {
  engine::Prefs::SetString(game::SaveDataProgress::kKey, R"({"canShowAd": false})");
  LoadServices();
  Frames(1);
  // Past both the 3 s delay and the 1 s gap, so neither SDK is merely late.
  Seconds(5);
  data->StartLoadingSDKS();
  Seconds(2);
  EXPECT_EQ(PrimaryStarts(), 0);
  EXPECT_EQ(SecondaryStarts(), 0);

  // Switched back on (by the remote setting): the next level change starts them.
  GameConstants::Instance().canShowAd = true;
  data->StartLoadingSDKS();
  // A direct call to the routine skips the 3 s start-up delay: the primary is asked at once and
  // the secondary 1 s later.
  Seconds(1.1);
  EXPECT_EQ(PrimaryStarts(), 1);
  EXPECT_EQ(SecondaryStarts(), 1);
}

struct ResumeCase {
  const char* name;
  // True leaves the app paused, so no resume ever happens in that case.
  bool paused;
  bool canShowAppOpen;
  bool adsRemoved;
  bool maxInitialized;
  bool offAds;
  size_t shown;
  // GoogleTest finds this by argument-dependent lookup and prints the case's name on failure
  // instead of its raw bytes.
  friend void PrintTo(const ResumeCase& c, std::ostream* os) { *os << c.name; }
};

class ResumeCheckTest : public testing_support::StartupFixture,
                        public ::testing::WithParamInterface<ResumeCase> {};

TEST_P(ResumeCheckTest, AppOpenAdvertOnlyOnAResumeThatPassesEveryCondition) {
  const ResumeCase& c = GetParam();
  LoadServices();
  Frames(1);
  // Set after the first frame because Start itself turns canShowAppOpen on and would overwrite an
  // earlier value.
  GameConstants::canShowAppOpen = c.canShowAppOpen;
  GameConstants::isMaxInitialized = c.maxInitialized;
  GameConstants::Instance().AdsRemoved = c.adsRemoved;
  GameConstants::Instance().OffAds = c.offAds;
  eng().SetPause(true);
  if (!c.paused) eng().SetPause(false);
  EXPECT_EQ(AppOpenRequests(), c.shown);
}

// Every case after "Resume" differs from it in exactly one input, so a failure points to the one
// condition that was not honoured. The names become part of the test names and must be unique,
// with letters, digits or underscores only.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResumeCheckTest,
    ::testing::Values(ResumeCase{"Resume", false, true, false, true, false, 1},
                      ResumeCase{"Pause", true, true, false, true, false, 0},
                      ResumeCase{"BeforeStartUp", false, false, false, true, false, 0},
                      ResumeCase{"AdsRemoved", false, true, true, true, false, 0},
                      ResumeCase{"PrimaryNotStarted", false, true, false, false, false, 0},
                      ResumeCase{"OffAds", false, true, false, true, true, 0}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(DataTest, ASecondDataRemovesItselfAndStartsNothing) {
  LoadServices();
  Frames(1);
  LoadScene(1, [] { engine::GameObject::Create("Data")->AddComponent<Data>(); });
  // Gives the second object time both to remove itself and to run a Start, had it wrongly kept
  // going. The call counts below still being 1 shows that it did not.
  Frames(2);
  EXPECT_EQ(engine::FindObjectsOfType<Data>().size(), 1u);
  EXPECT_EQ(Data::Instance(), data);
  EXPECT_EQ(sdks.appAnalytics->dependencyCheckCalls(), 1);
  EXPECT_EQ(sdks.consent->updateCalls(), 1);
}

}  // namespace
