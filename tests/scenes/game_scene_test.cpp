/*
 * Loads the real game scene and checks what it builds: the levels and rockets made from the
 * shipped content, and where the camera stands. Both tests go in through Enter, which registers
 * the scenes, loads the game scene at once and runs a frame. The level number comes from the
 * shared GameConstants, so a test that needs a given level sets it before entering.
 */
#include <gtest/gtest.h>

#include "level/game_manager.h"
#include "level/level_content.h"
#include "scenes/game_scene.h"
#include "scenes/scenes.h"
#include "state/game_constants.h"
#include "support/game_fixture.h"

namespace {

using game::GameConstants;
using game::GameManager;

class GameSceneTest : public testing_support::GameFixture {
 protected:
  void Enter() {
    scenes::RegisterScenes();
    eng().LoadSceneNow(scenes::kGameScene);
    Frames(1);
  }
};

TEST_F(GameSceneTest, BuildsTheLevelsAndRocketsOfTheShippedContent) {
  std::string error;
  ASSERT_TRUE(scenes::CheckGameContent(error)) << error;
  size_t levelFiles = game::LoadAllLevels(game::ContentDir() + "/levels", error).size();

  GameConstants::Instance().currentLevelNo = 2;
  Enter();
  GameManager* gm = GameManager::inst.get();
  ASSERT_TRUE(gm);
  engine::Transform& levels = gm->Levels->transform();
  ASSERT_EQ(levels.childCount(), static_cast<int>(levelFiles));
  // Level numbers count from 1 and children from 0, so level 2 is child 1.
  EXPECT_TRUE(levels.GetChild(1)->gameObject().activeSelf());
  EXPECT_EQ(levels.GetChild(1)->GetChild(2)->name(), "EndPos");
  EXPECT_EQ(gm->allRockets->position(), levels.GetChild(1)->GetChild(2)->position());

  engine::Transform& rockets = *gm->allRockets;
  ASSERT_GE(rockets.childCount(), 4);
  EXPECT_TRUE(rockets.GetChild(0)->gameObject().activeSelf());
  EXPECT_FALSE(rockets.GetChild(1)->gameObject().activeSelf());
  engine::Transform* rocket = rockets.GetChild(0);
  EXPECT_EQ(rocket->GetChild(9)->name(), "BoosterFlame");
  EXPECT_EQ(rocket->GetChild(rocket->childCount() - 1)->name(), "FillBar");
  EXPECT_TRUE(rocket->gameObject().GetComponent<engine::Animation>());
  EXPECT_EQ(gm->levelText->text, "Level 2");
  EXPECT_EQ(GameConstants::Instance().rocketList.size(), static_cast<size_t>(rockets.childCount()));
}

TEST_F(GameSceneTest, TheCameraFramesThePlayerFromBehind) {
  Enter();
  Seconds(1);
  engine::Camera* cam = engine::Camera::main();
  ASSERT_TRUE(cam);
  engine::Vector3 p = cam->transform().position();
  engine::Vector3 player = GameManager::inst->player->position();
  EXPECT_LT(p.z, player.z);
  EXPECT_GT(p.y, player.y);
  // The player is on screen.
  engine::Vector3 s = cam->WorldToScreenPoint(player);
  // A positive z means in front of the camera; without this check a point behind it could still
  // give an x within the screen.
  EXPECT_GT(s.z, 0);
  EXPECT_GE(s.x, 0);
  EXPECT_LE(s.x, engine::Screen::width());
}

}  // namespace
