/*
 * Runs the idle scene frame by frame and checks that the layout file, the scene built from it and
 * the loop of play agree. Scene tests that go through LoadShipped take the layout from the current
 * content directory, so game constants and that directory have to be set before the call.
 * Placement is judged from collider bounds and transforms, while the walking test puts touches on
 * the joystick and waits, within frame limits, for the game to react. The limits on the layout's
 * counts and lists are tested on bare JSON text, without a scene.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "economy/upgrade_meta.h"
#include "idle/idle_upgrade.h"
#include "idle/joystick.h"
#include "idle_fixture.h"
#include "level/game_manager.h"
#include "level/level_content.h"
#include "scenes/scenes.h"
#include "support/files.h"

namespace idle_test {
namespace {

class IdleSceneTest : public IdleFixture {
 protected:
  // Unlike LoadIdle, passes no layout, so the builder reads the layout file itself and its
  // fallback can be tested too. The extra frame lets the new objects run once before a test looks
  // at them.
  void LoadShipped() {
    LoadScene(scenes::kIdleScene, [] { scenes::BuildIdleScene(); });
    Frames(1);
  }
  // Tests a point against the collider's bounds directly, so no object has to move there and no
  // trigger has to fire.
  static bool Inside(const GameObject& volume, const Vector3& point) {
    return volume.GetComponent<engine::BoxCollider>()->bounds().Contains(point);
  }
  game::Joystick& Stick() { return *engine::FindObjectOfType<game::Joystick>(); }
  Vector3 PlayerAt() { return Player().transform().position(); }

  // Steers the player with a finger on the stick, pushed fully towards `target`, until it is
  // within `near` of it (on the ground plane).
  void WalkTo(Vector3 target, float near = 0.3f) {
    const Vector2 centre{540, 500};
    const float r = Stick().maxRadius;
    engine::InputWriter::TouchDown(0, centre);
    Frames(1);
    // Gives up after 1800 frames, 30 seconds at 60 frames a second, so a blocked path ends in the
    // distance check below instead of hanging the run.
    for (int frame = 0; frame < 60 * 30; ++frame) {
      Vector3 d = target - PlayerAt();
      d.y = 0;
      const float len = glm::length(d);
      // Leaving here also keeps the division by len below away from zero when the player already
      // stands on the target.
      if (len < near) break;
      // World x maps to screen x and world z to screen y. A target 3 to the right and 4 ahead has
      // len 5, so the finger sits at (0.6, 0.8) times r from the centre: full deflection at any
      // distance.
      engine::InputWriter::TouchMove(0, centre + Vector2(d.x, d.z) / len * r);
      Frames(1);
    }
    engine::InputWriter::TouchUp(0);
    Frames(2);
    Vector3 d = target - PlayerAt();
    d.y = 0;
    // The slack of 0.1 allows for movement in the frames after the finger lifts. A failed ASSERT
    // returns from this helper only; the calling test carries on.
    ASSERT_LT(glm::length(d), near + 0.1f) << "the player did not reach the target";
  }
};

TEST_F(IdleSceneTest, TheShippedLayoutReadsAndBuildsEveryPieceTheComponentsRelyOn) {
  std::string error;
  scenes::IdleLayout layout = scenes::LoadIdleLayout(error);
  EXPECT_EQ(error, "");
  LoadShipped();
  game::IdleManager& m = Manager();

  ASSERT_GE(m.AllItems.size(), 3u);
  int adverts = 0;
  for (auto& item : m.AllItems) {
    adverts += item->withAd ? 1 : 0;
    // Stations unlocked by an advert are left out, as only the others must show their price.
    if (!item->withAd) {
      EXPECT_EQ(item->priceText->text, std::to_string(item->totalPrice));
    }
    EXPECT_GT(item->transform().childCount(), 0);  // child 0: where its thrown cash lands
  }
  EXPECT_GE(adverts, 1);
  // Sixteen is the largest reward the walking test accepts, so each piece of cash has a place of
  // its own.
  EXPECT_GE(Rocket().cashPos->transform().childCount(), 16);
  EXPECT_GE(m.holderBattery->childCount(), 9);
  EXPECT_GE(m.AiCharacter->holder->childCount(), GameConstants::Instance().AiCharacterCapacity);
  EXPECT_GT(m.spawnPoints->childCount(), 0);

  // The chain: Machines[0] in the first relay, each relay aimed into the next machine, a filler
  // among them, the store's stop and the AI character's home inside their machines' volumes.
  ASSERT_EQ(m.Machines.size(), 2u);
  std::vector<game::IdleMachine*> relays;
  for (auto* machine : engine::FindObjectsOfType<game::IdleMachine>())
    if (!machine->isStore && !machine->isFinal) relays.push_back(machine);
  ASSERT_EQ(relays.size(), layout.relays.size());
  EXPECT_TRUE(Inside(relays[0]->gameObject(), m.Machines[0]->position()));
  bool filler = false;
  // Relies on the relays being found in chain order. With three of them, relay 0 must aim into
  // relay 1, relay 1 into relay 2, and relay 2 into the store.
  for (size_t i = 0; i < relays.size(); ++i) {
    filler = filler || relays[i]->isFiller;
    const GameObject& next =
        i + 1 < relays.size() ? relays[i + 1]->gameObject() : Machine("Store").gameObject();
    EXPECT_TRUE(Inside(next, relays[i]->nextPos->position())) << i;
  }
  EXPECT_TRUE(filler);
  EXPECT_TRUE(Inside(Machine("Store").gameObject(), m.Machines[1]->position()));
  EXPECT_TRUE(Inside(Machine("Final").gameObject(), m.AiCharacter->home()->position()));
  EXPECT_GT(Machine("Store").nextPos->childCount(), 0);
  EXPECT_GT(Machine("Final").nextPos->childCount(), 0);

  // Pads, the screen's controls and the joystick's images.
  int upgrade = 0, batteries = 0, exit = 0;
  // Inactive pads are included because the one for more batteries stays hidden until later in
  // play.
  for (auto* pad : engine::FindObjectsOfType<game::IdleUpgrade>(true)) {
    upgrade += pad->isUpgrade;
    batteries += pad->isBatteries;
    exit += pad->isExitGate;
  }
  EXPECT_EQ(upgrade, 1);
  EXPECT_EQ(batteries, 1);
  EXPECT_EQ(exit, 1);
  EXPECT_TRUE(m.moreBattery->transform().Find("BatteriesPad"));
  EXPECT_EQ(Stick().dot->transform().parent(), &Stick().circle->transform());
  EXPECT_NE(Stick().circle->GetComponentInParent<engine::Canvas>(), nullptr);
  EXPECT_TRUE(m.exitBtn);
  EXPECT_TRUE(m.ui_ExitPanel);
  EXPECT_FALSE(m.ui_ExitPanel->activeSelf());
  EXPECT_NE(engine::Camera::main(), nullptr);
}

TEST_F(IdleSceneTest, PriceBadgesSitOverTheirStationsAndGoOnceTheStationUnlocks) {
  // Enough coins that the price cannot hold up the unlocking below.
  GameConstants::Instance().Coins = 10000;
  LoadShipped();
  Frames(2);
  game::ItemIdle& station = Station(0);
  Transform* badge = station.priceText->transform().parent()->parent();
  ASSERT_NE(badge, nullptr);
  // The badge's position is in screen pixels, so the point 3.1 above the station is projected
  // before the two are compared, to within half a pixel.
  const Vector3 over = engine::Camera::main()->WorldToScreenPoint(station.transform().position() +
                                                                  Vector3(0, 3.1f, 0));
  EXPECT_NEAR(badge->position().x, over.x, 0.5f);
  EXPECT_NEAR(badge->position().y, over.y, 0.5f);
  EXPECT_TRUE(station.priceText->gameObject().activeInHierarchy());
  Teleport(station.transform().position());
  ASSERT_TRUE(RunUntil([&] { return station.unlocked; }, 60 * 4));
  Frames(1);
  EXPECT_FALSE(station.imageToFill->gameObject().activeInHierarchy());
}

TEST_F(IdleSceneTest, ABrokenLayoutFileFallsBackToTheBuiltInLayoutWithALogLine) {
  const testing_support::ScratchDir scratch("voltlift-idle-layout");
  const std::string dir = scratch.string();
  // Wrong in two ways: the price is text and the outer brace is never closed. The unnamed stream
  // is destroyed at the end of this statement, which flushes the file before the scene reads it.
  std::ofstream(dir + "/idle_scene.json") << "{\"stations\": [ {\"price\": \"many\"} ]";
  const std::string shipped = game::ContentDir();
  game::SetContentDir(dir);
  LoadShipped();
  // The content directory is shared by the whole process, so it is put back before anything else
  // can load from the scratch folder.
  game::SetContentDir(shipped);
  EXPECT_TRUE(log().Contains("The idle scene uses its built-in layout"));
  EXPECT_EQ(Manager().AllItems.size(), scenes::IdleLayout{}.stations.size());
}

TEST(IdleLayoutFile, CountsAndListsOutOfBoundsAreRefusedNamingTheField) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {R"({"storeSlots": 100000000})", "idle.json: storeSlots: must be 1 to 64"},
      {R"({"finalSlots": 100000000})", "idle.json: finalSlots: must be 1 to 64"},
      {R"({"cashSlots": 100000000})", "idle.json: cashSlots: must be 1 to 64"},
      {R"({"storeSlots": 0})", "idle.json: storeSlots: must be 1 to 64"},
      {R"({"cashSlots": -3})", "idle.json: cashSlots: must be 1 to 64"},
      {R"({"finalSlots": 65})", "idle.json: finalSlots: must be 1 to 64"},
      {R"({"stations": []})", "idle.json: stations: needs at least one station"},
      {R"({"spawnPoints": []})", "idle.json: spawnPoints: needs at least one spawn point"},
      {R"({"relays": []})", "idle.json: relays: needs at least one relay machine"},
  };
  for (const Case& c : cases) {
    // Fresh for each case, so a message left by one cannot satisfy the next.
    std::string error;
    EXPECT_FALSE(scenes::ParseIdleLayout(c.text, "idle.json", error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
  std::string error;
  // Both limits are inclusive: 64 and 1 pass where 65 and 0 are refused above. Fields the text
  // leaves out are no error.
  auto edge = scenes::ParseIdleLayout(R"({"storeSlots": 64, "finalSlots": 1, "cashSlots": 64})",
                                      "idle.json", error);
  ASSERT_TRUE(edge) << error;
  EXPECT_EQ(edge->storeSlots, 64);
}

TEST_F(IdleSceneTest, ASavedCapacityCapRaisedByTheUpgradesGetsCarrySlotsForTheLargestCapacity) {
  // Set before loading, because the carry slots are made while the scene is built.
  GameConstants::Instance().playerMaxCapacity = 14;  // capacity can reach 15
  LoadShipped();
  EXPECT_EQ(Manager().holderBattery->childCount(), 15);
}

// The loop a player walks, steered only through the joystick: batteries from the final machine
// into the rocket, its cash collected, a station bought, and out through the exit pad to the next
// level.
TEST_F(IdleSceneTest, APlayerWalksTheLoopWithTheJoystickAndLeavesForTheNextLevel) {
  GameConstants& gc = GameConstants::Instance();
  // The coin sums further down start from this balance.
  ASSERT_EQ(gc.Coins, 100);
  LoadShipped();
  game::IdleMachine& final = Machine("Final");
  const Vector3 finalAt = final.transform().position();

  // Wait beside the final machine for the AI character's first delivery, then step in.
  WalkTo(finalAt + Vector3(-3, 0, -2));
  ASSERT_TRUE(RunUntil([&] { return final.childIndex > 0; }, 60 * 40));
  WalkTo(finalAt + Vector3(-0.8f, 0, -0.8f));
  ASSERT_TRUE(RunUntil([&] { return Manager().holderIndex == gc.PlayerCapacity; }, 60 * 30));

  // To the rocket: it takes two at level 1 and flies.
  game::IdleRocket& rocket = Rocket();
  const Vector3 rocketAt = rocket.transform().position();
  WalkTo(rocketAt);
  ASSERT_TRUE(RunUntil([&] { return !rocket.isReady(); }, 60 * 3));
  EXPECT_EQ(Manager().holderIndex, gc.PlayerCapacity - 2);

  // Step aside while it pays out, then come back for the cash.
  WalkTo(rocketAt + Vector3(4, 0, 0));
  // The payout is complete once the pile has grown to the full reward; going back earlier would
  // collect while cash is still arriving.
  ASSERT_TRUE(RunUntil([&] { return rocket.cashIndex == rocket.rewardCash(); }, 60 * 8));
  const int reward = rocket.rewardCash();
  EXPECT_GE(reward, 10);
  EXPECT_LE(reward, 16);
  WalkTo(rocketAt);
  ASSERT_TRUE(RunUntil([&] { return rocket.cashIndex == 0; }, 60 * 4));
  Seconds(0.2);
  // Coins rise by three times the reward: with a reward of 10, from 100 to 130.
  EXPECT_EQ(gc.Coins, 100 + 3 * reward);

  // Buy the first station, then leave through the exit pad.
  game::ItemIdle& station = Station(0);
  WalkTo(station.transform().position());
  ASSERT_TRUE(RunUntil([&] { return station.unlocked; }, 60 * 4));
  EXPECT_EQ(gc.Coins, 100 + 3 * reward - station.totalPrice);
  WalkTo(GameObject::Find("ExitPad")->transform().position());
  // Scene 3 is the bare one the fixture registers, which loads nothing further, so it stays active
  // for the checks below.
  ASSERT_TRUE(
      RunUntil([] { return engine::SceneManager::GetActiveSceneBuildIndex() == 3; }, 60 * 3));
  EXPECT_EQ(gc.currentLevelNo, 2);
  EXPECT_EQ(gc.UnlockedItems.at(0), 0);
  EXPECT_FALSE(GameConstants::idleStarted);
}

TEST_F(IdleSceneTest, LeavingThroughTheGamesOwnRestartSceneBringsBackTheGameSceneAtTheNextLevel) {
  // Registers the game's real scenes, so scene 3 now leads on to scene 2 by itself. This has to
  // come before the idle scene is loaded by its index.
  scenes::RegisterScenes();
  GameConstants::Instance().currentLevelNo = 2;
  eng().LoadSceneNow(scenes::kIdleScene);
  Seconds(1.0);
  // Called directly, since the walk to the exit pad is covered by the test above.
  Manager().ExitIdle();
  ASSERT_TRUE(
      RunUntil([] { return engine::SceneManager::GetActiveSceneBuildIndex() == 2; }, 60 * 15));
  Frames(2);
  ASSERT_TRUE(game::GameManager::inst);
  EXPECT_EQ(GameConstants::Instance().currentLevelNo, 3);
  // The game manager must have picked up the raised level, not just the stored constant: 2 on
  // entry, 3 after leaving.
  EXPECT_EQ(game::GameManager::inst->m_currentLevel, 3);
}

}  // namespace
}  // namespace idle_test
