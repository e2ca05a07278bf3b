/*
 * Runs the level manager in a small scene built by hand and checks what it leaves behind in the
 * scene objects, the game constants, the log and the recorded analytics. The constants are state
 * shared by the tests and the manager, which reads the level number, the saved rocket list and the
 * indices while it wakes, so a test sets them before it builds the scene. Loops over cases load a
 * new scene for each case and take the manager from that load.
 */
#include "level/game_manager.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "camera/qm_advanced_cam_follow.h"
#include "platform/engine.h"
#include "sdk/install_sdks.h"
#include "startup/data.h"
#include "state/game_constants.h"
#include "support/game_fixture.h"
#include "support/recorded_analytics.h"

namespace {

using engine::GameObject;
using json = nlohmann::ordered_json;
using game::GameConstants;
using game::GameManager;

// A game scene reduced to what the level manager touches: a level container, a rocket group
// with its dressing children, the player, the follow camera and the two labels.
class GameManagerTest : public testing_support::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    // Both scenes that NextLevel can lead to are registered with empty builders, so the load goes
    // through and a test needs to read no more than the active scene's build index.
    engine::SceneManager::RegisterScene(GameManager::kRestartScene, "Restart", [] {});
    engine::SceneManager::RegisterScene(GameManager::kIdleScene, "Idle", [] {});
  }

  GameManager* Build(int levels = 10, int rockets = 4) {
    GameManager* made = nullptr;
    LoadScene(2, [&] {
      GameObject* cam = GameObject::Create("Main Camera");
      cam->AddComponent<engine::Camera>();
      cam->AddComponent<game::qm_advancedCamFollow>();

      GameObject* container = GameObject::Create("Levels");
      for (int i = 0; i < levels; ++i) {
        GameObject* level =
            GameObject::Create("Level " + std::to_string(i + 1), &container->transform());
        GameObject::Create("Track", &level->transform());
        GameObject::Create("Pieces", &level->transform());
        GameObject* end = GameObject::Create("EndPos", &level->transform());
        // Each level's end lies at its own z, so the rocket group's z later tells which level
        // placed it: child 4 gives 104.
        end->transform().SetPosition({0, 0, 100.0f + i});
      }
      GameObject* group = GameObject::Create("Rockets");
      std::vector<game::Rocket> list;
      for (int r = 0; r < rockets; ++r) {
        GameObject* rocket = GameObject::Create("Rocket " + std::to_string(r), &group->transform());
        // Indices 0 to 10 cover the dressings at 1 to 6, which the selected rocket switches on and
        // off.
        for (int c = 0; c < 11; ++c)
          GameObject::Create("Part " + std::to_string(c), &rocket->transform());
        // Prices are 0, 100, 200 and 300, and rocket 0 alone is unlocked; the test of negative
        // prices counts on rocket 1 costing 100.
        list.push_back({.price = 100 * r, .unlocked = r == 0});
      }
      GameObject* player = GameObject::Create("Player");
      GameObject* labels = GameObject::Create("Labels");
      auto* levelText =
          GameObject::Create("LevelText", &labels->transform())->AddComponent<engine::Text>();
      auto* fps = GameObject::Create("Fps", &labels->transform())->AddComponent<engine::Text>();

      GameObject* go = GameObject::Create("GameManager");
      // The object stays inactive while the component is added and its fields are filled, because
      // activation is what wakes the manager. Woken earlier, it would find no levels, no rockets
      // and no player.
      go->SetActive(false);
      made = go->AddComponent<GameManager>();
      made->Levels = container;
      made->allRockets = &group->transform();
      made->player = &player->transform();
      made->levelText = levelText;
      made->fpsMeter = fps;
      made->sceneRocketList = list;
      go->SetActive(true);
    });
    return made;
  }
  // Gives the index of the active level, or -1 when none is active. A second active level fails
  // the test, but the search goes on and the last one found is returned.
  int ActiveLevelChild(GameManager* gm) {
    auto& kids = gm->Levels->transform().children();
    int active = -1;
    for (size_t i = 0; i < kids.size(); ++i)
      if (kids[i]->gameObject().activeSelf()) {
        EXPECT_EQ(active, -1) << "only one level is active";
        active = static_cast<int>(i);
      }
    return active;
  }
};

TEST_F(GameManagerTest, PicksTheLevelOfTheLevelNumberAndPlacesTheRockets) {
  // Up to level 10 the child is the level number less one, so 10 gives child 9. Past the ten
  // levels the restart index decides, so 11 with 4 gives child 4; with a restart index of -1 the
  // pick is random and just its range is checked.
  struct Case {
    int level, restart, expected;  // expected -1: any
  } cases[] = {{1, -1, 0}, {10, -1, 9}, {11, 4, 4}, {25, 4, 4}, {11, -1, -1}};
  for (const Case& c : cases) {
    GameConstants::Instance().currentLevelNo = c.level;
    GameConstants::Instance().restartLevelNo = c.restart;
    GameManager* gm = Build();
    int child = ActiveLevelChild(gm);
    if (c.expected >= 0) {
      EXPECT_EQ(child, c.expected) << "level " << c.level;
    }
    EXPECT_GE(child, 0);
    EXPECT_LT(child, 10);
    EXPECT_EQ(gm->levelText->text, "Level " + std::to_string(c.level));
    EXPECT_FLOAT_EQ(gm->allRockets->position().z, 100.0f + child);
    // Each case loads another scene, so the static instance has to move on to the newest manager.
    EXPECT_EQ(GameManager::inst.get(), gm);
  }
}

TEST_F(GameManagerTest, ReplayPicksARandomLevelAnewOnEachLoad) {
  GameConstants::Instance().currentLevelNo = 11;
  std::set<int> seen;
  // A pick that was kept as the restart level would give the same child twelve times and leave one
  // entry in the set. With even, independent draws from ten levels, twelve equal ones come up
  // about once in 10^11 runs.
  for (int i = 0; i < 12; ++i) seen.insert(ActiveLevelChild(Build()));
  EXPECT_GT(seen.size(), 1u);
}

TEST_F(GameManagerTest, RocketListIsSharedWithTheGameState) {
  GameManager* gm = Build();
  ASSERT_EQ(GameConstants::Instance().rocketList.size(), 4u)
      << "first launch adopts the scene's list";
  // The write goes through the manager's accessor and is read from the game state, which works
  // only if both refer to one list and not to copies.
  gm->allRocketList()[2].speed = 3;
  EXPECT_EQ(GameConstants::Instance().rocketList[2].speed, 3);

  // This list is as long as the scene's, so no missing rockets are added here and rocket 0 must
  // come through as saved.
  GameConstants::Instance().rocketList = {{.efficiency = 1, .unlocked = true}, {}, {}, {}};
  gm = Build();
  EXPECT_EQ(gm->allRocketList()[0].efficiency, 1) << "a saved list replaces the scene's";
}

// A negative price in a saved list would pay the player for buying: it is said, and the scene's
// price of that rocket (a new rocket's past the scene's list) takes its place.
TEST_F(GameManagerTest, NegativePricesInASavedListGiveWayToTheScenesPrices) {
  // Five saved rockets meet a scene of four, so the last one has no scene price to fall back on
  // and takes the default of a new rocket.
  GameConstants::Instance().rocketList = {{.speedPrice = -1, .unlocked = true},
                                          {.efficiencyPrice = 7, .price = -300},
                                          {},
                                          {},
                                          {.price = -5}};
  Build();
  const std::vector<game::Rocket>& list = GameConstants::Instance().rocketList;
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0].speedPrice, game::Rocket{}.speedPrice);  // the scene's rocket 0 keeps 300
  EXPECT_EQ(list[1].price, 100);
  EXPECT_EQ(list[1].efficiencyPrice, 7) << "a price that is not negative is the save's";
  EXPECT_EQ(list[4].price, game::Rocket{}.price);
  EXPECT_TRUE(log().Contains("GameData: rocketList[1].price: -300 must not be negative"));
  // One log entry for each replaced price: the speedPrice of rocket 0 and the price of rockets 1
  // and 4.
  EXPECT_EQ(log().Count("must not be negative"), 3);
}

TEST_F(GameManagerTest, ASavedListWithFewerRocketsGainsTheNewOnesAndKeepsItsOwn) {
  // Taken as a copy, since the assignment below replaces the shared list that the accessor refers
  // to.
  std::vector<game::Rocket> scene = Build()->allRocketList();
  ASSERT_EQ(scene.size(), 4u);
  GameConstants::Instance().rocketList = {{.efficiency = 2, .unlocked = true},
                                          {.speed = 1, .price = 7}};
  GameManager* gm = Build();
  const std::vector<game::Rocket>& list = GameConstants::Instance().rocketList;
  ASSERT_EQ(list.size(), 4u);
  // Compares addresses: adding the missing rockets must not leave the manager with a list of its
  // own.
  EXPECT_EQ(&gm->allRocketList(), &list) << "still one list with the game state";
  EXPECT_EQ(list[0].efficiency, 2);
  EXPECT_TRUE(list[0].unlocked);
  EXPECT_EQ(list[1].speed, 1);
  EXPECT_EQ(list[1].price, 7) << "what the save says of its own rockets is kept";
  for (size_t i = 2; i < 4; ++i) {
    EXPECT_EQ(list[i].price, scene[i].price) << i;
    EXPECT_EQ(list[i].chargePerBattery, scene[i].chargePerBattery) << i;
  }
}

TEST_F(GameManagerTest, SelectedRocketShowsItsDressings) {
  // Efficiency e shows child e and speed s shows child 3 + s, so speed 1 with efficiency 1 gives
  // children 1 and 4. Zero shows nothing, and neither do values past 3, as in the last case.
  struct Case {
    int speed, efficiency;
    std::vector<int> shown;  // of children 1..6
  } cases[] = {{2, 0, {5}}, {0, 3, {3}}, {1, 1, {1, 4}}, {0, 0, {}}, {4, 7, {}}};
  for (const Case& c : cases) {
    GameConstants::Instance().selectedRocketIndex = 1;
    GameConstants::Instance().rocketList = {
        {}, {.efficiency = c.efficiency, .speed = c.speed}, {}, {}};
    GameManager* gm = Build();
    engine::Transform* rockets = gm->allRockets.get();
    for (int i = 0; i < rockets->childCount(); ++i)
      EXPECT_EQ(rockets->GetChild(i)->gameObject().activeSelf(), i == 1);
    std::vector<int> shown;
    for (int i = 1; i <= 6; ++i)
      if (rockets->GetChild(1)->GetChild(i)->gameObject().activeSelf()) shown.push_back(i);
    EXPECT_EQ(shown, c.shown) << "speed " << c.speed << " efficiency " << c.efficiency;
  }
}

TEST_F(GameManagerTest, WakeClearsRunFlagsAndAimsTheCameraAtThePlayer) {
  // These flags are static and outlive a scene load, so they are raised first to prove that waking
  // lowers them.
  GameConstants::IsPlayerMoving = GameConstants::LevelStarted = GameConstants::reachEnd = true;
  GameManager* gm = Build();
  EXPECT_FALSE(GameConstants::IsPlayerMoving || GameConstants::LevelStarted ||
               GameConstants::reachEnd);
  auto* cam = game::qm_advancedCamFollow::Instance.get();
  ASSERT_TRUE(cam);
  ASSERT_FALSE(cam->targets.empty());
  EXPECT_EQ(cam->targets[0].get(), gm->player.get());

  // ShowRockets has to come first: it moves the target and the offset away, so the checks after
  // HideRockets prove a real return to the player.
  gm->ShowRockets();
  EXPECT_EQ(cam->targets[0].get(), gm->allRockets.get());
  EXPECT_EQ(cam->generalOffset, engine::Vector3(0, 4, -40));
  gm->HideRockets();
  EXPECT_EQ(cam->targets[0].get(), gm->player.get());
  EXPECT_EQ(cam->generalOffset, engine::Vector3(0, 7, 0));
  EXPECT_EQ(cam->generalRotationOffset, engine::Vector3(25, 0, 0));

  gm->StartGamePlay();
  EXPECT_TRUE(GameConstants::IsPlayerMoving && GameConstants::LevelStarted);
}

// The run's start and end: "Level_Start" / "Level_End" with "Level" = n to the app analytics
// SDK only while it is ready, always before the game analytics progression event, which is sent
// either way.
TEST_F(GameManagerTest, StartAndEndOfTheRunAreToldAppEventFirstOnlyWhenAnalyticsIsReady) {
  for (bool ready : {true, false}) {
    auto recorder = testing_support::InstallRecordedAnalytics();
    game::Data::firebaseLoaded = ready;
    GameConstants::Instance().currentLevelNo = 7;
    GameManager* gm = Build();
    // Drops what the scene load recorded, so the list below holds just the run's start and end.
    recorder->Clear();
    gm->StartGamePlay();
    gm->CompleteGamePlay();
    // Events of both SDKs go into one list in the order they were recorded, which lets a single
    // comparison check the order between the SDKs too.
    std::vector<std::string> told;
    for (const auto& e : recorder->events()) {
      if (e.value("sdk", "") == "app_analytics")
        told.push_back(e.value("name", "") + " " + e["params"].value("Level", json()).dump());
      else if (e.value("kind", "") == "progression")
        told.push_back(e.value("status", "") + " " + e.value("text", ""));
    }
    const std::vector<std::string> expected =
        ready ? std::vector<std::string>{"Level_Start 7", "Start Level_7", "Level_End 7",
                                         "Complete Level_7"}
              : std::vector<std::string>{"Start Level_7", "Complete Level_7"};
    EXPECT_EQ(told, expected) << (ready ? "ready" : "not ready");
  }
  game::Data::firebaseLoaded = false;
}

TEST_F(GameManagerTest, FrameRateMeterSmoothsTowardsTheFrameRate) {
  GameManager* gm = Build();
  // The meter approaches the frame rate step by step, so it gets three seconds to settle before
  // its text is compared exactly.
  Seconds(3);
  EXPECT_EQ(gm->fpsMeter->text, "60 fps");
}

TEST_F(GameManagerTest, NextLevelGoesToIdleOrRestart) {
  for (bool meta : {true, false}) {
    GameConstants::Instance().currentLevelNo = 4;
    GameConstants::Instance().showMeta = meta;
    Build()->NextLevel();
    Frames(1);
    EXPECT_EQ(engine::SceneManager::GetActiveSceneBuildIndex(), meta ? 4 : 3);
    // With showMeta the number stays at 4 when the scene changes; without it NextLevel has already
    // counted up to 5.
    EXPECT_EQ(GameConstants::Instance().currentLevelNo, meta ? 4 : 5);
  }
}

TEST_F(GameManagerTest, SavedIndicesOutsideTheSceneFallBackSafely) {
  GameConstants::Instance().currentLevelNo = 30;
  // Valid level indices are 0 to 9, so 10 is the first one outside. Level 30 is needed as well,
  // because the restart index counts only past the last level.
  GameConstants::Instance().restartLevelNo = 10;      // past the last of 10 levels
  GameConstants::Instance().selectedRocketIndex = 9;  // only 4 rockets
  GameManager* gm = Build();
  int child = ActiveLevelChild(gm);
  EXPECT_GE(child, 0);
  EXPECT_LT(child, 10);
  EXPECT_TRUE(gm->allRockets->GetChild(0)->gameObject().activeSelf());
  EXPECT_TRUE(log().Contains("past the last level"));
  EXPECT_TRUE(log().Contains("selectedRocketIndex 9"));
}

TEST_F(GameManagerTest, BannerIsAskedFiveSecondsAfterTheLoadOnlyWhenTheAdSdkIsUp) {
  for (bool up : {false, true}) {
    // New doubles and a new recorder for each case, so an event of one case cannot be counted in
    // the next.
    sdk::ScriptedSdks sdks = sdk::InstallScriptedSdks();
    GameConstants::isMaxInitialized = up;
    Build();
    // The two waits add up to 5.1 seconds, so the checks lie on either side of the five-second
    // mark.
    Seconds(4.9);
    EXPECT_TRUE(sdks.recorder->Named("Max_ads").empty());
    game::Data::firebaseLoaded = true;
    Seconds(0.2);
    EXPECT_EQ(sdks.recorder->Named("Max_ads").size(), up ? 1u : 0u) << "ad SDK up: " << up;
  }
}

// There is no level to activate and no end position for the rockets; waking must still run through
// and say so in the log.
TEST_F(GameManagerTest, EmptyContainerIsLoggedNotACrash) {
  Build(0);
  EXPECT_TRUE(log().Contains("holds no levels"));
}

}  // namespace
