/*
 * Checks what the idle manager does over a whole visit: spawning and sending batteries, filling
 * the player's hands, offering more batteries for an advert, pausing, and leaving for the restart
 * scene. Each test sets GameConstants first and then calls LoadIdle, since the scene reads saved
 * values such as capacity and level as it starts. Time is driven by frames, and a delay is pinned
 * by a check shortly before it ends and another shortly after. Adverts and analytics are observed
 * through the fixture's primary and recorder, whose recorded calls show what was asked for and
 * reported.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "idle/idle_ui_manager.h"
#include "idle_fixture.h"

namespace idle_test {
namespace {

using ::testing::Contains;

class ManagerTest : public IdleFixture {};

TEST_F(ManagerTest, StartMoveDrawingFiveMakesSixBatteriesAndSendsTheLastMadeFirst) {
  LoadIdle();
  // Seeded before the frame in which the manager starts, so its spawn draw is the first from this
  // seed. Range(5, 10) excludes 10; a draw of 5 yields 5 + 1 = 6 batteries.
  engine::Random::InitState(SeedWhere([] { return engine::Random::Range(5, 10) == 5; }));
  Frames(1);  // the manager starts
  const double start = Now();
  // A reference to the manager's own list, not a copy, so made[i] and spawned[i] match as long as
  // the list keeps its order.
  auto& made = Manager().batteries;
  ASSERT_EQ(made.size(), 6u);
  std::vector<Vector3> spawned;
  for (auto& b : made) spawned.push_back(b->transform().position());
  auto moved = [&](size_t i) {
    return !engine::Vec3::Approximately(made[i]->transform().position(), spawned[i]);
  };

  // Each wait is computed from start, so frame rounding in one wait does not add to the next. The
  // last battery made leaves at about 3 s and the one before it about 2 s later, while lower
  // indices stay put.
  Seconds(2.9 - (Now() - start));
  for (size_t i = 0; i < 6; ++i) EXPECT_FALSE(moved(i)) << i;
  Seconds(3.2 - (Now() - start));
  EXPECT_TRUE(moved(5));
  for (size_t i = 0; i < 5; ++i) EXPECT_FALSE(moved(i)) << i;
  Seconds(5.2 - (Now() - start));
  EXPECT_TRUE(moved(4));
  EXPECT_FALSE(moved(3));

  EXPECT_FALSE(Manager().moreBattery->activeSelf());
  // The offer of more batteries has to appear between 14.9 s and 15.2 s after the start.
  Seconds(14.9 - (Now() - start));
  EXPECT_FALSE(Manager().moreBattery->activeSelf());
  Seconds(15.2 - (Now() - start));
  EXPECT_TRUE(Manager().moreBattery->activeSelf());
}

// The draws cover their whole ranges, whatever the seed: the spawn makes n + 1 batteries for n
// from 5 to 9, a rocket asks for 2 to 6 batteries, and a flown rocket lays out 10 to 16 bundles.
TEST_F(ManagerTest, TheSpawnAndTheRocketDrawFromTheirWholeRanges) {
  GameConstants::Instance().currentLevelNo = 3;  // above 1 the rocket draws its count
  std::set<size_t> made;
  std::set<int> counts, bundles;
  for (uint64_t seed = 1; seed <= 60; ++seed) {
    // Seeded before the scene loads, so both the draws at start and those at take-off follow from
    // the seed. Sixty seeds are enough to hit each value of these small ranges.
    engine::Random::InitState(seed);
    LoadIdle();
    Frames(1);
    made.insert(Manager().batteries.size());
    // Counts are collected twice per seed: the one drawn when the rocket starts and the one drawn
    // for the next flight at take-off. Both must span the same range.
    counts.insert(Rocket().batteryCount);
    Rocket().FlyRocket();
    Frames(1);
    bundles.insert(Rocket().rewardCash());
    counts.insert(Rocket().batteryCount);
  }
  // Comparing whole sets fails on a value that never came up as well as on one outside the range.
  EXPECT_EQ(made, (std::set<size_t>{6, 7, 8, 9, 10}));
  EXPECT_EQ(counts, (std::set<int>{2, 3, 4, 5, 6}));
  EXPECT_EQ(bundles, (std::set<int>{10, 11, 12, 13, 14, 15, 16}));
}

TEST_F(ManagerTest, TheFinalMachineHandsOneBatteryEvery0_3Seconds) {
  // Set before loading so the scene builds enough carry slots. With four batteries waiting,
  // capacity does not cut the series short.
  GameConstants::Instance().PlayerCapacity = 4;
  LoadIdle();
  Frames(1);
  for (int i = 0; i < 4; ++i) DeliverBattery();
  Teleport(Machine("Final").transform().position());
  std::vector<double> picks;
  int held = Manager().holderIndex;
  const double start = Now();
  while (Now() - start < 2.0) {
    Frames(1);
    // A change of holderIndex marks a pick. The delay before the first one is not checked, just
    // the three gaps between the four picks.
    if (Manager().holderIndex != held) picks.push_back(Now());
    held = Manager().holderIndex;
  }
  ASSERT_EQ(picks.size(), 4u);
  for (size_t k = 1; k < picks.size(); ++k)
    EXPECT_NEAR(picks[k] - picks[k - 1], 0.3, 0.03) << "pick " << k;
}

TEST_F(ManagerTest, ThePlayerPicksNewestFirstUpToItsCapacityAndTheRestWaits) {
  GameConstants::Instance().PlayerCapacity = 3;
  LoadIdle();
  Frames(1);
  std::vector<GameObject*> delivered;
  for (int i = 0; i < 5; ++i) delivered.push_back(DeliverBattery());
  Teleport(Machine("Final").transform().position());
  Seconds(2.0);
  EXPECT_EQ(Manager().holderIndex, 3);
  ASSERT_EQ(Manager().clearBatteries.size(), 2u);
  EXPECT_EQ(Manager().clearBatteries[0].get(), delivered[0]);
  EXPECT_EQ(Manager().clearBatteries[1].get(), delivered[1]);
  Transform* holder = Manager().holderBattery.get();
  // With five delivered and a capacity of 3, slots 0, 1 and 2 hold delivered[4], [3] and [2]. A
  // local position of zero means the battery sits exactly on its slot.
  for (int k = 0; k < 3; ++k) {
    Transform* slot = holder->GetChild(k);
    ASSERT_EQ(slot->childCount(), 1) << k;
    EXPECT_EQ(&slot->GetChild(0)->gameObject(), delivered[static_cast<size_t>(4 - k)]) << k;
    EXPECT_TRUE(engine::Vec3::Approximately(slot->GetChild(0)->localPosition(), Vector3(0, 0, 0)));
  }
}

TEST_F(ManagerTest, AnOutOfReachSavedCapacityGetsAsManySlotsAsTheSceneAllowsAndPicksStopThere) {
  GameConstants::Instance().PlayerCapacity = 500;  // an odd saved value
  LoadIdle();
  Frames(1);
  EXPECT_TRUE(log().Contains("caps the player's carry slots"));
  // 500 is asked for but 64 slots are made: the scene's limit wins over the saved number, and the
  // log says so.
  EXPECT_EQ(Manager().holderBattery->childCount(), 64);
  // A scene with fewer slots than the capacity: the picks stop at its last slot.
  Transform* holder = Manager().holderBattery.get();
  // The capacity itself is still far above 2, so from here on the number of slots is what has to
  // stop the picking. Three are delivered, two are taken, and the third stays with the final
  // machine once slot 2 is found missing.
  while (holder->childCount() > 2) {
    Transform* last = holder->GetChild(holder->childCount() - 1);
    last->SetParent(nullptr);
    engine::Destroy(&last->gameObject());
  }
  for (int i = 0; i < 3; ++i) DeliverBattery();
  Teleport(Machine("Final").transform().position());
  Seconds(1.5);
  EXPECT_EQ(Manager().holderIndex, 2);
  EXPECT_EQ(Manager().clearBatteries.size(), 1u);
  EXPECT_TRUE(log().Contains("no carry slot 2"));
}

// One way of leaving: the advert spacing, the level being left, and whether an interstitial is due
// for that pair.
struct Leaving {
  int adPerMeta;
  int level;
  bool interstitial;
};

class LeavingTest : public IdleFixture, public ::testing::WithParamInterface<Leaving> {};

TEST_P(LeavingTest, LeavingShowsAnInterstitialOnMultiplesOfAdPerMetaAndGoesOnOneLevelUp) {
  const Leaving& c = GetParam();
  GameConstants::Instance().adPerMeta = c.adPerMeta;
  GameConstants::Instance().currentLevelNo = c.level;
  LoadIdle();
  AdvertsReady();
  Frames(2);
  // The restart scene is loaded in the background during the visit. allowSceneActivation holds it
  // back until ExitIdle, so the change of scene is quick but cannot come early.
  ASSERT_TRUE(Manager().loadOperation);
  EXPECT_FALSE(Manager().loadOperation->allowSceneActivation);
  Seconds(1.0);  // the restart scene waits, loaded, behind the idle scene
  EXPECT_EQ(engine::SceneManager::GetActiveSceneBuildIndex(), scenes::kIdleScene);

  Manager().ExitIdle();
  EXPECT_FALSE(GameConstants::idleStarted);
  EXPECT_EQ(primary->CallsOf("Show", PFormat::Interstitial).size(), c.interstitial ? 1u : 0u);
  // The report names the level just finished, although the level number is one higher by the time
  // ExitIdle returns.
  EXPECT_THAT(recorder->DesignTexts(), Contains("Idle_End: Level: " + std::to_string(c.level)));
  EXPECT_EQ(GameConstants::Instance().currentLevelNo, c.level + 1);
  // Build index 3 is the restart scene. Activation takes some frames, so the test waits for up to
  // 120 of them.
  EXPECT_TRUE(RunUntil([] { return engine::SceneManager::GetActiveSceneBuildIndex() == 3; }, 120));
  EXPECT_NE(GameObject::Find("RestartScene"), nullptr);
  EXPECT_EQ(GameConstants::Instance().adPerMeta, c.adPerMeta);
}

// An advert needs a positive spacing that divides the level: 4 with 2 shows one, 3 with 2 does
// not. A spacing of 0 must never be used as a divisor. Negative spacings show nothing even where
// the remainder is 0, as with 4 and -2; INT32_MIN + 1 is the lowest level whose quotient by -1
// still fits an int.
INSTANTIATE_TEST_SUITE_P(Spacings, LeavingTest,
                         ::testing::Values(Leaving{1, 1, true}, Leaving{1, 2, true},
                                           Leaving{2, 3, false}, Leaving{2, 4, true},
                                           Leaving{0, 4, false}, Leaving{-2, 4, false},
                                           Leaving{-1, INT32_MIN + 1, false}));

TEST_F(ManagerTest, LeavingTwiceBeforeTheRestartSceneArrivesRaisesTheLevelOnce) {
  GameConstants::Instance().currentLevelNo = 2;
  LoadIdle();
  Frames(2);
  Manager().ExitIdle();
  // The scene is still the idle one here, so a second call can get through. It must neither raise
  // the level again nor send a second report.
  Manager().ExitIdle();
  EXPECT_EQ(GameConstants::Instance().currentLevelNo, 3);
  EXPECT_EQ(recorder->Named("Idle_End").size(), 1u);
}

// The level number serves as the sign that the player has left. Stepping off after 0.5 s cancels
// the wait, and stepping back on starts a full new second: had the first half counted, the check
// at 0.9 s would already see level 2.
TEST_F(ManagerTest, TheExitPadLeavesAfterTheSecondTheBoardingPlayerStaysOnIt) {
  LoadIdle();
  Frames(2);
  Transform& pad = GameObject::Find("ExitPad")->transform();
  Teleport(pad.position());
  Seconds(0.5);
  Teleport({0, 0, -5});
  Seconds(1.0);
  EXPECT_EQ(GameConstants::Instance().currentLevelNo, 1);
  Teleport(pad.position());
  Seconds(0.9);
  EXPECT_EQ(GameConstants::Instance().currentLevelNo, 1);
  Seconds(0.2);
  EXPECT_EQ(GameConstants::Instance().currentLevelNo, 2);
}

TEST_F(ManagerTest, TheExitButtonShowsAfterIdleExitTimeAndTheCounterUsesTheShortFormat) {
  GameConstants::Instance().IdleExitTime = 2;
  GameConstants::Instance().Coins = 999;
  LoadIdle();
  Frames(1);
  // 999 already takes the short form and is cut, not rounded, to 0.9k, while 998 is written out in
  // full. UpdateCoins takes a change to the balance, not a new balance.
  EXPECT_EQ(Manager().coinsText->text, "0.9k");
  Manager().UpdateCoins(-1);
  EXPECT_EQ(Manager().coinsText->text, "998");
  EXPECT_FALSE(Manager().exitBtn->activeSelf());
  // IdleExitTime is in seconds: the button is still hidden at 1.9 s and visible at 2.1 s.
  Seconds(1.9);
  EXPECT_FALSE(Manager().exitBtn->activeSelf());
  Seconds(0.2);
  EXPECT_TRUE(Manager().exitBtn->activeSelf());
  Frames(1);
  EXPECT_TRUE(engine::UI::PressButton("ExitButton"));
  EXPECT_EQ(GameConstants::Instance().currentLevelNo, 2);
}

TEST_F(ManagerTest, TheQuitPanelStopsTheClockUntilResumedAndItsQuitEndsTheApplication) {
  LoadIdle();
  AdvertsReady();
  Frames(2);
  ASSERT_TRUE(engine::UI::PressButton("PauseButton"));
  EXPECT_TRUE(Manager().ui_ExitPanel->activeSelf());
  EXPECT_EQ(engine::Time::timeScale(), 0.0f);
  EXPECT_EQ(primary->CallsOf("Show", PFormat::Interstitial).size(), 1u);
  // Frames keep running at a time scale of 0 but game time does not advance, so the two readings
  // have to be exactly equal.
  const float frozen = engine::Time::time();
  Frames(30);
  EXPECT_EQ(engine::Time::time(), frozen);
  ASSERT_TRUE(engine::UI::PressButton("ResumeButton"));
  EXPECT_EQ(engine::Time::timeScale(), 1.0f);
  EXPECT_FALSE(Manager().ui_ExitPanel->activeSelf());
  ASSERT_TRUE(engine::UI::PressButton("PauseButton"));
  Frames(1);
  ASSERT_TRUE(engine::UI::PressButton("QuitButton"));
  Frames(1);
  // Either state will do, because the request may or may not have been carried out by the end of
  // that frame.
  EXPECT_TRUE(eng().quitRequested() || eng().hasQuit());
}

TEST_F(ManagerTest, LeavingWithTheQuitPanelOpenDoesNotFreezeTheNextScene) {
  LoadIdle();
  Frames(2);
  Manager().ShowExitPanel();
  // The panel has set the time scale to 0. Leaving must still bring up the next scene and put the
  // scale back to 1, since the scale is global and outlives the scene.
  Manager().ExitIdle();
  EXPECT_TRUE(RunUntil([] { return engine::SceneManager::GetActiveSceneBuildIndex() == 3; }, 120));
  EXPECT_EQ(engine::Time::timeScale(), 1.0f);
}

TEST_F(ManagerTest, MoreBatteriesComeOnlyWithTheRewardAndSpawnSixMore) {
  LoadIdle();
  AdvertsReady();
  Frames(1);
  // The offer appears about 15 s into the visit; 25 s leaves a margin.
  ASSERT_TRUE(RunUntil([&] { return Manager().moreBattery->activeSelf(); }, 60 * 25));
  Teleport(GameObject::Find("BatteriesPad")->transform().position());
  GameObject* panel = game::IdleUIManager::Instance->moreBatteriesPanel.get();
  EXPECT_TRUE(panel->activeSelf());
  Frames(1);
  // The button merely asks for the advert. The six batteries are made once WatchRewarded has
  // played it through, and the offer and its panel then close.
  ASSERT_TRUE(engine::UI::PressButton("MoreBatteriesButton"));
  EXPECT_TRUE(Manager().newBatteries.empty());  // not before the advert pays
  WatchRewarded();
  EXPECT_TRUE(log().Contains("Check "));
  EXPECT_EQ(Manager().newBatteries.size(), 6u);
  EXPECT_FALSE(Manager().moreBattery->activeSelf());
  EXPECT_FALSE(panel->activeSelf());
  const double granted = Now();
  // The grant starts a new round of sending, after which the offer returns, 15 s later as on the
  // first round.
  ASSERT_TRUE(RunUntil([&] { return Manager().moreBattery->activeSelf(); }, 60 * 20));
  EXPECT_NEAR(Now() - granted, 15.0, 0.2);  // each of the eight waits ends on a frame
}

TEST_F(ManagerTest, StartReportsTheVisitAndArmsTheAppOpenAdvert) {
  // The level goes in before loading because the visit is reported during LoadIdle, ahead of the
  // first frame.
  GameConstants::Instance().currentLevelNo = 6;
  LoadIdle();
  EXPECT_THAT(recorder->DesignTexts(), Contains("Idle_Start: Level: 6"));
  ASSERT_EQ(recorder->Named("Idle_Start").size(), 1u);
  EXPECT_EQ(recorder->Named("Idle_Start")[0]["params"]["Level"], 6);
  GameConstants::canShowAppOpenAd = false;  // as a full-screen advert leaves it
  Frames(1);
  EXPECT_TRUE(GameConstants::idleStarted);
  // The flag must be raised again 3 s after the start: still false at 2.9 s, true at 3.1 s.
  Seconds(2.9);
  EXPECT_FALSE(GameConstants::canShowAppOpenAd);
  Seconds(0.2);
  EXPECT_TRUE(GameConstants::canShowAppOpenAd);
}

}  // namespace
}  // namespace idle_test
