/*
 * Runs the start screen inside the entered game and checks its purchases, its adverts and its
 * battery offer. Each test writes the level, the balance and any battery settings to the
 * GameConstants singleton, enters the game, presses buttons by name, then reads texts, visibility
 * and the panel's own values. The settings go in before the game is entered, so that the panel
 * starts from them. Coin purchases and advert rewards are first checked apart, and the last test
 * follows one of each through to the player's battery.
 */
#include "economy/start_ui_panel.h"
#include "economy_fixture.h"
#include "level/battery.h"
#include "level/player_controller.h"
#include "platform/preference_store.h"
#include "scenes/level_pieces.h"  // battery model sizes
#include "state/save_data_progress.h"

namespace economy_test {
namespace {

using game::GameConstants;
using game::StartUIPanel;
namespace b = scenes::buttons;

class StartPanelTest : public EconomyFixture {
 protected:
  // The level and balance must be written before EnterGame, or the panel would first show itself
  // for the old ones.
  StartUIPanel* Enter(int level, int coins) {
    GameConstants::Instance().currentLevelNo = level;
    GameConstants::Instance().Coins = coins;
    EnterGame();
    Seconds(0.4);  // the boosts show 0.3 s after the start screen
    return Ui().startPanel->GetComponent<StartUIPanel>();
  }
  // A name that finds no object gives false, so a false result alone does not prove that the
  // button is there. The object found must carry a Button, because the component is used without a
  // check.
  static bool Interactable(const char* name) {
    engine::GameObject* go = Find(name);
    return go && go->GetComponent<engine::Button>()->IsInteractable();
  }
};

TEST_F(StartPanelTest, PricesDoubleAndAShortBalanceOffersTheAdvert) {
  // 150 coins cover the first price of 100 but leave 50, short of the next price of 200, so one
  // purchase is enough to reach the blocked state.
  StartUIPanel* start = Enter(2, 150);
  EXPECT_TRUE(Interactable(b::kEnergy));
  EXPECT_EQ(TextOf("EnergyPriceText"), "100");
  EXPECT_EQ(TextOf("EnergyBtnText"), "+1");
  EXPECT_FALSE(Visible("EnergyBlockBtn"));
  EXPECT_FALSE(Visible(b::kDoubleEnergy));
  EXPECT_TRUE(Visible(b::kRocketShop));

  ASSERT_TRUE(Press(b::kEnergy));
  EXPECT_EQ(Coins(), 50);
  EXPECT_EQ(TextOf("CoinText"), "50");
  EXPECT_EQ(TextOf("EnergyPriceText"), "200");
  EXPECT_EQ(TextOf("EnergyBtnText"), "+2");
  EXPECT_FALSE(Interactable(b::kEnergy));
  EXPECT_TRUE(Visible("EnergyBlockBtn"));
  EXPECT_TRUE(Visible(b::kDoubleEnergy));
  // The advert's button offers twice the plain amount, which is 2 after one purchase, hence +4.
  EXPECT_EQ(TextOf("EnergyDoubleBtnText"), "+4");
  EXPECT_FALSE(Press(b::kEnergy));  // blocked
  EXPECT_EQ(Coins(), 50);
  EXPECT_EQ(start->energyPriceValue(), 200);
  // Two presses were tried, but the blocked one must not add a second impact.
  EXPECT_EQ(haptics->Count(platform::HapticType::RigidImpact), 1u);
}

TEST_F(StartPanelTest, PricesOverPurchases) {
  StartUIPanel* start = Enter(4, 100000);
  // The price doubles while the amount rises by one. The five prices add up to 3100, so the
  // balance is never what stops a purchase here.
  const int prices[] = {100, 200, 400, 800, 1600};
  int balance = 100000;
  for (int n = 1; n <= 5; ++n) {
    // Amount and price are read before the press because the press moves both on. At n = 3 the
    // panel holds +3 for 400, and the balance goes from 99700 to 99300.
    EXPECT_EQ(start->energyToAddValue(), n);
    EXPECT_EQ(start->energyPriceValue(), prices[n - 1]);
    ASSERT_TRUE(Press(b::kEnergy));
    balance -= prices[n - 1];
    EXPECT_EQ(Coins(), balance);
  }
  // The sixth price is 3200, which the text shortens to thousands.
  EXPECT_EQ(TextOf("EnergyPriceText"), "3.2k");
}

TEST_F(StartPanelTest, LevelOneShowsNoEnergyButtons) {
  // The balance is large so that a lack of coins cannot be the reason the buttons are hidden.
  Enter(1, 100000);
  Seconds(1);
  EXPECT_FALSE(Visible(b::kEnergy));
  EXPECT_FALSE(Visible(b::kDoubleEnergy));
  EXPECT_FALSE(Visible(b::kRocketShop));
}

TEST_F(StartPanelTest, TheBatteryOfferComesEveryIntervalUntilTaken) {
  struct Case {
    int level, interval, batteryIndex;
    bool offered;
  };
  // An offer needs a level that the interval divides and battery index 0. Level 4 with interval 5
  // leaves a remainder, index 1 means an upgrade was taken, and interval 0 gives no offer at all.
  const Case cases[] = {
      {4, 5, 0, false}, {5, 5, 0, true},  {10, 5, 0, true}, {15, 5, 0, true},
      {5, 5, 1, false}, {5, 0, 0, false}, {6, 3, 0, true},
  };
  for (const Case& c : cases) {
    GameConstants::Instance().UpgradeBatteryLevel = c.interval;
    GameConstants::Instance().currentBatteryIndex = c.batteryIndex;
    Enter(c.level, 100);
    EXPECT_EQ(Visible("UpgradeBatteryPanel"), c.offered)
        << c.level << "/" << c.interval << "/" << c.batteryIndex;
  }
}

TEST_F(StartPanelTest, SkippingTheOfferHidesItForThisLevelAndSaves) {
  StartUIPanel* start = Enter(5, 100);
  ASSERT_TRUE(Visible("UpgradeBatteryPanel"));
  GameConstants::Instance().Coins = 777;  // reaches the store with the save
  ASSERT_TRUE(Press(b::kBatteryUpgradeSkip));
  EXPECT_FALSE(Visible("UpgradeBatteryPanel"));
  EXPECT_FALSE(start->showOnceValue());
  // 777 was set after the game was entered, so finding it in the stored text means a save happened
  // later than that. The match includes the space after the colon.
  auto stored = engine::Prefs::GetString(game::SaveDataProgress::kKey);
  EXPECT_NE(stored.find("\"Coins\": 777"), std::string::npos);
  // Back from the shop: still skipped.
  Ui().ShowUpgradePanel();
  Ui().HideUpgradePanel();
  Seconds(0.4);
  EXPECT_FALSE(Visible("UpgradeBatteryPanel"));
}

TEST_F(StartPanelTest, AdvertsPayOnlyInsideTheRewardCallback) {
  // 50 coins are below the first price of 100, and level 5 also brings the battery offer, so one
  // entry serves both adverts.
  StartUIPanel* start = Enter(5, 50);
  // No advert ready: nothing changes.
  ASSERT_TRUE(Press(b::kDoubleEnergy));
  EXPECT_EQ(start->energyToAddValue(), 1);

  StartAdsWithRewarded();
  ASSERT_TRUE(Press(b::kDoubleEnergy));
  EXPECT_EQ(Shows(Format::Rewarded), 1);
  EXPECT_EQ(start->energyToAddValue(), 1);  // not before the reward
  WatchRewarded();
  EXPECT_EQ(start->energyToAddValue(), 2);
  // A step paid by advert raises the next coin price just as a purchase does, from 100 to 200.
  EXPECT_EQ(start->energyPriceValue(), 200);
  EXPECT_EQ(Coins(), 50);  // no coins spent
  EXPECT_EQ(TextOf("EnergyDoubleBtnText"), "+4");

  // An advert closed early pays nothing.
  ReadyRewarded();
  ASSERT_TRUE(Press(b::kBatteryUpgradeAd));
  CloseRewardedEarly();
  EXPECT_EQ(GameConstants::Instance().currentBatteryIndex, 0);
  EXPECT_TRUE(Visible("UpgradeBatteryPanel"));

  ReadyRewarded();
  ASSERT_TRUE(Press(b::kBatteryUpgradeAd));
  WatchRewarded();
  EXPECT_EQ(GameConstants::Instance().currentBatteryIndex, 1);
  EXPECT_FALSE(Visible("UpgradeBatteryPanel"));
}

TEST_F(StartPanelTest, BoostsFillThePlayersBatteryAndRaiseItsLevel) {
  StartUIPanel* start = Enter(5, 1000);
  game::PlayerController* player = game::GameManager::inst->playerController.get();
  ASSERT_TRUE(player);
  game::Battery* battery = player->currentBattery.get();
  ASSERT_TRUE(battery);
  ASSERT_EQ(battery->charge(), 0);

  ASSERT_TRUE(Press(b::kEnergy));  // one cell
  ASSERT_TRUE(Press(b::kEnergy));  // two more
  Seconds(1);
  EXPECT_EQ(battery->charge(), 3);
  EXPECT_EQ(start->batterySpark->transform().position(),
            battery->transform().position() + engine::Vector3(0, 3, 0));
  EXPECT_TRUE(start->batterySpark->isPlaying());

  StartAdsWithRewarded();
  ASSERT_TRUE(Press(b::kBatteryUpgradeAd));
  WatchRewarded();
  EXPECT_EQ(GameConstants::Instance().currentBatteryIndex, 1);
  // Every battery took up the new model, empty.
  EXPECT_EQ(battery->charge(), 0);
  // The table is read at index 1, the battery index the reward has just set.
  EXPECT_EQ(battery->modelChildCount(), game::kBatteryModelCells[1] + 1);  // shell and cells
}

}  // namespace
}  // namespace economy_test
