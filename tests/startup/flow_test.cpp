#include <gtest/gtest.h>

#include "level/game_manager.h"
#include "platform/preference_store.h"
#include "scenes/launch_scene.h"
#include "scenes/scenes.h"
#include "startup_fixture.h"
#include "state/game_constants.h"
#include "state/save_data_progress.h"

namespace {

using game::GameConstants;

class StartupFlowTest : public testing_support::StartupFixture {
 protected:
  int Scene() { return engine::SceneManager::GetActiveSceneBuildIndex(); }
};

// From the first launch to the game scene, then a level change through the restart scene, with
// the services alive throughout.
TEST_F(StartupFlowTest, FirstLaunchToTheGameAndALevelChange) {
  scenes::RegisterScenes();
  eng().LoadSceneNow(scenes::kLaunchScene);
  Frames(1);
  sdks.appAnalytics->CompleteDependencyCheck(platform::DependencyStatus::Available);
  Frames(1);
  ASSERT_TRUE(sdks.remoteConfig->AnswerFetchSuccess(
      {{"Show_Meta", "false"}, {"StartInter", "4"}, {"Version_Number", ""}}));
  ASSERT_TRUE(engine::UI::PressButton(scenes::kAcceptButtonName));
  ASSERT_TRUE(RunUntil([&] { return Scene() == 2; }, 60 * 4));
  ASSERT_TRUE(game::GameManager::inst);
  EXPECT_FALSE(GameConstants::Instance().showMeta);
  EXPECT_EQ(GameConstants::Instance().startInterFrom, 4);

  Seconds(3);  // the SDK start routine, 3 s after start-up
  EXPECT_EQ(PrimaryStarts(), 1);
  EXPECT_EQ(SecondaryStarts(), 1);

  int level = GameConstants::Instance().currentLevelNo;
  game::GameManager::inst->NextLevel();
  EXPECT_EQ(sdks.remoteConfig->fetchCalls(), 2);
  Frames(1);
  EXPECT_EQ(Scene(), 3);
  EXPECT_EQ(GameConstants::Instance().currentLevelNo, level + 1);
  ASSERT_TRUE(RunUntil([&] { return Scene() == 2; }, 60 * 3));
  Seconds(1.5);
  EXPECT_EQ(PrimaryStarts(), 1);  // still under way: not asked again
  EXPECT_EQ(SecondaryStarts(), 1);
  EXPECT_EQ(engine::FindObjectsOfType<game::Data>().size(), 1u);
  EXPECT_TRUE(game::FirebaseRemote::Instance);
}

// The SDK start routine runs again at every level change: SDKs that were off at launch start at
// the next level change once ads are allowed, the secondary one second after the primary.
TEST_F(StartupFlowTest, ALevelChangeStartsTheAdSdksThatHaveNotStartedTheSecondOneSecondLater) {
  engine::Prefs::SetString(game::SaveDataProgress::kKey, R"({"canShowAd": false})");
  scenes::RegisterScenes();
  eng().LoadSceneNow(scenes::kLaunchScene);
  ASSERT_TRUE(engine::UI::PressButton(scenes::kAcceptButtonName));
  ASSERT_TRUE(RunUntil([&] { return Scene() == 2; }, 60 * 4));
  Seconds(4);
  ASSERT_EQ(PrimaryStarts(), 0);
  ASSERT_EQ(SecondaryStarts(), 0);

  GameConstants::Instance().canShowAd = true;  // as a remote value would switch it on
  game::GameManager::inst->NextLevel();
  ASSERT_TRUE(RunUntil([&] { return PrimaryStarts() == 1; }, 60));
  const double primaryAt = engine::Time::timeAsDouble();
  ASSERT_TRUE(RunUntil([&] { return SecondaryStarts() == 1; }, 60 * 3));
  EXPECT_NEAR(engine::Time::timeAsDouble() - primaryAt, 1.0, 0.02);
}

}  // namespace
