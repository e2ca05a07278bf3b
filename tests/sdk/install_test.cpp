// The app's SDK set: installed per launch, reached through the kinds' Get(), gone at launch end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "sdk/install_sdks.h"
#include "support/files.h"
#include "support/launch_fixture.h"

namespace {

using namespace platform;

class InstallTest : public testing_support::LaunchFixture {};

TEST_F(InstallTest, SimulatedSetWritesTheEventLogIntoTheDataDirectoryAndEndsWithTheLaunch) {
  const testing_support::ScratchDir scratch("voltlift-install");
  const std::filesystem::path& dir = scratch.path();
  // Written before the install call because the held values are loaded during it. The number 9 is
  // then held as the text "9".
  std::ofstream(dir / "remote_config.json") << R"({"StartInter": 9})";
  // Each kind's Get() must return the very object listed in the returned set, hence the address
  // comparisons below.
  auto sdks = sdk::InstallSimulatedSdks({.dataDirectory = dir.string(),
                                         .contentDirectory = VOLTLIFT_CONTENT_DIR,
                                         .remoteConfig = {.fetchLatencySeconds = 0}});
  EXPECT_EQ(&AppAnalytics::Get(), sdks.appAnalytics);
  EXPECT_EQ(&Consent::Get(), sdks.consent);
  EXPECT_EQ(sdks.remoteConfig->heldValues().at("StartInter"), "9");  // the data directory's copy
  GameplayAnalytics::Get().Initialize();
  AppAnalytics::Get().LogEvent("Level_Start", "Level", 1);
  GameplayAnalytics::Get().RecordProgressionEvent(ProgressStatus::Start, "Level_1");
  Attribution::Get().RecordDataSharing(DataSharingRecord().SetPartnerValue("p", "k", "v"));
  // One event from each of the three SDKs, all through the same log. Only gameplay analytics
  // needed an explicit Initialize for its event to count.
  EXPECT_EQ(sdks.eventLog->written(), 3u);
  std::ifstream in(dir / "events.jsonl");
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, R"({"t":0.0,"sdk":"app_analytics","name":"Level_Start","params":{"Level":1}})");

  // Ending the launch uninstalls the services. Get() can still be called afterwards: the events go
  // nowhere, and two lost events give only one log line.
  Relaunch();
  EXPECT_FALSE(AppAnalytics::IsInstalled());
  EXPECT_FALSE(Consent::IsInstalled());
  AppAnalytics::Get().LogEvent("lost");
  AppAnalytics::Get().LogEvent("lost");
  EXPECT_EQ(log().Count("app analytics SDK is not installed"), 1);
}

TEST_F(InstallTest, ScriptedSetSharesOneRecorderAcrossKinds) {
  auto sdks = sdk::InstallScriptedSdks();
  GameplayAnalytics::Get().Initialize();
  AppAnalytics::Get().LogEvent("Score", "Win_Score", "Doubled");
  GameplayAnalytics::Get().RecordDesignEvent("Socre: Win_Score: Doubled");
  Attribution::Get().RecordAdRevenue(AdRevenueRecord("src").SetRevenue(0.5, "USD"));
  // With one recorder behind all three kinds, the order of events across SDKs can be checked,
  // which separate recorders could not show.
  ASSERT_EQ(sdks.recorder->events().size(), 3u);
  EXPECT_EQ(sdks.recorder->events()[0]["sdk"], "app_analytics");
  EXPECT_EQ(sdks.recorder->events()[1]["sdk"], "game_analytics");
  EXPECT_EQ(sdks.recorder->events()[2]["sdk"], "attribution");
  EXPECT_EQ(&RemoteConfig::Get(), sdks.remoteConfig);
}

}  // namespace
