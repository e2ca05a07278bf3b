// The bot's steering rule on small tracks built from level pieces: where it heads for, given
// what lies ahead of the player and how long its chain is.
#include "bot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "economy/economy_fixture.h"
#include "engine/physics.h"
#include "idle/idle_fixture.h"
#include "level/level_content.h"
#include "level/player_controller.h"
#include "scenes/level_pieces.h"
#include "support/launch_fixture.h"

namespace {

using engine::Vector3;

struct Place {
  std::string kind;
  Vector3 at;
  int value = 0;
  float width = 0;
  float length = 0;
};

struct SteerCase {
  std::string name;
  std::vector<Place> track;
  float x = 0, z = 0;    // the player
  float tail = 1.5f;     // how far its chain reaches behind it
  float lo = 0, hi = 0;  // the heading must fall within
};

void PrintTo(const SteerCase& c, std::ostream* os) {
  *os << c.name;
}

class BotSteering : public testing_support::LaunchFixture,
                    public ::testing::WithParamInterface<SteerCase> {
 protected:
  std::vector<app::Bot::Piece> Build(const std::vector<Place>& track) {
    engine::GameObject* pieces = engine::GameObject::Create("Pieces");
    for (const Place& p : track) {
      game::PieceRecord r;
      r.kind = p.kind;
      r.position = p.at;
      r.value = p.value;
      r.width = p.width;
      r.length = p.length;
      r.sockets = 2;
      game::BuildPiece(r, &pieces->transform());
    }
    Frames(1);
    return app::Bot::ReadPieces(&pieces->transform());
  }
};

TEST_P(BotSteering, HeadsForWhatPaysAndAwayFromWhatCosts) {
  const SteerCase& c = GetParam();
  std::vector<app::Bot::Piece> pieces = Build(c.track);
  ASSERT_EQ(pieces.size(), c.track.size());
  const float x = app::Bot::ChooseX(pieces, 0, c.x, c.z, 5.0f, 20.0f, c.tail);
  EXPECT_GE(x, c.lo);
  EXPECT_LE(x, c.hi);
}

INSTANTIATE_TEST_SUITE_P(
    Tracks, BotSteering,
    ::testing::Values(
        // Of two gates side by side, the one that gives more.
        SteerCase{"BiggerGate",
                  {{"gate", {-3, 0, 120}, 5, 2.8f}, {"gate", {3, 0, 120}, 2, 2.8f}},
                  0,
                  100,
                  1.5f,
                  -4.5f,
                  -1.5f},
        // A gate that takes cells is left for the one that gives.
        SteerCase{"PositiveGate",
                  {{"gate", {-3, 0, 120}, -3, 2.8f}, {"gate", {3, 0, 120}, 2, 2.8f}},
                  -3,
                  100,
                  1.5f,
                  1.5f,
                  4.5f},
        // An obstacle across the middle: out of its way, with room to spare.
        SteerCase{"Obstacle", {{"obstacle", {0, 0, 112}, 0, 2.8f}}, 0, 100, 1.5f, -5, -2.6f},
        // Cells behind an obstacle that the head has just passed: a long chain keeps the lane
        // until its tail is through, a short one goes for them.
        SteerCase{"LongTail",
                  {{"obstacle", {0, 0, 100}, 0, 2.8f}, {"cell", {0, 0, 106}}},
                  3,
                  102,
                  8.0f,
                  2.6f,
                  5},
        SteerCase{"ShortTail",
                  {{"obstacle", {0, 0, 100}, 0, 2.8f}, {"cell", {0, 0, 106}}},
                  3,
                  102,
                  0.0f,
                  -0.5f,
                  0.5f},
        // A charging zone over a draining one.
        SteerCase{"Zones",
                  {{"discharge_zone", {-2.5f, 0, 125}, 0, 3, 20},
                   {"charge_zone", {2.5f, 0, 125}, 0, 3, 20}},
                  -2.5f,
                  100,
                  1.5f,
                  1.5f,
                  3.5f},
        // A loose battery, and a robot kept at a distance.
        SteerCase{"Battery", {{"battery", {-4, 0, 115}}}, 0, 100, 1.5f, -4.5f, -3.5f},
        SteerCase{"Robot", {{"robot", {0, 0, 110}}}, 0, 100, 1.5f, -5, -2.5f}),
    [](const ::testing::TestParamInfo<SteerCase>& tested) { return tested.param.name; });

// What has been taken no longer pulls the chain: a cell whose collider is off (picked up).
class BotPieces : public BotSteering {};

TEST_F(BotPieces, ATakenCellIsWorthNothingAndTheTrackEndIsNoPiece) {
  std::vector<app::Bot::Piece> pieces =
      Build({{"cell", {2, 0, 110}}, {"end_platform", {0, 0, 200}}, {"cell", {-2, 0, 120}}});
  ASSERT_EQ(pieces.size(), 2u);  // the end platform is not steered for
  EXPECT_EQ(app::Bot::Worth(pieces[0]), 1.0f);
  pieces[0].object->GetComponent<engine::Collider>()->SetEnabled(false);
  EXPECT_EQ(app::Bot::Worth(pieces[0]), 0.0f);
  // With the near cell gone, the far one decides.
  EXPECT_LT(app::Bot::ChooseX(pieces, 0, 0, 100, 5, 20, 1.5f), -1.0f);
}

// An overlooked hazard does not turn the chain aside: a careless steerer drives into it.
TEST_F(BotPieces, AnOverlookedObstacleIsDrivenInto) {
  std::vector<app::Bot::Piece> pieces = Build({{"obstacle", {0, 0, 110}, 0, 2.8f}});
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_LT(app::Bot::Worth(pieces[0]), 0.0f);
  EXPECT_GT(std::fabs(app::Bot::ChooseX(pieces, 0, 0, 100, 5, 20, 1.5f)), 1.5f);
  pieces[0].overlooked = true;
  EXPECT_EQ(app::Bot::Worth(pieces[0]), 0.0f);
  EXPECT_LT(std::fabs(app::Bot::ChooseX(pieces, 0, 0, 100, 5, 20, 1.5f)), 0.3f);
}

}  // namespace

// A careless steerer overlooks its share of the pieces, the same ones for the same seed and level.
TEST(BotMistakes, OverlooksTheShareItIsGivenAndTheSameOnesEachTime) {
  struct Case {
    double mistakes;
    double low, high;
  };
  for (const Case c :
       {Case{0.0, 0.0, 0.0}, Case{0.1, 0.08, 0.12}, Case{0.3, 0.27, 0.33}, Case{1.0, 1.0, 1.0}}) {
    int overlooked = 0, same = 0, sameOtherSeed = 0;
    const int pieces = 4000;
    for (int i = 0; i < pieces; ++i) {
      const bool a = app::Bot::Overlooks(7, 1 + i % 12, static_cast<size_t>(i / 12), c.mistakes);
      overlooked += a;
      same += a == app::Bot::Overlooks(7, 1 + i % 12, static_cast<size_t>(i / 12), c.mistakes);
      sameOtherSeed +=
          a == app::Bot::Overlooks(8, 1 + i % 12, static_cast<size_t>(i / 12), c.mistakes);
    }
    const double share = static_cast<double>(overlooked) / pieces;
    EXPECT_GE(share, c.low) << c.mistakes;
    EXPECT_LE(share, c.high) << c.mistakes;
    EXPECT_EQ(same, pieces) << c.mistakes;
    if (c.mistakes > 0 && c.mistakes < 1) {
      EXPECT_LT(sameOtherSeed, pieces) << c.mistakes;
    }
  }
}

// ------------------------------------------------------------------------ idle upgrades

namespace {

using game::GameConstants;

// The bot's visit of the shipped idle scene with a given balance and rocket to save for, every
// station already bought, played through to the exit: which of the character's upgrades it buys.
class BotIdleUpgrades : public idle_test::IdleFixture {
 protected:
  struct Visit {
    std::vector<std::string> bought;  // the upgrades' design events, in order
    int spent = 0;                    // coins that went out
  };
  Visit Play(int coins, int savingFor) {
    GameConstants& gc = GameConstants::Instance();
    gc.currentLevelNo = 4;
    gc.Coins = coins;
    gc.UnlockedItems = {0, 0, 0};
    // The selected rocket is owned; the next one is locked at `savingFor` (none when 0).
    gc.rocketList = {{.unlocked = true}, {.price = savingFor, .unlocked = savingFor == 0}};
    gc.selectedRocketIndex = 0;
    app::Options options;
    options.botAds = "decline";
    eng().GetSystem<app::Bot>().Configure(options);
    LoadIdle(scenes::LoadIdleLayout(layoutError));
    // What goes out, frame by frame (the idle cash only comes in).
    int spent = 0, last = gc.Coins;
    const bool left = RunUntil(
        [&] {
          spent += std::max(0, last - gc.Coins);
          last = gc.Coins;
          return engine::SceneManager::GetActiveSceneBuildIndex() == 3;
        },
        60 * 120);
    EXPECT_TRUE(left) << "the bot never left the idle scene";
    Visit v;
    for (const std::string& text : recorder->DesignTexts())
      if (text.rfind("Update_Meta", 0) == 0) v.bought.push_back(text);
    v.spent = spent;
    return v;
  }
  std::string layoutError;
};

const std::string kSpeed = "Update_MetaSpeed: With_Cash: Player_Speed";
const std::string kCapacity = "Update_MetaCapacity: With_Cash: Player_Capacity";

TEST_F(BotIdleUpgrades, BuysTheCheaperStepsWithWhatTheNextRocketDoesNotNeed) {
  // Steps cost 500, 1000, 2000 each; the cheaper first, speed on a tie.
  Visit v = Play(2500, 1000);
  EXPECT_EQ(layoutError, "");
  EXPECT_EQ(v.bought, (std::vector<std::string>{kSpeed, kCapacity}));
  EXPECT_EQ(v.spent, 1000);
  EXPECT_FLOAT_EQ(GameConstants::Instance().idlePlayerSpeed, 0.85f);
  EXPECT_EQ(GameConstants::Instance().PlayerCapacity, 5);
}

TEST_F(BotIdleUpgrades, WithNoRocketToSaveForTheWholeBalanceShops) {
  Visit v = Play(2500, 0);
  EXPECT_EQ(v.bought, (std::vector<std::string>{kSpeed, kCapacity, kSpeed}));
  EXPECT_EQ(v.spent, 2000);
}

TEST_F(BotIdleUpgrades, SavingsForTheNextRocketAreNotTouched) {
  Visit v = Play(1400, 1000);
  EXPECT_TRUE(v.bought.empty());
  EXPECT_EQ(v.spent, 0);
}

TEST_F(BotIdleUpgrades, NothingIsBoughtPastTheCaps) {
  GameConstants& gc = GameConstants::Instance();
  gc.idlePlayerSpeed = 0.95f;
  gc.PlayerCapacity = 9;
  Visit v = Play(20000, 0);
  EXPECT_TRUE(v.bought.empty());
  EXPECT_EQ(v.spent, 0);
}

}  // namespace

// ------------------------------------------------------------------------ the shop

namespace {

namespace b = scenes::buttons;

// The unlock screen left an older rocket selected than the best one owned: the bot opens the
// shop and goes back with the button for the best rocket, one press, no paging, and starts its
// run with that rocket.
class BotShop : public economy_test::EconomyFixture {};

TEST_F(BotShop, GoesBackToItsBestRocketWithOnePress) {
  GameConstants& gc = GameConstants::Instance();
  std::string error;
  const auto file = game::LoadRocketFile(game::ContentDir() + "/rockets.json", error);
  ASSERT_TRUE(file) << error;
  ASSERT_GE(file->rockets.size(), 5u);
  gc.rocketList.clear();
  for (const game::RocketEntry& r : file->rockets) gc.rocketList.push_back(r.rocket);
  for (game::Rocket& r : gc.rocketList) r.unlocked = false;
  gc.rocketList[0].unlocked = gc.rocketList[1].unlocked = gc.rocketList[3].unlocked = true;
  gc.selectedRocketIndex = 1;
  gc.currentLevelNo = 2;
  gc.Coins = 0;  // nothing to buy: the visit is only for the way back
  app::Options options;
  options.botAds = "decline";
  eng().GetSystem<app::Bot>().Configure(options);
  EnterGame();
  std::map<std::string, int> presses;
  for (engine::Button* button : engine::FindObjectsOfType<engine::Button>(true)) {
    const std::string name = button->gameObject().name;
    button->onClick.Subscribe([&presses, name] { ++presses[name]; });
  }
  ASSERT_TRUE(RunUntil([] { return GameConstants::LevelStarted; }, 60 * 20))
      << "the bot never started its run";
  EXPECT_EQ(presses[b::kRocketShop], 1);
  EXPECT_EQ(presses[b::kBestRocket], 1);
  EXPECT_EQ(presses[b::kNextRocket], 0);
  EXPECT_EQ(presses[b::kPrevRocket], 0);
  EXPECT_EQ(gc.selectedRocketIndex, 3);
  EXPECT_EQ(game::GameManager::inst->playerController->rocketObject(),
            &game::GameManager::inst->allRockets->GetChild(3)->gameObject());
}

}  // namespace
