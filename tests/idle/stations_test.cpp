/*
 * Checks how stations are paid off, saved and restored. A player standing on a station lowers its
 * itemPrice step by step; at 0 a cash station unlocks, while an advert station has to wait for its
 * reward. What is left to pay is kept in GameConstants::UnlockedItems, one entry per station,
 * where 0 means unlocked, and the next LoadIdle reads it back. StationTest plays the paying on a
 * two-station layout, and VisitTest prepares the saved list before loading to see what the scene
 * makes of it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "idle_fixture.h"

namespace idle_test {
namespace {

using ::testing::ElementsAreArray;

class StationTest : public IdleFixture {
 protected:
  // One cash station priced 100 in front of the player, and one advert station priced 40.
  static scenes::IdleLayout TwoStations() {
    scenes::IdleLayout layout;
    // Far enough apart that the player stands on one at a time. The true flag is what makes the
    // second station one that is paid by an advert.
    layout.stations = {{"Cash", {4, 0, -5}, 100, false, {0.2f, 0.6f, 0.9f}},
                       {"Advert", {8, 0, -5}, 40, true, {0.6f, 0.3f, 0.9f}}};
    return layout;
  }
  void SetUp() override {
    IdleFixture::SetUp();
    LoadIdle(TwoStations());
    Frames(2);
  }
  // Stands on station i and records every price it passes through until `seconds` have gone.
  std::vector<int> StandOn(int i, double seconds, double* unlockedAfter = nullptr) {
    // The list starts with the price on arrival and then gains one entry per change seen, checked
    // once a frame. If unlockedAfter is passed it must come in negative: that marks it as not yet
    // set, and the first unlocked frame overwrites it.
    game::ItemIdle& s = Station(i);
    std::vector<int> prices{s.itemPrice};
    Teleport(s.transform().position());
    const double start = Now();
    while (Now() - start < seconds) {
      Frames(1);
      if (s.itemPrice != prices.back()) prices.push_back(s.itemPrice);
      if (unlockedAfter && s.unlocked && *unlockedAfter < 0) *unlockedAfter = Now() - start;
    }
    return prices;
  }
};

// One balance and the whole run of prices it should produce; the first entry is the price before
// anything is paid.
struct Instalments {
  int balance;
  std::vector<int> prices;  // the remaining price after each instalment
  int balanceAfter;
  bool unlocks;
};

class CashStationTest : public StationTest, public ::testing::WithParamInterface<Instalments> {};

// Each instalment is half, rounded down, of the smaller of price and balance, but at least 1. From
// 100 with plenty of coins it takes 50, 25, 12, 6, 3, 2, 1, 1. With 30 coins it takes 15, 7, 4, 2,
// 1, 1, and stops at 70 when the coins run out.
TEST_P(CashStationTest, PaysHalfOfWhatItCanInShrinkingInstalmentsAndSavesWhatIsLeft) {
  const Instalments& c = GetParam();
  GameConstants::Instance().Coins = c.balance;
  double unlockedAfter = -1;
  EXPECT_THAT(StandOn(0, 3.0, &unlockedAfter), ElementsAreArray(c.prices));
  EXPECT_EQ(GameConstants::Instance().Coins, c.balanceAfter);
  EXPECT_EQ(Station(0).unlocked, c.unlocks);
  // What is saved is the price still to pay, so a partly paid station can be continued on a later
  // visit.
  EXPECT_EQ(GameConstants::Instance().UnlockedItems[0], c.prices.back());
  if (c.unlocks) {
    // About 1.8 s: 0.5 + 0.5 s, then eight instalments 0.1 s apart (each wait ends on a frame).
    EXPECT_NEAR(unlockedAfter, 1.8, 0.15);
    EXPECT_EQ(Station(0).gameObject().tag, "PlayArea");
    EXPECT_TRUE(Station(0).objToUnlock->activeSelf());
    EXPECT_FALSE(Station(0).objBefore->activeSelf());
    EXPECT_FLOAT_EQ(Station(0).imageToFill->fillAmount(), 1.0f);
    EXPECT_THAT(recorder->DesignTexts(), ::testing::Contains("Idle_Item: Unlocked: With_Cash"));
  } else {
    // The fill shows the share already paid: 1 - 70 / 100 = 0.3.
    EXPECT_FLOAT_EQ(Station(0).imageToFill->fillAmount(), 0.3f);
    EXPECT_EQ(Station(0).priceText->text, "70");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Balances, CashStationTest,
    ::testing::Values(Instalments{1000, {100, 50, 25, 13, 7, 4, 2, 1, 0}, 900, true},
                      Instalments{30, {100, 85, 78, 74, 72, 71, 70}, 0, false}));

TEST_F(StationTest, AHalfPaidCashStationKeepsItsPriceWhenLeftAndResumesFromThere) {
  GameConstants::Instance().Coins = 1000;
  StandOn(0, 1.15);  // the first two instalments
  ASSERT_EQ(Station(0).itemPrice, 25);
  Teleport({0, 0, -5});
  Seconds(1.0);
  EXPECT_EQ(Station(0).itemPrice, 25);
  EXPECT_EQ(GameConstants::Instance().UnlockedItems[0], 25);
  // The second stay carries on from 25, not from 100. Both stays together cost exactly the price,
  // 50 + 25 + 25, leaving 900 of 1000.
  StandOn(0, 2.0);
  EXPECT_TRUE(Station(0).unlocked);
  EXPECT_EQ(GameConstants::Instance().Coins, 900);
}

TEST_F(StationTest, SteppingOffAnAdvertStationEmptiesItsFillAndTakesNoCoins) {
  GameConstants::Instance().Coins = 500;
  // Long enough to start the fill but not to finish it.
  StandOn(1, 1.25);
  ASSERT_LT(Station(1).itemPrice, 40);
  EXPECT_GT(Station(1).imageToFill->fillAmount(), 0.0f);
  Teleport({0, 0, -5});
  // Read straight after the teleport with no extra wait: leaving resets an advert station to its
  // full price at once, unlike a cash station, which keeps what was paid.
  EXPECT_EQ(Station(1).itemPrice, 40);
  EXPECT_FLOAT_EQ(Station(1).imageToFill->fillAmount(), 0.0f);
  EXPECT_EQ(GameConstants::Instance().Coins, 500);
  EXPECT_FALSE(Station(1).unlocked);
  EXPECT_TRUE(Station(1).adBtn->activeSelf());
  EXPECT_FALSE(Station(1).priceText->gameObject().activeSelf());
}

// The reward is what pays an advert station: asking for the advert saves nothing as paid.
TEST_F(StationTest, AFullAdvertStationIsSavedAsPaidOnlyWhenItsRewardComes) {
  AdvertsReady();
  GameConstants::Instance().Coins = 0;  // with nothing to pay it runs down by 1 every 0.1 s
  // About 1 s of waiting and then 40 steps of 0.1 s make 5 s, so 5.5 s is enough for one full fill
  // and one request.
  StandOn(1, 5.5);
  ASSERT_EQ(primary->CallsOf("Show", PFormat::Rewarded).size(), 1u);
  EXPECT_EQ(GameConstants::Instance().UnlockedItems[1], 40) << "asked for, not yet paid";
  EXPECT_FALSE(Station(1).unlocked);
  WatchRewarded();
  EXPECT_EQ(GameConstants::Instance().UnlockedItems[1], 0) << "paid by the reward";
  EXPECT_TRUE(Station(1).unlocked);
  EXPECT_EQ(Station(1).gameObject().tag, "PlayArea");
  EXPECT_THAT(recorder->DesignTexts(), ::testing::Contains("Idle_Item: Unlocked: With_Ad"));
  EXPECT_EQ(GameConstants::Instance().Coins, 0);
}

TEST_F(StationTest, WithoutAnAdvertAFullAdvertStationStaysLockedAndAsksForTheFullFillAgain) {
  GameConstants::Instance().Coins = 0;
  // AdvertsReady is not called here, so the full fill has no advert to show and no reward can
  // come.
  StandOn(1, 5.5);
  EXPECT_FALSE(Station(1).unlocked);
  EXPECT_EQ(GameConstants::Instance().UnlockedItems[1], 40);
  Teleport({0, 0, -5});
  EXPECT_EQ(Station(1).itemPrice, 40);
  EXPECT_EQ(GameConstants::Instance().UnlockedItems[1], 40);

  // The next visit finds it locked at its full price.
  LoadIdle(TwoStations());
  Frames(2);
  EXPECT_FALSE(Station(1).unlocked);
  EXPECT_EQ(Station(1).itemPrice, 40);
  EXPECT_NE(Station(1).gameObject().tag, "PlayArea");
}

// ---------------------------------------------------------------- restoring the stations

class VisitTest : public IdleFixture {
 protected:
  static scenes::IdleLayout Priced(std::vector<int> prices) {
    scenes::IdleLayout layout;
    // Stops at the shorter of the two lists: surplus prices are ignored, and stations without a
    // price keep the layout's own.
    for (size_t i = 0; i < prices.size() && i < layout.stations.size(); ++i)
      layout.stations[i].price = prices[i];
    return layout;
  }
  GameObject& Arrow() { return *Manager().tutorialArrow; }
};

TEST_F(VisitTest, AFirstVisitSavesTheScenePricesAndPointsTheArrowAtTheFirstStation) {
  LoadIdle(Priced({100, 250, 500}));
  Frames(2);
  // No saved list exists before a first visit, so the scene's prices become the saved ones.
  EXPECT_THAT(GameConstants::Instance().UnlockedItems, ElementsAreArray({100, 250, 500}));
  EXPECT_TRUE(Arrow().activeSelf());
  EXPECT_TRUE(engine::Vec3::Approximately(Arrow().transform().position(),
                                          Station(0).transform().position()));
}

// The arrow is a first-level help: at level 2 it is gone, on a first visit as on any other.
TEST_F(VisitTest, TheArrowShowsAtLevelOneOnlyAndNotAtLevelTwo) {
  for (int level : {1, 2}) {
    // An empty list makes each pass a first visit, which leaves the level as the one difference
    // between them.
    GameConstants::Instance().UnlockedItems.clear();
    GameConstants::Instance().currentLevelNo = level;
    LoadIdle(Priced({100, 250, 500}));
    Frames(2);
    EXPECT_EQ(Arrow().activeSelf(), level == 1) << "level " << level;
  }
}

TEST_F(VisitTest, ALaterVisitRestoresEachStationFromItsSavedPriceAndShowsNoArrowFromLevelTwo) {
  GameConstants::Instance().UnlockedItems = {0, 120, 500};
  GameConstants::Instance().currentLevelNo = 3;
  LoadIdle(Priced({100, 250, 500}));
  Frames(2);
  EXPECT_TRUE(Station(0).unlocked);
  EXPECT_EQ(Station(0).gameObject().tag, "PlayArea");
  EXPECT_EQ(Station(1).itemPrice, 120);
  EXPECT_EQ(Station(1).totalPrice, 250);
  // The saved number is what is left and totalPrice comes from the scene, so the fill is 1 - 120 /
  // 250 = 0.52.
  EXPECT_FLOAT_EQ(Station(1).imageToFill->fillAmount(), 1.0f - 120.0f / 250.0f);
  EXPECT_EQ(Station(2).itemPrice, 500);
  EXPECT_FALSE(Station(2).unlocked);
  EXPECT_FALSE(Arrow().activeSelf());
}

TEST_F(VisitTest, AtLevelOneAnUnlockedStationSendsTheArrowToTheBatteryPickUp) {
  // A 0 restores the first station as unlocked. The level is left at its starting value of 1,
  // where the arrow still shows but now points to the next thing to learn.
  GameConstants::Instance().UnlockedItems = {0, 250, 500};
  LoadIdle(Priced({100, 250, 500}));
  Frames(2);
  EXPECT_TRUE(Arrow().activeSelf());
  EXPECT_TRUE(engine::Vec3::Approximately(Arrow().transform().position(),
                                          Manager().BatteryPos->transform().position()));
}

TEST_F(VisitTest, AShorterSavedListLeavesTheStationsWithoutAnEntrySwitchedOff) {
  GameConstants::Instance().UnlockedItems = {40};
  LoadIdle();
  Frames(2);
  EXPECT_TRUE(Station(0).gameObject().activeSelf());
  EXPECT_EQ(Station(0).itemPrice, 40);
  EXPECT_FALSE(Station(1).gameObject().activeSelf());
  EXPECT_FALSE(Station(2).gameObject().activeSelf());
  // Saving must not add entries for the stations that are switched off; the list keeps its single
  // price.
  Manager().SaveAllItemData();
  EXPECT_THAT(GameConstants::Instance().UnlockedItems, ElementsAreArray({40}));
}

TEST_F(VisitTest, ALongerSavedListRestoresTheSceneStationsAndKeepsTheRestOfTheSavedPrices) {
  GameConstants::Instance().UnlockedItems = {0, 7, 500, 33, -1};
  GameConstants::Instance().Coins = 1000;
  LoadIdle();
  Frames(2);
  EXPECT_TRUE(log().Contains("5 entries for 3 stations"));
  EXPECT_TRUE(Station(0).unlocked);
  EXPECT_EQ(Station(1).itemPrice, 7);
  // Paying a station saves the list: the scene's entries change, the extra ones stay.
  Teleport(Station(2).transform().position());
  // Enough time for some instalments. The expected list below uses the station's current price, so
  // the test does not depend on how many were paid.
  Seconds(1.5);
  Teleport({0, 0, -5});
  Seconds(0.2);
  EXPECT_THAT(GameConstants::Instance().UnlockedItems,
              ElementsAreArray({0, 7, Station(2).itemPrice, 33, -1}));
  EXPECT_LT(Station(2).itemPrice, 500);
}

}  // namespace
}  // namespace idle_test
