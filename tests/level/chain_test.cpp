// The player chain: following along the trail, the trail's memory, steering limits and the run's
// start, charging zones, obstacles and picking dropped batteries up again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "chain_scene.h"
#include "level/pickup_movement.h"

namespace chain_test {
namespace {

using game::GameConstants;
using game::PlayerController;

class ChainTest : public ChainScene {};

TEST_F(ChainTest, FollowersChaseTrailPointsGapStepsApartAndTheOldestEarlyOn) {
  game::PlayerSettings s;
  s.initialBatteries = 4;
  s.Gap = 10;
  s.donutGap = -1;
  Build({}, s, false);
  // With bodySpeed x dt = 1 a follower lands exactly on its target: trail z + (j + 1) x donutGap.
  move->bodySpeed = 20;
  auto stepTo = [&](float z) {
    PlacePlayer({0, 0, z});
    pc->FollowChain(0.05f);
  };
  auto followerZ = [&](size_t i) { return pc->BodyParts[i]->transform().position().z; };

  for (int k = 1; k <= 5; ++k) stepTo(static_cast<float>(k));
  // Five points so far (z 5..1): index 2 wants 10 steps ago, index 3 20 steps ago: both get z 1.
  EXPECT_FLOAT_EQ(followerZ(1), 5 - 1);
  EXPECT_FLOAT_EQ(followerZ(2), 1 - 2);
  EXPECT_FLOAT_EQ(followerZ(3), 1 - 3);

  for (int k = 6; k <= 40; ++k) stepTo(static_cast<float>(k));
  EXPECT_FLOAT_EQ(followerZ(1), 40 - 1) << "the first follower chases the player's position";
  EXPECT_FLOAT_EQ(followerZ(2), 30 - 2) << "the third battery chases the point of 10 steps ago";
  EXPECT_FLOAT_EQ(followerZ(3), 20 - 3) << "the fourth that of 20 steps ago";
  EXPECT_EQ(pc->trail().size(), 40u) << "every point so far: the chain may still grow";
}

// A battery that joins makes every follower chase a point Gap steps older than before, and the
// new tail asks for a point older than the chain needed a moment ago. The trail has kept it, also
// for several batteries in a row, and for batteries that come back after an obstacle.
TEST_F(ChainTest, ABatteryThatJoinsFindsItsTrailPointInsteadOfLurching) {
  game::PlayerSettings s;
  s.initialBatteries = 2;
  s.Gap = 10;
  s.donutGap = -1;
  Build({}, s, false);
  move->bodySpeed = 20;
  int step = 0;
  auto stepOn = [&](int steps) {
    for (int k = 0; k < steps; ++k) {
      PlacePlayer({0, 0, static_cast<float>(++step)});
      pc->FollowChain(0.05f);
    }
  };
  // Each follower j lands on trail point j x Gap steps ago, (j + 1) x donutGap behind it.
  auto expectSettled = [&](const char* when) {
    for (size_t i = 1; i < pc->BodyParts.size(); ++i) {
      const float wanted =
          static_cast<float>(step - static_cast<int>(i - 1) * pc->Gap) - static_cast<float>(i);
      EXPECT_FLOAT_EQ(pc->BodyParts[i]->transform().position().z, wanted)
          << when << ": follower " << i << " of " << pc->BodyParts.size();
    }
  };
  stepOn(200);
  expectSettled("a chain of 2");

  // A burst of kTrailHeadroom new heads, one step apart, then more at one per Gap steps.
  for (size_t grown = 0; grown < PlayerController::kTrailHeadroom; ++grown) {
    pc->AddNewBattery();
    stepOn(1);
  }
  ASSERT_EQ(pc->BodyParts.size(), 10u);
  expectSettled("right after eight batteries joined");
  EXPECT_FLOAT_EQ(pc->BodyParts[9]->transform().position().z, 208 - 80 - 9)
      << "the tail sits on the point of 80 steps ago, not a newer one";
  for (int grown = 0; grown < 6; ++grown) {
    pc->AddNewBattery();
    stepOn(pc->Gap);
    expectSettled("growing one battery per Gap steps");
  }
  ASSERT_EQ(pc->BodyParts.size(), 16u);

  pc->RemoveBodyParts(3);  // knocked off, then picked up again at the tail
  stepOn(1);
  while (!pc->DroppedParts.empty()) pc->GrowSnake(pc->DroppedParts.front().get());
  ASSERT_EQ(pc->BodyParts.size(), 16u);
  stepOn(1);
  expectSettled("after the knocked-off batteries came back");
  EXPECT_LE(pc->trail().storage(),
            2 * PlayerController::TrailReach(16 + PlayerController::kTrailHeadroom, 10))
      << "bounded by the longest chain, whatever the length of the run";
}

TEST_F(ChainTest, FollowersSlideSidewaysTowardsTheLinkAheadAndDownToTheTrack) {
  game::PlayerSettings s;
  s.initialBatteries = 3;
  Build({}, s, false);
  pc->BodyParts[1]->transform().SetPosition({0, 2, -2.5f});
  PlacePlayer({4, 0, 0});
  pc->FollowChain(0.02f);
  // s = 0.02 x 20 = 0.4 of the way towards (x ahead, 0, own z).
  Vector3 head = pc->BodyParts[0]->transform().position();
  Vector3 first = pc->BodyParts[1]->transform().position();
  Vector3 second = pc->BodyParts[2]->transform().position();
  EXPECT_FLOAT_EQ(head.x, 4);
  EXPECT_NEAR(first.x, 1.6f, 1e-5);
  EXPECT_NEAR(first.y, 1.2f, 1e-5);
  EXPECT_NEAR(second.x, 0.64f, 1e-5) << "uses the x the link ahead got in this same step";
}

TEST_F(ChainTest, EmptyChainStillGrowsTheTrailAndMovesNothingElse) {
  game::PlayerSettings s;
  s.Gap = 10;
  Build({}, s, false);
  GameObject* only = pc->BodyParts[0].get();
  engine::Destroy(only);
  Frames(1);
  GameConstants::IsPlayerMoving = true;
  RunFor(0.5);
  EXPECT_TRUE(pc->BodyParts.empty());
  EXPECT_GT(pc->trail().size(), 20u) << "the trail still grows";
  EXPECT_LE(pc->trail().size(), PlayerController::TrailReach(PlayerController::kTrailHeadroom, 10));
  EXPECT_GT(parts.player->transform().position().z, 9.0f);
}

TEST_F(ChainTest, TrailHoldsOnlyWhatTheChainReachesAfterTenMinutes) {
  game::PlayerSettings s;
  s.initialBatteries = 5;
  s.Gap = 10;
  Build({}, s, false);
  for (int step = 0; step < 30000; ++step) {  // 10 minutes of 0.02 s steps
    PlacePlayer({0, 0, step * 0.4f});
    pc->FollowChain(0.02f);
  }
  // What a chain of 5 and eight more batteries reach: (13 - 2) x 10 + 1 points.
  const size_t reach = PlayerController::TrailReach(5 + PlayerController::kTrailHeadroom, 10);
  EXPECT_EQ(reach, 111u);
  EXPECT_EQ(pc->trail().size(), reach);
  EXPECT_LE(pc->trail().storage(), 2 * reach)
      << "storage stays near the reach, never the run's 30000 steps";
  EXPECT_FLOAT_EQ(pc->trail().At(0).z, 29999 * 0.4f);
  EXPECT_FLOAT_EQ(pc->trail().At(110).z, 29889 * 0.4f);

  // A shorter chain keeps what the longer one needed: its batteries may come back.
  pc->RemoveBodyParts(3);
  pc->FollowChain(0.02f);
  EXPECT_EQ(pc->trail().size(), reach);
}

TEST_F(ChainTest, SteeringIsClampedInTheSameFrameAndTheRunStartsOnlyOnceThePlayerMoves) {
  Build({});
  RunFor(3);
  EXPECT_FALSE(GameConstants::LevelStarted) << "the start screen may stay up as long as it likes";
  EXPECT_FALSE(GameConstants::IsPlayerMoving);
  EXPECT_FLOAT_EQ(parts.player->transform().position().z, 0);

  // A finger drags to the right, far past the track's edge.
  engine::InputWriter::TouchDown(0, {540, 400});
  Frames(1);
  engine::InputWriter::TouchMove(0, {1040, 400});
  Frames(1);
  EXPECT_FLOAT_EQ(parts.player->transform().position().x, 5)
      << "500 px x 0.012 = 6, held on the limit";
  EXPECT_TRUE(GameConstants::LevelStarted);
  EXPECT_TRUE(GameConstants::IsPlayerMoving);
  engine::InputWriter::TouchUp(0);
  float z = parts.player->transform().position().z;
  RunFor(1);
  EXPECT_NEAR(parts.player->transform().position().z - z, 20, 1.0)
      << "forward at 20 units per second";
}

TEST_F(ChainTest, ForwardSpeedClimbsBackAtTenUnitsPerSecondSquaredAndStopsAtTheMaximum) {
  Build({}, {}, false);
  move->playerSpeed = 3;  // as a robot leaves it
  Seconds(1.0);
  EXPECT_NEAR(move->playerSpeed, 13.0f, 0.2f);
  EXPECT_FLOAT_EQ(move->bodySpeed, move->playerSpeed);
  Seconds(1.0);
  EXPECT_GE(move->playerSpeed, 20.0f);
  EXPECT_LT(move->playerSpeed, 20.2f) << "at most one frame's climb above the maximum";
  const float top = move->playerSpeed;
  Seconds(1.0);
  EXPECT_FLOAT_EQ(move->playerSpeed, top);
}

// A knocked-off battery jumps ahead of the player: x within 1 of where it was, down to the
// track, and a whole 18 to 29 units further along.
TEST_F(ChainTest, KnockedOffBatteriesLandEighteenToTwentyNineUnitsAhead) {
  game::PlayerSettings s;
  s.initialBatteries = 11;
  Build({}, s, false);
  int nearest = 100, farthest = 0;
  for (int round = 0; round < 5; ++round) {
    const Vector3 from = parts.player->transform().position();
    pc->RemoveBodyParts(1);
    ASSERT_EQ(pc->DroppedParts.size(), 10u);
    RunFor(0.7);  // the 0.6 s jumps land
    for (const auto& part : pc->DroppedParts) {
      const Vector3 at = part->transform().position();
      const float ahead = at.z - from.z;
      EXPECT_FLOAT_EQ(ahead, std::round(ahead)) << "a whole number of units";
      EXPECT_GE(ahead, 18.0f);
      EXPECT_LE(ahead, 29.0f);
      EXPECT_LE(std::abs(at.x - from.x), 1.0f);
      EXPECT_FLOAT_EQ(at.y, 0.0f);
      nearest = std::min(nearest, static_cast<int>(ahead));
      farthest = std::max(farthest, static_cast<int>(ahead));
    }
    while (!pc->DroppedParts.empty()) pc->GrowSnake(pc->DroppedParts.front().get());
  }
  EXPECT_LE(nearest, 19) << "fifty jumps cover the range";
  EXPECT_GE(farthest, 28);
}

// The pulse walks the chain 0.1 s per battery, then waits 0.3 s before another may start.
TEST_F(ChainTest, TheChainPulseEndsThreeTenthsOfASecondAfterTheHead) {
  game::PlayerSettings s;
  s.initialBatteries = 3;
  Build({}, s, false);
  pc->AddCellToCurrentBattery();
  EXPECT_FALSE(pc->tweenCompleted);
  RunFor(0.55);
  EXPECT_FALSE(pc->tweenCompleted) << "three batteries take 0.3 s, then the 0.3 s wait";
  RunFor(0.1);
  EXPECT_TRUE(pc->tweenCompleted);
}

TEST_F(ChainTest, ChargingZoneAddsACellAtOnceAndOneEvery0_2Seconds) {
  PieceRecord zone = Piece("charge_zone", {0, 0, 0});
  zone.length = 6;
  Build({zone}, {}, false);
  std::vector<double> times;
  int last = 0;
  double start = -1;
  RunFor(1.1, [&] {
    if (TotalCells() != last) {
      last = TotalCells();
      if (start < 0) start = engine::Time::timeAsDouble();
      times.push_back(engine::Time::timeAsDouble() - start);
    }
    return false;
  });
  ASSERT_EQ(times.size(), 6u) << "one at once, five more in the first second";
  for (size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], 0.2 * i, 0.02) << i;
  EXPECT_EQ(pc->BodyParts.size(), 2u) << "the fifth cell filled the head and grew a new one";
  EXPECT_EQ(haptics->Count(platform::HapticType::LightImpact), 6u);
}

TEST_F(ChainTest, LeavingAndReenteringAZoneQuicklyLeavesTwoRoutinesRunning) {
  PieceRecord zone = Piece("charge_zone", {0, 0, 0});
  zone.length = 6;
  Build({zone}, {}, false);
  Frames(2);
  ASSERT_EQ(TotalCells(), 1);
  PlacePlayer({0, 0, 30});
  Frames(2);
  PlacePlayer({0, 0, 0});
  Frames(2);
  ASSERT_TRUE(pc->charging);
  int before = TotalCells();
  RunFor(1.0);
  EXPECT_GE(TotalCells() - before, 9) << "two routines add about ten cells a second";
}

TEST_F(ChainTest, DischargingZoneDrainsTheHeadAndDropsItWhenEmpty) {
  PieceRecord zone = Piece("discharge_zone", {0, 0, 0});
  zone.length = 6;
  game::PlayerSettings s;
  s.initialBatteries = 2;
  Build({zone}, s, false);
  Fill(BatteryAt(1), 4);  // a charged battery behind an empty head
  RunFor(0.1);
  EXPECT_EQ(pc->BodyParts.size(), 1u) << "the empty head went first, taking no cell from the next";
  EXPECT_EQ(TotalCells(), 4);
  RunFor(0.5);
  EXPECT_LT(TotalCells(), 4);
}

// Timed as the charging zone is: one cell at once, one more every 0.2 s while inside.
TEST_F(ChainTest, DischargingZoneTakesACellAtOnceAndOneEvery0_2Seconds) {
  PieceRecord zone = Piece("discharge_zone", {0, 0, 0});
  zone.length = 6;
  Build({zone}, {}, false);
  Fill(Head(), 4);
  std::vector<double> times;
  int last = 4;
  double start = -1;
  RunFor(0.75, [&] {
    if (TotalCells() != last) {
      last = TotalCells();
      if (start < 0) start = engine::Time::timeAsDouble();
      times.push_back(engine::Time::timeAsDouble() - start);
    }
    return false;
  });
  ASSERT_EQ(times.size(), 4u) << "one at once, then at 0.2, 0.4 and 0.6 s: the head is empty";
  for (size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], 0.2 * i, 0.02) << i;
  EXPECT_EQ(TotalCells(), 0);
}

TEST_F(ChainTest, ObstacleOnTheHeadDropsEveryFollowerAndEmptiesTheHead) {
  game::PlayerSettings s;
  s.initialBatteries = 4;
  Build({Piece("obstacle", {0, 0, 0})}, s, false);
  Fill(Head(), 3);
  Frames(2);
  EXPECT_EQ(pc->BodyParts.size(), 1u);
  EXPECT_EQ(Head()->charge(), 0);
  EXPECT_EQ(pc->DroppedParts.size(), 3u);
  EXPECT_TRUE(move->moveBack);
  EXPECT_EQ(haptics->Count(platform::HapticType::Failure), 1u);
  ASSERT_FALSE(sounds.empty());
  EXPECT_EQ(sounds.back(), game::LevelSound::Hurdle);
  RunFor(0.45);
  EXPECT_FALSE(move->moveBack) << "moving back lasts 0.4 s";
}

TEST_F(ChainTest, ObstacleOnIndexThreeDropsTheTailFirst) {
  game::PlayerSettings s;
  s.initialBatteries = 5;
  Build({}, s, false);
  GameObject* third = pc->BodyParts[3].get();
  GameObject* fourth = pc->BodyParts[4].get();
  pc->RemoveBodyParts(3);
  ASSERT_EQ(pc->DroppedParts.size(), 2u);
  EXPECT_EQ(pc->DroppedParts[0].get(), fourth);
  EXPECT_EQ(pc->DroppedParts[1].get(), third);
  EXPECT_EQ(pc->BodyParts.size(), 3u);
  EXPECT_FALSE(third->GetComponent<game::Battery>()->isAttached);
  EXPECT_EQ(third->transform().parent(), nullptr);

  for (int bad : {-1, 3, 40}) {
    pc->RemoveBodyParts(bad);
    EXPECT_EQ(pc->BodyParts.size(), 3u) << bad;
  }
}

TEST_F(ChainTest, DroppedBatteryComesBackAtTheTailWithItsChargeOnlyAfter0_4Seconds) {
  game::PlayerSettings s;
  s.initialBatteries = 3;
  Build({}, s, false);
  Fill(BatteryAt(2), 2);
  GameObject* dropped = pc->BodyParts[2].get();
  pc->RemoveBodyParts(2);
  RunFor(0.1);
  // Chase it with the player while its collider is off: nothing happens.
  RunFor(0.2, [&] {
    PlacePlayer(dropped->transform().position());
    return false;
  });
  EXPECT_EQ(pc->BodyParts.size(), 2u);
  RunFor(0.5, [&] {
    PlacePlayer(dropped->transform().position());
    return pc->BodyParts.size() == 3;
  });
  ASSERT_EQ(pc->BodyParts.size(), 3u);
  EXPECT_EQ(pc->BodyParts.back().get(), dropped) << "appended at the tail";
  EXPECT_EQ(dropped->GetComponent<game::Battery>()->charge(), 2);
  EXPECT_TRUE(pc->DroppedParts.empty());
  EXPECT_EQ(pc->currentBattery.get(), Head()) << "the head stays the current battery";
}

TEST_F(ChainTest, PickedUpBatteryBecomesTheNewEmptyHead) {
  Build({Piece("battery", {0, 0, 6})}, {}, false);
  Fill(Head(), 2);
  GameConstants::IsPlayerMoving = true;
  RunFor(0.5);
  ASSERT_EQ(pc->BodyParts.size(), 2u);
  EXPECT_EQ(Head()->charge(), 0);
  EXPECT_EQ(BatteryAt(1)->charge(), 2);
  EXPECT_EQ(pc->currentBattery.get(), Head());
  EXPECT_EQ(pc->BodyParts[0]->transform().parent(), parts.bodyParts);
}

TEST_F(ChainTest, SwingingBatteryStopsSwingingOnceInTheChain) {
  PieceRecord swing = Piece("swing", {-3, 0, 10});
  swing.swingDistance = 6;
  swing.swingSpeed = 8;
  Build({swing}, {}, false);
  auto* mover = built[0]->GetComponent<game::PickupMovement>();
  ASSERT_NE(mover, nullptr);
  RunFor(0.5);
  EXPECT_NE(built[0]->transform().position().x, -3.0f) << "it swings while loose";
  PlacePlayer(built[0]->transform().position());
  RunFor(0.2);
  ASSERT_EQ(pc->IndexOf(built[0]), 0);
  RunFor(0.5);
  EXPECT_NEAR(built[0]->transform().position().x, parts.player->transform().position().x, 1e-4)
      << "the chain, not the swing, places a link";
}

}  // namespace
}  // namespace chain_test
