/*
 * Checks how the remote configuration receiver turns what the service holds into fields of the
 * shared GameConstants. Values travel one way: a fetch is started and answered, a success
 * activates the held values, and SetRecievedData writes them to the game state. Some tests drive
 * that whole path, others set the active values on the service double and call SetRecievedData
 * directly. A receiver must be created first in either case, since its creation sets the static
 * Instance and copies the saved record.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "platform/preference_store.h"
#include "startup_fixture.h"
#include "state/game_constants.h"
#include "state/save_data_progress.h"

namespace {

using game::FirebaseRemote;
using game::GameConstants;

// Every key the service holds, with values that differ from the defaults.
sdk::ConfigValues Held() {
  return {{"Move_Camera", "false"},
          {"Internet_Must", "true"},
          {"MaxAdmob_Impression", "false"},
          {"Show_Ads_With_Version", "true"},
          {"Version_Number", ""},
          {"LevelPerAd", "3"},
          {"StartInter", "5"},
          {"UpdateBatteryLevel", "7"},
          {"Off_Ads_For_Version", "false"},
          {"Show_Meta", "false"},
          {"Off_AppOpen", "true"}};
}

class RemoteConfigTest : public testing_support::StartupFixture {
 protected:
  FirebaseRemote* MakeRemote() {
    // The receiver is created inside a scene load, as in the game, and Instance is read only
    // afterwards. The returned pointer is borrowed; the scene's object owns the component.
    LoadScene(0,
              [] { engine::GameObject::Create("FirebaseRemote")->AddComponent<FirebaseRemote>(); });
    return FirebaseRemote::Instance.get();
  }
  // A fetch answered by `answer`, run until its completion step (and any activation) is done.
  void Fetch(const std::function<void()>& answer) {
    // The request has to be under way before `answer` runs, because the double answers a fetch
    // that is waiting.
    engine::Task<void> done = FirebaseRemote::Instance->FetchDataAsync();
    answer();
    // The limit turns a fetch that never completes into a failure instead of a hang. ASSERT leaves
    // only this helper, so the calling test still goes on after it.
    ASSERT_TRUE(RunUntil([&] { return done.IsDone(); }, 10));
    Frames(3);  // activation and its continuation
  }
};

TEST_F(RemoteConfigTest, SuccessfulFetchWritesTheGameStateAfterActivation) {
  // A saved record: the service object copies it when it is created.
  engine::Prefs::SetString(game::SaveDataProgress::kKey,
                           R"({"adPerMeta": 4, "SizeForQuality": 1024, "startInterFrom": 9})");
  FirebaseRemote* remote = MakeRemote();
  ASSERT_NE(remote, nullptr);
  // The receiver's copies have other names than the saved fields: adPerMeta 4 arrives as
  // showMetaAdPerLevel, startInterFrom 9 as startInterAd.
  EXPECT_EQ(remote->showMetaAdPerLevel, 4);
  EXPECT_EQ(remote->sizeForQuality, 1024);
  EXPECT_EQ(remote->startInterAd, 9);
  // Until the service names a version, the receiver holds the running app's own.
  EXPECT_EQ(FirebaseRemote::versionNumber, engine::Application::version());

  Fetch([&] { sdks.remoteConfig->AnswerFetchSuccess(Held()); });
  EXPECT_TRUE(log().Contains("Fetch completed successfully!"));
  EXPECT_TRUE(log().Contains("Remote data loaded and ready (last fetch time "));
  EXPECT_EQ(sdks.remoteConfig->activateCalls(), 1);

  const GameConstants& gc = GameConstants::Instance();
  EXPECT_FALSE(gc.moveCamera);
  EXPECT_TRUE(gc.checkInternet);
  EXPECT_FALSE(gc.MaxAdmobImpression);
  EXPECT_EQ(gc.levelPerAd, 3);
  EXPECT_EQ(gc.startInterFrom, 5);  // the first level-complete interstitial comes at level 5
  EXPECT_EQ(gc.UpgradeBatteryLevel, 7);
  EXPECT_FALSE(gc.showMeta);
  EXPECT_TRUE(gc.offAppOpenAd);
  EXPECT_TRUE(gc.canShowAd);
  EXPECT_FALSE(gc.OffAds);
  // Never changed by the service: written back as copied.
  EXPECT_EQ(gc.adPerMeta, 4);
  EXPECT_EQ(gc.SizeForQuality, 1024);
}

// Numbers are cut to 32 bits, not clamped: 4294967303 - 4294967296 leaves 7, and a value whose low
// 32 bits are all set reads as -1 in a signed int.
TEST_F(RemoteConfigTest, WholeNumbersKeepTheirLow32Bits) {
  MakeRemote();
  sdk::ConfigValues values = Held();
  values["LevelPerAd"] = "4294967303";  // 2^32 + 7
  values["StartInter"] = "-1";
  values["UpdateBatteryLevel"] = "8589934591";  // 2^33 - 1: all low bits set
  // Skips the fetch and the activation, so only the conversion of the texts is under test and no
  // frames have to run.
  sdks.remoteConfig->SetActiveValues(values);
  FirebaseRemote::Instance->SetRecievedData();
  EXPECT_EQ(GameConstants::Instance().levelPerAd, 7);
  EXPECT_EQ(GameConstants::Instance().startInterFrom, -1);
  EXPECT_EQ(GameConstants::Instance().UpgradeBatteryLevel, -1);
}

TEST_F(RemoteConfigTest, MissingOrUnreadableKeysKeepTheCurrentValues) {
  MakeRemote();
  // Two of the eleven keys are present, and neither text can be read as its type; the other nine
  // are absent. Both situations must end with the value that stood before.
  sdks.remoteConfig->SetActiveValues({{"StartInter", "soon"}, {"Show_Meta", "maybe"}});
  FirebaseRemote::Instance->SetRecievedData();
  const GameConstants& gc = GameConstants::Instance();
  EXPECT_EQ(gc.startInterFrom, 2);
  EXPECT_TRUE(gc.showMeta);
  EXPECT_EQ(gc.UpgradeBatteryLevel, 5);
  EXPECT_TRUE(gc.canShowAd);
  // The log tells the two situations apart: an absent key is named, an unreadable one is quoted
  // with its text.
  EXPECT_TRUE(log().Contains("Remote config holds no 'Off_AppOpen'"));
  EXPECT_TRUE(log().Contains("'StartInter' = \"soon\""));
}

// Failed fetches change nothing and say why.
struct FailedFetch {
  // Becomes the suffix of the generated test name, so it has to be unique and made of characters
  // valid in an identifier.
  const char* name;
  std::function<void(sdk::ScriptedRemoteConfig&)> answer;
  // Each entry must occur somewhere in the log; their order is not checked.
  std::vector<std::string> lines;
  friend void PrintTo(const FailedFetch& c, std::ostream* os) { *os << c.name; }
};

class FailedFetchTest : public RemoteConfigTest,
                        public ::testing::WithParamInterface<FailedFetch> {};

// Held() brings startInterFrom to 5 and the test then sets 11. If a failed fetch applied the still
// active values again, the 11 would turn back into 5.
TEST_P(FailedFetchTest, LeavesEveryValueAsItWas) {
  MakeRemote();
  // An earlier fetch succeeded with other values; they must not be applied again either.
  Fetch([&] { sdks.remoteConfig->AnswerFetchSuccess(Held()); });
  GameConstants::Instance().startInterFrom = 11;
  // The successful fetch has already logged "Remote data loaded", so without this the check that
  // the line is absent would fail.
  log().Clear();
  int activations = sdks.remoteConfig->activateCalls();

  Fetch([&] { GetParam().answer(*sdks.remoteConfig); });
  for (const std::string& line : GetParam().lines) EXPECT_TRUE(log().Contains(line)) << line;
  EXPECT_FALSE(log().Contains("Remote data loaded"));
  EXPECT_EQ(sdks.remoteConfig->activateCalls(), activations);
  EXPECT_EQ(GameConstants::Instance().startInterFrom, 11);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, FailedFetchTest,
    ::testing::Values(
        FailedFetch{"Throttled",
                    [](sdk::ScriptedRemoteConfig& rc) { rc.AnswerFetchThrottled(1860.25); },
                    {"Fetch encountered an error.", "Fetch throttled until 1860.25"}},
        FailedFetch{
            "Failed",
            [](sdk::ScriptedRemoteConfig& rc) { rc.AnswerFetchFailure("no network"); },
            {"Fetch encountered an error.", "Fetch failed for unknown reason : no network"}},
        FailedFetch{"Canceled",
                    [](sdk::ScriptedRemoteConfig& rc) { rc.CancelFetch(); },
                    {"Fetch canceled."}},
        FailedFetch{"StillPending",
                    [](sdk::ScriptedRemoteConfig& rc) {
                      // The status is set before the fetch is ended, so the completion step finds
                      // it pending. CancelFetch is still needed to let the wait in Fetch finish.
                      platform::FetchInfo pending;
                      pending.lastFetchStatus = platform::FetchStatus::Pending;
                      rc.SetInfo(pending);
                      rc.CancelFetch();
                    },
                    {"Latest Fetch call still pending."}}),
    [](const auto& param) { return std::string(param.param.name); });

// The version gate: advertising switched for the one version named, on for every other.
struct GateCase {
  const char* name;
  const char* appVersion;
  const char* remoteVersion;
  // Together with offAdsForVersion this counts only when the two versions are equal. In the cases
  // where they differ, canShowAd is expected true and OffAds false.
  bool showAdsWithVersion;
  bool offAdsForVersion;
  bool canShowAd;
  bool offAds;
  friend void PrintTo(const GateCase& c, std::ostream* os) { *os << c.name; }
};

class VersionGateTest : public RemoteConfigTest, public ::testing::WithParamInterface<GateCase> {
 protected:
  // Gives the launch the version of the case. gtest sets the parameter before it builds the
  // fixture, so GetParam can be used this early.
  engine::LaunchConfig Config() override {
    engine::LaunchConfig config;
    config.version = GetParam().appVersion;
    return config;
  }
};

TEST_P(VersionGateTest, SwitchesAdvertisingForTheNamedVersionOnly) {
  const GateCase& c = GetParam();
  MakeRemote();
  // Both flags start at "ads off", so a case that expects ads on passes only if the gate really
  // writes both.
  GameConstants::Instance().OffAds = true;  // whatever stood before
  GameConstants::Instance().canShowAd = false;
  sdk::ConfigValues values = Held();
  values["Version_Number"] = c.remoteVersion;
  values["Show_Ads_With_Version"] = c.showAdsWithVersion ? "true" : "false";
  values["Off_Ads_For_Version"] = c.offAdsForVersion ? "true" : "false";
  sdks.remoteConfig->SetActiveValues(values);
  FirebaseRemote::Instance->SetRecievedData();
  EXPECT_EQ(GameConstants::Instance().canShowAd, c.canShowAd);
  EXPECT_EQ(GameConstants::Instance().OffAds, c.offAds);
  EXPECT_EQ(FirebaseRemote::Instance->offAds, c.offAds);
  // The receiver takes over the version named by the service even when it is not the running one.
  EXPECT_EQ(FirebaseRemote::versionNumber, c.remoteVersion);
}

// Versions are compared as text, not as numbers: "1.2" and "1.2.0" count as different, so that
// case behaves like any other version.
INSTANTIATE_TEST_SUITE_P(
    Cases, VersionGateTest,
    ::testing::Values(GateCase{"NamedVersion", "1.2", "1.2", false, true, false, true},
                      GateCase{"OtherVersion", "1.3", "1.2", false, true, true, false},
                      GateCase{"ExactTextOnly", "1.2", "1.2.0", false, true, true, false},
                      GateCase{"NoVersionNamed", "1.2", "", false, true, true, false},
                      GateCase{"NamedVersionAdsOn", "1.2", "1.2", true, false, true, false}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(RemoteConfigTest, ASecondReceiverRemovesItself) {
  FirebaseRemote* first = MakeRemote();
  LoadScene(1, [] { engine::GameObject::Create("Again")->AddComponent<FirebaseRemote>(); });
  // The duplicate's removal takes effect during a frame, so one has to pass before the objects are
  // counted.
  Frames(1);
  EXPECT_EQ(FirebaseRemote::Instance.get(), first);
  EXPECT_EQ(engine::FindObjectsOfType<FirebaseRemote>().size(), 1u);
}

}  // namespace
