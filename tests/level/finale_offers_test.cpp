// The finale's two rewarded offers: extra batteries on even levels, and the booster during a
// long flight. The advert is a scripted double, so each test decides whether one can be shown.
#include <gtest/gtest.h>

#include "finale_scene.h"
#include "sdk/primary_ads_simulator.h"

namespace finale_test {
namespace {

namespace b = scenes::buttons;

class FinaleOffersTest : public FinaleScene {
 protected:
  // A chain of four: a 10 s flight, long enough for the booster offer, launched.
  void LaunchTenSecondFlight(bool rewardedReady) {
    SceneOptions o;
    o.batteries = 4;
    Build(o);
    if (rewardedReady) RewardedReady();
    Finish();
    ASSERT_TRUE(RunFor(20, [&] { return Launched(); }));
  }
};

struct ExtrasCase {
  int level;
  bool offAds;
  bool offered;
};

class ExtrasOffer : public FinaleScene, public testing::WithParamInterface<ExtrasCase> {};

TEST_P(ExtrasOffer, OnlyOnEvenLevelsWithAdsOnAndTheFinaleWaitsUntilDeclined) {
  const ExtrasCase c = GetParam();
  SceneOptions o;
  o.level = c.level;
  o.offAds = c.offAds;
  Build(o);
  Finish();
  RunFor(0.5 + 0.2 + 0.1);
  EXPECT_EQ(ExtrasShown(), c.offered);
  if (!c.offered) {
    EXPECT_TRUE(RunFor(1.0, [&] { return FillingStarted(); }));
    return;
  }
  EXPECT_FALSE(RunFor(20, [&] { return FillingStarted(); })) << "waits without limit";
  ASSERT_TRUE(engine::UI::PressButton(b::kExtrasDecline));
  const double declined = Now();
  ASSERT_TRUE(RunFor(1.5, [&] { return FillingStarted(); }));
  EXPECT_NEAR(Now() - declined, 1.0, 0.05) << "released at once, then the 1 s wait";
  EXPECT_FALSE(ExtrasShown());
}

INSTANTIATE_TEST_SUITE_P(Levels, ExtrasOffer,
                         testing::Values(ExtrasCase{1, false, false}, ExtrasCase{2, false, true},
                                         ExtrasCase{2, true, false}, ExtrasCase{3, true, false},
                                         ExtrasCase{4, false, true}),
                         [](const auto& tc) {
                           return "Level" + std::to_string(tc.param.level) +
                                  (tc.param.offAds ? "AdsOff" : "AdsOn");
                         });

TEST_F(FinaleOffersTest, ThirtyExtraCellsMakeSixNewBatteriesThatAreSetDownAndPoured) {
  SceneOptions o;
  o.level = 2;
  Build(o);
  RewardedReady();
  Finish();
  ASSERT_TRUE(RunFor(2, [&] { return ExtrasShown(); }));
  ASSERT_TRUE(engine::UI::PressButton(b::kExtrasAd));
  WatchAdvert();
  ASSERT_TRUE(RunFor(0.1, [&] { return !ExtrasShown(); })) << "the reward hides the panel";
  EXPECT_EQ(DesignCount("Battery_Add: With_Ad: In_Game"), 1);

  ASSERT_TRUE(RunFor(5, [&] { return FillingStarted(); }));
  ASSERT_EQ(pc->ExtraParts.size(), 6u);
  ASSERT_EQ(pc->BodyParts.size(), 7u);
  Transform* slots = platformObject->transform().GetChild(0);
  for (size_t k = 0; k < pc->ExtraParts.size(); ++k) {
    auto* battery = pc->ExtraParts[k]->GetComponent<game::Battery>();
    EXPECT_EQ(battery->modelChildCount(), 6) << "5-cell models";
    // Set down from the newest (last) to the oldest, from slot 0 on.
    Transform* slot = slots->GetChild(static_cast<int>(pc->ExtraParts.size() - 1 - k));
    EXPECT_NEAR(glm::length(pc->ExtraParts[k]->transform().position() - slot->position()), 0, 1e-3);
  }
  EXPECT_EQ(pc->ExtraParts.back().get(), pc->BodyParts.front().get()) << "the newest is the head";

  ASSERT_TRUE(RunFor(10, [&] { return Launched(); }));
  // The old head and five new batteries full (6 steps each), the sixth new one empty (1 step).
  EXPECT_FLOAT_EQ(pc->rocketTopPos.y, 15 * (6 * 6 + 1));
  EXPECT_EQ(GameConstants::CurrentCoins, 138);
  EXPECT_FLOAT_EQ(pc->flightTime(), 17.5f);
  ASSERT_TRUE(RunFor(25, [&] { return Completed(); }));
  EXPECT_FLOAT_EQ(GameConstants::Instance().lastBestScore, 555.0f / 4000.0f);
}

TEST_F(FinaleOffersTest, AcceptingWithoutAnAdvertDoesNothingAndTheFinaleWaitsUntilDeclined) {
  SceneOptions o;
  o.level = 2;
  Build(o);
  game::MaxAdsManager::Instance()->InitializeMaxAds();
  primary->AnswerStarted();  // started, but no rewarded advert has loaded
  Finish();
  ASSERT_TRUE(RunFor(2, [&] { return ExtrasShown(); }));
  ASSERT_TRUE(engine::UI::PressButton(b::kExtrasAd));
  EXPECT_FALSE(primary->onScreen());
  EXPECT_FALSE(RunFor(15, [&] { return FillingStarted(); }));
  EXPECT_TRUE(ExtrasShown());
  EXPECT_EQ(Head()->charge(), 0);
  EXPECT_TRUE(pc->ExtraParts.empty());

  ASSERT_TRUE(engine::UI::PressButton(b::kExtrasDecline));
  ASSERT_TRUE(RunFor(30, [&] { return Completed(); }));
  EXPECT_EQ(GameConstants::CurrentCoins, 3) << "one empty battery: 15 / 4000 x 1000";
  EXPECT_EQ(DesignCount("Battery_Add: With_Ad: In_Game"), 0);
}

TEST_F(FinaleOffersTest, BoosterTakenFourSecondsIntoATenSecondFlightEndsItInAbout375RealSeconds) {
  LaunchTenSecondFlight(true);
  const double launch = Now();
  RunFor(4.0);
  ASSERT_TRUE(BoosterShown());
  ASSERT_TRUE(engine::UI::PressButton(b::kBooster));
  WatchAdvert();
  ASSERT_TRUE(RunFor(0.1, [&] { return engine::Time::timeScale() > 1; }));
  const double boosted = engine::Time::realtimeAsDouble();
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.6f);
  EXPECT_NEAR(Now() - launch, 4.0, 0.05);
  EXPECT_TRUE(Flame()->activeSelf());
  EXPECT_FLOAT_EQ(gm->rocketWind[0]->simulationSpeed, 2);
  EXPECT_FALSE(BoosterShown());
  EXPECT_EQ(DesignCount("Rocket_Boost: With_Ad: In_Game"), 1);

  // The rest of the flight, 6 s of game time, passes in 3.75 s; its end restores speed 1.
  ASSERT_TRUE(RunFor(10, [&] { return engine::Time::timeScale() == 1; }));
  EXPECT_NEAR(engine::Time::realtimeAsDouble() - boosted, 3.75, 0.05);
  EXPECT_EQ(rocket->transform().position(), pc->rocketTopPos);
  EXPECT_FALSE(Flame()->activeSelf());
  EXPECT_FLOAT_EQ(gm->rocketWind[0]->simulationSpeed, 1);

  // The booster's own end: its stop at 4.8 s, then the rocket's animation at 5 s of real time.
  auto* animation = rocket->GetComponent<engine::Animation>();
  while (engine::Time::realtimeAsDouble() - boosted < 4.95) {
    Frames(1);
    ASSERT_FALSE(animation->enabled());
    ASSERT_EQ(engine::Time::timeScale(), 1);
  }
  RunFor(0.1);
  EXPECT_TRUE(animation->enabled());
}

// With a real (simulated) network the advert takes the screen for its 15 s: the flight stands
// still behind it, so the reward comes while the rocket is still flying and the boost ends with
// the flight, leaving speed 1.
TEST_F(FinaleOffersTest, TheBoosterAdvertPausesTheFlightSoItsRewardBoostsThatFlight) {
  SceneOptions o;
  o.batteries = 4;
  Build(o);
  sdk::AdNetworkProfile profile = sdk::AdNetworkProfile::AlwaysFill(3);
  profile.rewardedSeconds = 15.0f;
  auto network = std::make_unique<sdk::PrimaryAdsSimulator>(profile);
  sdk::PrimaryAdsSimulator* sim = network.get();
  platform::PrimaryAds::Install(std::move(network));
  game::MaxAdsManager::Instance()->InitializeMaxAds();
  ASSERT_TRUE(RunFor(10, [] { return game::MaxAdsManager::Instance()->Is_RewardedReady(); }));
  Finish();
  ASSERT_TRUE(RunFor(20, [&] { return Launched(); }));
  const double launch = Now();
  RunFor(4.0);
  ASSERT_TRUE(engine::UI::PressButton(b::kBooster));
  Frames(1);
  ASSERT_NE(sim->overlay(), nullptr);
  const double real = engine::Time::realtimeAsDouble();
  while (engine::Time::timeScale() == 1 && engine::Time::realtimeAsDouble() - real < 20) Frames(1);
  EXPECT_NEAR(engine::Time::realtimeAsDouble() - real, 15.0, 0.1) << "paid once watched";
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.6f) << "the reward came while the rocket flew";
  ASSERT_TRUE(RunUntil([&] { return sim->overlay() == nullptr; }));
  EXPECT_NEAR(Now() - launch, 4.0, 0.05) << "the flight waited behind the advert";
  ASSERT_TRUE(RunFor(10, [&] { return engine::Time::timeScale() == 1; }));
  EXPECT_EQ(rocket->transform().position(), pc->rocketTopPos) << "speed 1 again at the arrival";
  RunFor(5);
  EXPECT_EQ(engine::Time::timeScale(), 1);
}

TEST_F(FinaleOffersTest, ABoosterRewardThatComesAfterTheFlightLeavesTheSpeedAlone) {
  LaunchTenSecondFlight(true);
  RunFor(4.0);
  ASSERT_TRUE(engine::UI::PressButton(b::kBooster));
  primary->Displayed();
  ASSERT_TRUE(RunFor(10, [&] { return rocket->transform().position() == pc->rocketTopPos; }));
  primary->Reward();  // late: the rocket has arrived
  primary->Hidden();
  RunFor(1);
  EXPECT_EQ(engine::Time::timeScale(), 1);
  EXPECT_FALSE(Flame()->activeSelf());
  EXPECT_FLOAT_EQ(gm->rocketWind[0]->simulationSpeed, 1);
  EXPECT_EQ(DesignCount("Rocket_Boost: With_Ad: In_Game"), 0) << "no boost, no boost event";
  EXPECT_TRUE(recorder->Named("Rocket_Boost").empty());
}

TEST_F(FinaleOffersTest, LeavingTheGameSceneDuringABoostLeavesNormalSpeed) {
  LaunchTenSecondFlight(true);
  RunFor(2.0);
  ASSERT_TRUE(engine::UI::PressButton(b::kBooster));
  WatchAdvert();
  ASSERT_TRUE(RunFor(0.1, [&] { return engine::Time::timeScale() > 1; }));
  engine::SceneManager::LoadScene(game::GameManager::kIdleScene);
  Frames(1);
  EXPECT_EQ(engine::Time::timeScale(), 1);
  Seconds(6);  // the booster's real-time waits went with the scene
  EXPECT_EQ(engine::Time::timeScale(), 1);
}

TEST_F(FinaleOffersTest, BoosterWithoutAnAdvertKeepsNormalSpeed) {
  LaunchTenSecondFlight(false);
  ASSERT_TRUE(RunFor(2, [&] { return BoosterShown(); }));
  ASSERT_TRUE(engine::UI::PressButton(b::kBooster));
  RunFor(1);
  EXPECT_EQ(engine::Time::timeScale(), 1);
  EXPECT_FALSE(Flame()->activeSelf());
  EXPECT_TRUE(BoosterShown());
}

}  // namespace
}  // namespace finale_test
