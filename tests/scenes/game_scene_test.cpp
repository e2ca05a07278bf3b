#include "scenes/game_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "level/game_manager.h"
#include "level/level_content.h"
#include "scenes/scenes.h"
#include "state/game_constants.h"
#include "support/game_fixture.h"
#include "support/screen_space.h"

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

// The box a mesh fills in the world (from its primitive's own size).
engine::Bounds WorldBox(const engine::MeshRenderer& r) {
  const engine::Matrix4 world = r.transform().localToWorldMatrix();
  const engine::Vector3 h = testing_support::PrimitiveHalfSize(r.mesh);
  engine::Vector3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
  for (int c = 0; c < 8; ++c) {
    const engine::Vector3 p(
        world * engine::Vector4(c & 1 ? h.x : -h.x, c & 2 ? h.y : -h.y, c & 4 ? h.z : -h.z, 1));
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  return engine::Bounds::FromMinMax(lo, hi);
}

// A piece whose top lies level with the track's fights it for every pixel, in stripes that
// crawl as the camera moves (the end platform's deck did, at every finish).
TEST_F(GameSceneTest, NoPieceLiesLevelWithTheTrack) {
  Enter();
  engine::Transform& levels = GameManager::inst->Levels->transform();
  for (int i = 0; i < levels.childCount(); ++i) {
    engine::Transform* level = levels.GetChild(i);
    engine::MeshRenderer* ground = nullptr;
    for (auto* r :
         level->GetChild(0)->gameObject().GetComponentsInChildren<engine::MeshRenderer>(true))
      if (r->gameObject().name == "Ground") ground = r;
    ASSERT_TRUE(ground) << level->name();
    const engine::Bounds track = WorldBox(*ground);
    std::vector<std::string> level_with;
    for (auto* r :
         level->GetChild(1)->gameObject().GetComponentsInChildren<engine::MeshRenderer>(true)) {
      const engine::Bounds box = WorldBox(*r);
      const bool over = box.min().x < track.max().x && box.max().x > track.min().x &&
                        box.min().z < track.max().z && box.max().z > track.min().z;
      if (over && std::abs(box.max().y - track.max().y) < 0.01f)
        level_with.push_back(r->gameObject().name);
    }
    EXPECT_TRUE(level_with.empty())
        << level->name() << ": " << ::testing::PrintToString(level_with);
  }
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
  EXPECT_GT(s.z, 0);
  EXPECT_GE(s.x, 0);
  EXPECT_LE(s.x, engine::Screen::width());
}

}  // namespace
