// The finale from the finish to the complete panel: set-down, pouring, rumble, launch, the
// height bar, the flight's coins, the best height and the flight's length.
#include <gtest/gtest.h>

#include <cmath>

#include "finale_scene.h"
#include "level/rotate_model.h"
#include "level/rotate_sprite.h"

namespace finale_test {
namespace {

using platform::HapticType;

// Runs the finale in the small scene and checks its results against numbers worked out from the
// chain. A test calls Build first, since that sets pc, rocket and dressing, fills cells if it
// needs full batteries, starts the finale by the platform's trigger or by Finish, and steps frames
// with RunFor until a state such as Launched or Completed holds. The poured steps times
// chargePerBattery give the height, and the height over rocketMaxY gives the coins, the KM text
// and the best score.
class FinaleFlightTest : public FinaleScene {};

TEST_F(FinaleFlightTest, ThreeFullBatteriesAndAnEmptyHeadFlyTo7125KmAndPay71Coins) {
  Build();
  FillCells(15);  // three full batteries, each making a new empty head
  // Five cells fill a battery, so 15 cells fill the starting one and its two successors; the third
  // filling leaves a fourth, empty, as the head.
  ASSERT_EQ(pc->BodyParts.size(), 4u);
  const Vector3 standing = rocket->transform().position();
  ASSERT_EQ(standing.y, 0);

  gm->StartGamePlay();
  // The platform stands at z 40. This is the test that goes through the trigger contact; the
  // others call Finish.
  parts.player->transform().SetPosition({0, 0, 36});  // into the platform's trigger
  ASSERT_TRUE(RunFor(2, [&] { return GameConstants::reachEnd; }));
  EXPECT_FALSE(GameConstants::IsPlayerMoving);
  EXPECT_EQ(pc->endPlatformObject(), platformObject);
  EXPECT_EQ(game::qm_advancedCamFollow::Instance->targets[0].get(),
            rocket->transform().GetChild(0));

  // Set down tail first: the tail on slot 0, the head on slot 3, each taking its slot's scale.
  RunFor(0.5 + 4 * 0.2 + 1.0);
  // Child 0 of the platform holds the slots; child 1 is the object whose activation FillingStarted
  // reports.
  Transform* slots = platformObject->transform().GetChild(0);
  for (int i = 0; i < 4; ++i) {
    // BodyParts runs from head to tail, so index 3 - i pairs slot 0 with the tail and slot 3 with
    // the head.
    Transform& battery = pc->BodyParts[3 - i]->transform();
    EXPECT_NEAR(glm::length(battery.position() - slots->GetChild(i)->position()), 0, 1e-3) << i;
    EXPECT_EQ(battery.localScale(), slots->GetChild(i)->localScale());
  }

  auto* fill = platformObject->GetComponent<engine::Animator>();
  ASSERT_TRUE(RunFor(1.5, [&] { return FillingStarted(); })) << "odd level: no extras wait";
  EXPECT_TRUE(dressing.winConfetti->isPlaying());
  RunFor(0.1);
  EXPECT_TRUE(fill->GetBool("Fill"));
  ASSERT_TRUE(RunFor(4, [&] { return Launched(); }));
  EXPECT_FALSE(fill->GetBool("Fill"));
  EXPECT_EQ(haptics->Count(HapticType::MediumImpact), 4u) << "one per battery poured";
  // A full battery pours six steps and an empty one a single step, 19 steps here at 15 each.
  EXPECT_FLOAT_EQ(pc->rocketTopPos.y, 285) << "15 x (6 + 6 + 6 + 1)";
  // Four batteries at 0.07 each.
  EXPECT_FLOAT_EQ(FillBar()->localScale().y, 0.28f);
  // 285 / 4000 x 1000 = 71.25, and the fraction is dropped.
  EXPECT_EQ(GameConstants::CurrentCoins, 71);
  // Each battery adds 2.5 s of flight.
  EXPECT_FLOAT_EQ(pc->flightTime(), 10);
  EXPECT_FALSE(dressing.bestMarker->gameObject().activeSelf()) << "no best yet";
  EXPECT_TRUE(game::qm_advancedCamFollow::Instance->endView);

  const double launch = Now();
  // The exact comparison is the sign of arrival: the climb has to end on the reached value itself,
  // not merely close to it.
  ASSERT_TRUE(RunFor(12, [&] { return pc->shownFraction() == pc->reachedFraction(); }));
  EXPECT_NEAR(Now() - launch, 10, 0.05);
  EXPECT_EQ(dressing.barText->text, "7125KM");
  // 285 / 4000 = 0.07125, which times 100000 is the 7125 shown.
  EXPECT_FLOAT_EQ(dressing.bar->value(), 285.0f / 4000.0f);
  EXPECT_EQ(rocket->transform().position(), pc->rocketTopPos);
  EXPECT_NEAR(FillBar()->localScale().y, 0.01f, 1e-6) << "the fuel empties during the flight";
  EXPECT_GE(dressing.skyMat->textureScale.x, 2.0f);
  // That is one pulse per 0.03 s on average. The count is taken on arrival, so it also shows that
  // no pulse followed during the flight.
  EXPECT_EQ(haptics->Count(HapticType::RigidImpact), 50u) << "the 1.5 s launch rumble";

  // The first flight is always a new best: the marker takes the pointer's place.
  EXPECT_FLOAT_EQ(GameConstants::Instance().lastBestScore, 285.0f / 4000.0f);
  EXPECT_EQ(GameConstants::Instance().lastBestPos, dressing.pointer->transform().position());
  // Guards the check above, which would also pass if both positions were still at the origin.
  EXPECT_NE(GameConstants::Instance().lastBestPos, Vector3(0, 0, 0));
  EXPECT_TRUE(dressing.bestMarker->gameObject().activeSelf());
  EXPECT_FALSE(dressing.pointer->activeSelf());
  EXPECT_EQ(dressing.bestBarText->text, "7125KM");

  ASSERT_TRUE(RunFor(3.5, [&] { return Completed(); }));
  EXPECT_NEAR(Now() - launch, 13, 0.05) << "the level completes 3 s after the rocket arrives";
  EXPECT_FALSE(dressing.heightBar->activeSelf());
  // The coins were already set at launch; arriving and completing must not pay them again.
  EXPECT_EQ(GameConstants::CurrentCoins, 71);
}

// The bar's KM and the flight's coins are the exact products of height / rocketMaxY, also where
// a single-precision product lands just below a whole number (1.05 x 100000 = 104999.99...).
TEST(FlightNumbers, HeightsShowAndPayTheExactProducts) {
  using game::PlayerController;
  EXPECT_EQ(PlayerController::HeightKm(1.05f), 105000);
  EXPECT_EQ(PlayerController::HeightKm(0.65f), 65000);
  EXPECT_EQ(PlayerController::HeightKm(0.07125f), 7125);
  EXPECT_EQ(PlayerController::HeightKm(0.0f), 0);
  EXPECT_EQ(PlayerController::FlightCoins(4016, 4000), 1004);
  EXPECT_EQ(PlayerController::FlightCoins(285, 4000), 71);
  EXPECT_EQ(PlayerController::FlightCoins(4200, 4000), 1050);
  EXPECT_EQ(PlayerController::FlightCoins(15, 4000), 3);
  // With rocketMaxY 4000 a height h is 25 x h KM and pays h / 4 coins, fraction dropped.
  for (int h = 0; h <= 12000; ++h) {
    // The heights go up to three times rocketMaxY, so neither function may cap its result at a
    // full flight.
    const float fraction = static_cast<float>(h) / 4000.0f;
    ASSERT_EQ(PlayerController::HeightKm(fraction), 25 * h) << "height " << h;
    ASSERT_EQ(PlayerController::FlightCoins(static_cast<float>(h), 4000), h / 4) << "height " << h;
  }
  // Other totals: the whole part, not a rounding up.
  EXPECT_EQ(PlayerController::FlightCoins(1, 3000), 0);
  EXPECT_EQ(PlayerController::FlightCoins(2999, 3000), 999);
  // 99966.67 must lose its fraction, while 1.05f, stored slightly below 1.05, must still give
  // 105000. Plain rounding would break this line and plain truncation the other.
  EXPECT_EQ(PlayerController::HeightKm(2999.0f / 3000.0f), 99966);
}

TEST_F(FinaleFlightTest, AFlightTo105PercentShows105000KmAndPays1050Coins) {
  SceneOptions o;
  o.batteries = 4;
  o.chargePerBattery = 1050;  // four empty batteries: 4 x 1050 = 4200 = 1.05 x 4000
  Build(o);
  Finish();
  ASSERT_TRUE(RunFor(20, [&] { return Launched(); }));
  // The height may pass rocketMaxY: 4200 of 4000 is 1.05, hence more than 1000 coins and more than
  // 100000 KM.
  EXPECT_FLOAT_EQ(pc->rocketTopPos.y, 4200);
  EXPECT_EQ(GameConstants::CurrentCoins, 1050);
  ASSERT_TRUE(RunFor(12, [&] { return pc->shownFraction() == pc->reachedFraction(); }));
  EXPECT_EQ(dressing.barText->text, "105000KM");
  EXPECT_EQ(dressing.bestBarText->text, "105000KM");

  // The stored best shows the same on the next flight.
  Build(o);
  Finish();
  ASSERT_TRUE(RunFor(20, [&] { return Launched(); }));
  // Read at launch, before this flight has arrived, so the text comes from the best that
  // GameConstants kept across the second Build.
  EXPECT_EQ(dressing.bestBarText->text, "105000KM");
}

struct FlightCase {
  int batteries;
  // Expected length: 2.5 s per battery, so 12 batteries reach the 30 s limit and a 13th, which
  // would make 32.5 s, adds nothing.
  float seconds;
  bool booster;
};

class FlightLength : public FinaleScene, public testing::WithParamInterface<FlightCase> {};

TEST_P(FlightLength, FollowsTheChainUpToThirtySecondsAndOffersTheBoosterOnlyAboveEight) {
  const FlightCase c = GetParam();
  SceneOptions o;
  o.batteries = c.batteries;
  // More slots than the longest chain here, 13, needs.
  o.slots = 20;
  Build(o);
  Finish();
  ASSERT_TRUE(RunFor(60, [&] { return Launched(); }));
  EXPECT_FLOAT_EQ(pc->flightTime(), c.seconds);
  const double launch = Now();
  double shownAt = -1, hiddenAt = -1;
  // The condition runs after each frame and so doubles as a recorder: it notes the first frame
  // with the button and the first one without it afterwards. -1 means not seen yet.
  ASSERT_TRUE(RunFor(40, [&] {
    if (BoosterShown() && shownAt < 0) shownAt = Now() - launch;
    if (!BoosterShown() && shownAt >= 0 && hiddenAt < 0) hiddenAt = Now() - launch;
    return Completed();
  }));
  EXPECT_NEAR(Now() - launch, c.seconds + 3, 0.05);
  if (c.booster) {
    // Within a few frames: each of the button's waits ends on a frame.
    EXPECT_NEAR(shownAt, 1.5, 0.1);
    EXPECT_NEAR(hiddenAt, 6.5, 0.1);
  } else {
    EXPECT_LT(shownAt, 0) << "no booster for a flight of " << c.seconds << " s";
  }
}

INSTANTIATE_TEST_SUITE_P(Chains, FlightLength,
                         testing::Values(FlightCase{3, 7.5f, false}, FlightCase{4, 10, true},
                                         FlightCase{12, 30, true}, FlightCase{13, 30, true}),
                         [](const auto& tc) {
                           // GoogleTest needs unique names without dots or spaces; the battery
                           // count differs in each case, while 12 and 13 share their seconds.
                           return std::to_string(tc.param.batteries) + "Batteries";
                         });

class FuelBar : public FinaleScene, public testing::WithParamInterface<std::pair<int, float>> {};

TEST_P(FuelBar, GrowsBy007PerBatteryAndStopsOnceItReachesOne) {
  SceneOptions o;
  o.batteries = GetParam().first;
  Build(o);
  Finish();
  ASSERT_TRUE(RunFor(60, [&] { return Launched(); }));
  // Checked at launch, because the bar shrinks during the flight.
  EXPECT_NEAR(FillBar()->localScale().y, GetParam().second, 1e-5);
}

// 14 batteries give 0.98, still below one, so the 15th is added whole and makes 1.05. The limit
// stops further growth; it does not clamp the bar to 1.
INSTANTIATE_TEST_SUITE_P(Chains, FuelBar,
                         testing::Values(std::pair{1, 0.07f}, std::pair{14, 0.98f},
                                         std::pair{15, 1.05f}, std::pair{20, 1.05f}),
                         [](const auto& tc) {
                           return std::to_string(tc.param.first) + "Batteries";
                         });

TEST_F(FinaleFlightTest, NoBoosterWithAdsOff) {
  SceneOptions o;
  // Six batteries fly 15 s, long enough for the offer, so only the ads setting can keep it away.
  o.batteries = 6;
  o.offAds = true;
  Build(o);
  Finish();
  bool offered = false;
  ASSERT_TRUE(RunFor(40, [&] {
    // Remembered over all frames, since a button that had come and gone would be missed by a look
    // at the end.
    offered = offered || BoosterShown();
    return Completed();
  }));
  EXPECT_FALSE(offered);
}

struct BestCase {
  const char* name;
  float storedBest;  // 0: no best yet
  // Compared only when storedBest is above 0.
  const char* storedText;
  bool newBest;
};

class BestHeight : public FinaleScene, public testing::WithParamInterface<BestCase> {};

TEST_P(BestHeight, IsKeptUnlessTheFlightBeatsIt) {
  const BestCase c = GetParam();
  const Vector3 storedPos{40, 900, 0};
  GameConstants::Instance().lastBestScore = c.storedBest;
  GameConstants::Instance().lastBestPos = c.storedBest > 0 ? storedPos : Vector3{0, 0, 0};
  Build();
  // This flight reaches 0.07125, which beats a stored 0.05 but not 0.5.
  FillCells(15);
  Finish();
  ASSERT_TRUE(RunFor(20, [&] { return Launched(); }));
  // A stored best shows from the launch, at its stored place.
  EXPECT_EQ(dressing.bestMarker->gameObject().activeSelf(), c.storedBest > 0);
  if (c.storedBest > 0) {
    EXPECT_EQ(dressing.bestMarker->transform().position(), storedPos);
    EXPECT_EQ(dressing.bestBarText->text, c.storedText);
  }
  ASSERT_TRUE(RunFor(11, [&] { return pc->shownFraction() == pc->reachedFraction(); }));
  const GameConstants& gc = GameConstants::Instance();
  if (c.newBest) {
    EXPECT_FLOAT_EQ(gc.lastBestScore, 0.07125f);
    EXPECT_EQ(gc.lastBestPos, dressing.pointer->transform().position());
    EXPECT_EQ(dressing.bestMarker->transform().position(), gc.lastBestPos);
    EXPECT_FALSE(dressing.pointer->activeSelf());
    EXPECT_EQ(dressing.bestBarText->text, "7125KM");
  } else {
    EXPECT_FLOAT_EQ(gc.lastBestScore, c.storedBest);
    EXPECT_EQ(gc.lastBestPos, storedPos);
    // An unbeaten best leaves both showing: the pointer at this flight's height and the marker at
    // its stored place.
    EXPECT_TRUE(dressing.pointer->activeSelf());
    EXPECT_EQ(dressing.bestMarker->transform().position(), storedPos);
  }
  EXPECT_TRUE(dressing.bestMarker->gameObject().activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Cases, BestHeight,
                         testing::Values(BestCase{"First", 0, "", true},
                                         BestCase{"Beaten", 0.05f, "5000KM", true},
                                         BestCase{"Higher", 0.5f, "50000KM", false}),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(FinaleFlightTest, APlatformWithoutHoldersStillPoursFliesAndCompletes) {
  SceneOptions o;
  o.batteries = 2;
  Build(o);
  Transform* slots = platformObject->transform().GetChild(0);
  for (Transform* slot : slots->children()) engine::Destroy(&slot->gameObject());
  // A frame passes so that the slots are gone before the finale looks for them.
  Frames(1);
  Finish();
  ASSERT_TRUE(RunFor(30, [&] { return Completed(); }));
  EXPECT_TRUE(log().Contains("no holder slots"));
  EXPECT_FLOAT_EQ(pc->rocketTopPos.y, 30) << "two empty batteries, one step each";
}

TEST_F(FinaleFlightTest, AnUnusableRocketMaxYFallsBackToTheDefault) {
  Build();
  GameConstants::Instance().rocketMaxY = 0;
  FillCells(15);
  Finish();
  ASSERT_TRUE(RunFor(20, [&] { return Launched(); }));
  // 71 coins come out only if 4000 stands in for the 0.
  EXPECT_EQ(GameConstants::CurrentCoins, 71);
  EXPECT_TRUE(log().Contains("rocketMaxY 0 is not a height"));
}

TEST_F(FinaleFlightTest, HeightBarShowsAFractionOfATotal) {
  Build();
  pc->updateHealthbar(1, 4);
  EXPECT_FLOAT_EQ(dressing.bar->value(), 0.25f);
  // A total of 0 has no fraction, so the bar keeps its earlier 0.25 and the call is logged.
  pc->updateHealthbar(3, 0);
  EXPECT_FLOAT_EQ(dressing.bar->value(), 0.25f);
  EXPECT_TRUE(log().Contains("out of a total of 0"));
}

TEST_F(FinaleFlightTest, RotatorsTurnAndTheLightUpCycleRepeats) {
  game::RotateModel* model = nullptr;
  game::RotateSprite* sprite = nullptr;
  LoadScene(2, [&] {
    GameObject* m = scenes::Empty(nullptr, "Model");
    for (int i = 0; i < 3; ++i) scenes::Empty(&m->transform(), "Light")->SetActive(false);
    model = m->AddComponent<game::RotateModel>();
    sprite = scenes::Empty(nullptr, "Sprite")->AddComponent<game::RotateSprite>();
  });
  // One digit per light in child order, 1 for active, so "110" means the first two are lit.
  auto lit = [&] {
    std::string s;
    for (Transform* c : model->transform().children())
      s += c->gameObject().activeSelf() ? '1' : '0';
    return s;
  };
  // The first light comes on at once and another about every 0.1 s; the checks at 0.15, 0.25 and
  // 0.35 s fall between the changes.
  model->StartFilling();
  EXPECT_EQ(lit(), "100");
  RunFor(0.15);
  EXPECT_EQ(lit(), "110");
  RunFor(0.1);
  EXPECT_EQ(lit(), "111");
  RunFor(0.1);
  EXPECT_EQ(lit(), "100") << "all off at the end of a round, then the first again";
  RunFor(0.65);
  // One second at 50 degrees per second about z.
  EXPECT_NEAR(model->transform().localEulerAngles().z, 50, 0.5);
  EXPECT_NEAR(sprite->transform().localEulerAngles().z, 50, 0.5);
}

}  // namespace
}  // namespace finale_test
