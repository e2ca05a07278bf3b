// The shipped levels played end to end: the game scene's level container holds every level,
// the level manager picks the one of the level number, and a finger drags the player along
// the level's intended line. A careful player reaches the finish in 20 to 45 s with at least
// three batteries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "chain_scene.h"

namespace chain_test {
namespace {

using game::GameConstants;
using game::LevelRecord;

// Plays whole levels from the first touch to the finish. BuildGame puts the loaded levels in a
// container, inactive, and the game manager brings up the one that currentLevelNo names, so that
// number must be set before BuildGame. Drive then steers through touch input alone, frame by
// frame, until reachEnd is set or the time runs out. The tests read the chain and the shared
// GameConstants afterwards.
class ShippedLevels : public ChainScene {
 protected:
  void BuildGame(const std::vector<LevelRecord>& levels) {
    LoadScene(2, [&] {
      GameObject* camera = GameObject::Create("Main Camera");
      camera->tag = "MainCamera";
      cam = camera->AddComponent<engine::Camera>();
      GameObject* container = GameObject::Create("Levels");
      for (size_t i = 0; i < levels.size(); ++i) {
        GameObject* level =
            GameObject::Create("Level " + std::to_string(i + 1), &container->transform());
        GameObject::Create("Track", &level->transform());
        GameObject* pieces = GameObject::Create("Pieces", &level->transform());
        GameObject* end = GameObject::Create("EndPos", &level->transform());
        end->transform().SetPosition(levels[i].endPosition);
        // As in the game scene: a level's pieces are built when the level is played.
        level->SetActive(false);
        auto* builder = level->AddComponent<game::LevelPieces>();
        builder->container = &pieces->transform();
        builder->pieces = levels[i].pieces;
      }
      game::PlayerSettings s;
      // The limit is half the track's width, taken from the first level whichever level is played.
      s.xLimit = levels.front().width / 2;
      parts = game::BuildPlayer(nullptr, s);
      GameObject* rockets = GameObject::Create("Rockets");
      GameObject* rocket = GameObject::Create("Rocket 0", &rockets->transform());
      for (int c = 0; c < 11; ++c) GameObject::Create("Part", &rocket->transform());
      GameObject* go = GameObject::Create("GameManager");
      // Kept inactive while its fields are filled in, so that Levels, player and the rockets are
      // in place when it is activated.
      go->SetActive(false);
      gm = go->AddComponent<game::GameManager>();
      gm->Levels = container;
      gm->player = &parts.player->transform();
      gm->allRockets = &rockets->transform();
      gm->sceneRocketList = {game::Rocket{.unlocked = true}};
      go->SetActive(true);
    });
    pc = parts.controller;
    move = parts.movement;
  }

  // Drags a finger so the player follows `route` (steering at most 15 units a second), until
  // the finish stops the run or `maxSeconds` pass. Returns the seconds from the run's start.
  double Drive(const std::vector<game::RoutePoint>& route, double maxSeconds) {
    const float unitsPerPixel = game::PlayerSettings{}.unitsPerPixel;
    Vector3 finger{540, 400, 0};
    engine::InputWriter::TouchDown(0, {finger.x, finger.y});
    Frames(1);
    // -1 stands for a run that has not started, and Drive returns it if LevelStarted is never
    // seen. Time before the start is not counted.
    double started = -1;
    for (int frame = 0; frame < static_cast<int>(maxSeconds * 60); ++frame) {
      Vector3 p = parts.player->transform().position();
      float target = route.front().x;
      // The last point already passed wins, so the route must be sorted by z. With points at z 0
      // and 5, a player at z 3 still aims for the first one's x.
      for (const auto& point : route)
        if (p.z >= point.z) target = point.x;
      // At 60 frames a second, 15 units a second is 0.25 units a frame. The step is worked out
      // from the player's actual position, so an earlier shortfall is made up later.
      float dx = std::clamp(target - p.x, -15.0f / 60, 15.0f / 60);
      finger.x += dx / unitsPerPixel;
      if (finger.x < 40 || finger.x > 1040) {  // lift and put the finger down again mid-screen
        // The frame between lift and touch keeps the jump to 540 from being read as a drag. This
        // step's steering is dropped and worked out again on the next pass.
        engine::InputWriter::TouchUp(0);
        Frames(1);
        finger.x = 540;
        engine::InputWriter::TouchDown(0, {finger.x, finger.y});
      } else {
        engine::InputWriter::TouchMove(0, {finger.x, finger.y});
      }
      Frames(1);
      if (started < 0 && GameConstants::LevelStarted) started = engine::Time::timeAsDouble();
      if (GameConstants::reachEnd) break;
    }
    engine::InputWriter::TouchUp(0);
    return started < 0 ? -1 : engine::Time::timeAsDouble() - started;
  }
};

class EveryShippedLevel : public ShippedLevels, public ::testing::WithParamInterface<int> {};

TEST_P(EveryShippedLevel, CarefulPlayerFinishesInTimeWithThreeBatteriesOrMore) {
  std::string error;
  auto levels = game::LoadAllLevels(game::ContentDir() + "/levels", error);
  ASSERT_TRUE(error.empty()) << error;
  const int number = GetParam();
  // The instantiated range is fixed, so numbers beyond the shipped levels are skipped and do not
  // fail.
  if (number > static_cast<int>(levels.size())) GTEST_SKIP() << "no level " << number;
  GameConstants::Instance().currentLevelNo = number;
  BuildGame(levels);
  ASSERT_EQ(gm->levelActive(), number - 1);
  const LevelRecord& level = levels[number - 1];
  ASSERT_FALSE(level.route.empty()) << level.name;

  // The 60 s ceiling lies above the 45 s limit, so a slightly slow run fails as too slow, not as
  // unfinished.
  double seconds = Drive(level.route, 60);
  ASSERT_TRUE(GameConstants::reachEnd) << level.name << " was not finished";
  EXPECT_GE(seconds, 20) << level.name;
  EXPECT_LE(seconds, 45) << level.name;
  EXPECT_GE(pc->BodyParts.size(), 3u) << level.name;
  std::cout << "[ level " << number << " ] " << level.name << ": " << seconds << " s, "
            << pc->BodyParts.size() << " batteries, " << TotalCells() << " cells\n";
}

// The end of Range is exclusive, so this gives levels 1 to 12.
INSTANTIATE_TEST_SUITE_P(Levels, EveryShippedLevel, ::testing::Range(1, 13));

TEST_F(ShippedLevels, FirstLevelEndToEndWithScriptedDragsReachesTheFinishWithItsChain) {
  std::string error;
  auto levels = game::LoadAllLevels(game::ContentDir() + "/levels", error);
  ASSERT_TRUE(error.empty()) << error;
  GameConstants::Instance().currentLevelNo = 1;
  BuildGame(levels);
  Drive(levels[0].route, 60);
  ASSERT_TRUE(GameConstants::reachEnd);
  EXPECT_FALSE(GameConstants::IsPlayerMoving);
  const size_t length = pc->BodyParts.size();
  EXPECT_GE(length, 5u) << "two batteries picked up and two or more filled on the way";
  EXPECT_TRUE(pc->DroppedParts.empty());
  for (size_t i = 0; i < length; ++i) {
    game::Battery* b = BatteryAt(i);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->isAttached) << i;
    EXPECT_EQ(b->transform().parent(), parts.bodyParts) << i;
    // The head may be empty, because filling a battery puts a new empty one in front.
    if (i > 0) {
      EXPECT_GE(b->charge(), 1) << "every battery behind the head carries charge";
    }
  }
  EXPECT_EQ(pc->currentBattery.get(), Head());
  EXPECT_LE(pc->trail().size(), 400u) << "bounded by the level's chains, not its 1000+ steps";

  // The set-down puts the chain on the platform's holders, tail first.
  RunFor(0.5 + 0.2 * static_cast<double>(length) + 1.0);
  GameObject* platform = pc->endPlatformObject();
  ASSERT_NE(platform, nullptr);
  Transform* holders = platform->transform().GetChild(0);
  // Slots are given out from the tail and wrap round when the chain is longer than the platform.
  // With 5 batteries and 3 holders, index 4 takes slot 0, index 1 wraps to slot 0 and index 0 to
  // slot 1.
  for (size_t i = 0; i < length; ++i) {
    Vector3 slot =
        holders->GetChild(static_cast<int>((length - 1 - i) % holders->childCount()))->position();
    EXPECT_NEAR(glm::length(pc->BodyParts[i]->transform().position() - slot), 0, 1e-3) << i;
  }
}

TEST_F(ShippedLevels, DrivingStraightIntoTheRoadblocksLosesTheChain) {
  std::string error;
  auto levels = game::LoadAllLevels(game::ContentDir() + "/levels", error);
  ASSERT_GE(levels.size(), 4u) << error;
  GameConstants::Instance().currentLevelNo = 4;
  BuildGame(levels);
  // Two fixed points replace the level's own route, so nothing steers around the obstacles.
  Drive({{0, 0.4f}, {5, 0}}, 20);
  EXPECT_FALSE(GameConstants::reachEnd) << "an obstacle in the way sends the player back each time";
  EXPECT_EQ(pc->BodyParts.size(), 1u);
  EXPECT_EQ(Head()->charge(), 0);
  EXPECT_FALSE(pc->DroppedParts.empty());
}

}  // namespace
}  // namespace chain_test
