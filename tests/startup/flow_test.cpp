#include <gtest/gtest.h>

#include "level/game_manager.h"
#include "scenes/launch_scene.h"
#include "scenes/scenes.h"
#include "startup_fixture.h"
#include "state/game_constants.h"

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

}  // namespace
