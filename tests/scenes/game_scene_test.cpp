#include "scenes/game_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "level/game_manager.h"
#include "level/level_content.h"
#include "scenes/level_pieces.h"
#include "scenes/loading_scene.h"
#include "scenes/scenes.h"
#include "state/game_constants.h"
#include "support/files.h"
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

// The loading scene reads the game scene's content while its bar runs, so the build when the bar
// lets the scene in reads no file: with the content folder gone by then, the scene still gets
// every level and rocket. What was read serves that one build; the next build reads again.
TEST_F(GameSceneTest, TheLoadingBarReadsTheContentAheadForTheNextBuildOnly) {
  std::string error;
  const size_t levelFiles = game::LoadAllLevels(game::ContentDir() + "/levels", error).size();
  const std::string shipped = game::ContentDir();
  const testing_support::ScratchDir empty("voltlift-no-content");
  scenes::RegisterScenes();
  eng().LoadSceneNow(scenes::kLoadingScene);
  Frames(3);
  game::SetContentDir(empty.string());
  const bool entered = RunUntil(
      [] { return engine::SceneManager::GetActiveSceneBuildIndex() == scenes::kGameScene; });
  Frames(1);
  ASSERT_TRUE(entered);
  GameManager* gm = GameManager::inst.get();
  ASSERT_TRUE(gm);
  EXPECT_EQ(gm->Levels->transform().childCount(), static_cast<int>(levelFiles));
  EXPECT_GE(gm->allRockets->childCount(), 4);
  EXPECT_FALSE(log().Contains("The game scene has no levels"));
  EXPECT_FALSE(log().Contains("The game scene has no rockets"));

  eng().LoadSceneNow(scenes::kGameScene);
  game::SetContentDir(shipped);
  EXPECT_TRUE(log().Contains("The game scene has no levels"));
  EXPECT_TRUE(log().Contains("The game scene has no rockets"));
}

// A level's builder that has lost the object its pieces go under says so and builds nothing,
// rather than scattering the pieces over the scene's root; one that has it builds them there
// in order, and only the first time the level is switched on.
TEST_F(GameSceneTest, ALevelBuildsItsPiecesUnderItsOwnContainerOnce) {
  const std::vector<game::PieceRecord> pieces = {
      {.kind = "cell", .position = {1, 0, 30}},
      {.kind = "obstacle", .position = {-1, 0, 60}},
  };
  for (bool lost : {false, true}) {
    SCOPED_TRACE(lost ? "container gone" : "container there");
    engine::LogCapture log;
    engine::GameObject* level = engine::GameObject::Create("Level 1");
    level->SetActive(false);
    engine::GameObject* holder = engine::GameObject::Create("Pieces", &level->transform());
    auto* builder = level->AddComponent<game::LevelPieces>();
    builder->container = &holder->transform();
    builder->pieces = pieces;
    if (lost) {
      engine::Destroy(holder);
      Frames(1);
    }
    const size_t before = eng().objectCount();
    level->SetActive(true);
    level->SetActive(false);
    level->SetActive(true);
    if (lost) {
      EXPECT_EQ(eng().objectCount(), before);
      EXPECT_TRUE(log.Contains("Level \"Level 1\" has no place for its 2 pieces")) << "no line";
    } else {
      ASSERT_EQ(holder->transform().childCount(), 2);
      EXPECT_EQ(holder->transform().GetChild(0)->localPosition(), pieces[0].position);
      EXPECT_EQ(holder->transform().GetChild(1)->localPosition(), pieces[1].position);
      EXPECT_FALSE(log.Contains("has no place"));
    }
    engine::Destroy(level);
    Frames(1);
  }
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
    const bool played = level->gameObject().activeSelf();
    level->gameObject().SetActive(true);  // a level's pieces are built when it is first played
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
    EXPECT_GT(level->GetChild(1)->childCount(), 0) << level->name();
    level->gameObject().SetActive(played);
  }
}

// The scene holds every level, in order and with the layout the level manager relies on, but
// builds a level's pieces only when it is first played: the level the player is on at once, any
// other (a replay past the last level picks one at random) when it is switched on, and once.
TEST_F(GameSceneTest, BuildsALevelsPiecesWhenItIsFirstPlayed) {
  std::string error;
  const std::vector<game::LevelRecord> records =
      game::LoadAllLevels(game::ContentDir() + "/levels", error);
  ASSERT_GE(records.size(), 5u) << error;

  GameConstants::Instance().currentLevelNo = 2;
  // Looked at before the first frame: once the level runs, the swinging pick-ups move.
  scenes::RegisterScenes();
  eng().LoadSceneNow(scenes::kGameScene);
  engine::Transform& levels = GameManager::inst->Levels->transform();
  ASSERT_EQ(levels.childCount(), static_cast<int>(records.size()));
  // The pieces under a level, in the order of its file, where it puts them.
  auto expectBuilt = [&](int index, bool unmoved) {
    engine::Transform& pieces = *levels.GetChild(index)->GetChild(1);
    const std::vector<game::PieceRecord>& want = records[index].pieces;
    ASSERT_EQ(pieces.childCount(), static_cast<int>(want.size())) << "level " << index + 1;
    for (size_t k = 0; k < want.size(); ++k) {
      if (unmoved) {
        EXPECT_EQ(pieces.GetChild(static_cast<int>(k))->localPosition(), want[k].position)
            << "level " << index + 1 << " piece " << k << " (" << want[k].kind << ")";
      }
      EXPECT_TRUE(pieces.GetChild(static_cast<int>(k))->gameObject().activeInHierarchy());
    }
  };
  for (int i = 0; i < levels.childCount(); ++i) {
    engine::Transform* level = levels.GetChild(i);
    ASSERT_EQ(level->childCount(), 3) << level->name();
    EXPECT_EQ(level->name(), "Level " + std::to_string(i + 1));
    EXPECT_EQ(level->GetChild(0)->name(), "Track");
    EXPECT_EQ(level->GetChild(1)->name(), "Pieces");
    EXPECT_EQ(level->GetChild(2)->name(), "EndPos");
    EXPECT_EQ(level->GetChild(2)->position(), records[i].endPosition) << level->name();
    EXPECT_EQ(level->gameObject().activeSelf(), i == 1) << level->name();
    if (i != 1) {
      EXPECT_EQ(level->GetChild(1)->childCount(), 0) << level->name();
    }
  }
  expectBuilt(1, true);
  Frames(1);

  // Another level switched on gets its pieces; played again, it keeps them and gets no more.
  levels.GetChild(1)->gameObject().SetActive(false);
  levels.GetChild(4)->gameObject().SetActive(true);
  expectBuilt(4, true);
  Frames(1);
  levels.GetChild(4)->gameObject().SetActive(false);
  levels.GetChild(4)->gameObject().SetActive(true);
  Frames(1);
  expectBuilt(4, false);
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
