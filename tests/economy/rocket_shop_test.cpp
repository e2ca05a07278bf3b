/*
 * Checks the rocket shop: upgrades for coins or adverts, unlocking, and paging through the
 * rockets. Open replaces the shared rocket list with one of known prices, enters the game scene
 * and shows the shop. The tests press its buttons and compare the rocket record, the balance, the
 * selected index and the visible models. The rocket shown and the rocket selected are separate:
 * paging changes the first at once, while a locked rocket does not become the second until it is
 * unlocked.
 */
#include "economy/rocket_upgrade.h"
#include "economy_fixture.h"
#include "level/level_content.h"

namespace economy_test {
namespace {

using game::GameConstants;
using game::RocketUpgrade;
namespace b = scenes::buttons;

class RocketShopTest : public EconomyFixture {
 protected:
  // The shop's rules on rockets of the test's own (the shipped prices are tuned content): as
  // many as the scene has models, with the record's defaults (speed 300, efficiency 200, charge
  // 15), the first one unlocked and the second priced 1500.
  static void OwnRockets() {
    // The shipped file is read only for its number of rockets, so that the list and the scene's
    // models stay the same length.
    std::string error;
    const auto file = game::LoadRocketFile(game::ContentDir() + "/rockets.json", error);
    // A failed ASSERT returns only from the function it stands in, and that function must return
    // void. This is why the step is apart from Open, which goes on after a failure here with the
    // list not replaced.
    ASSERT_TRUE(file) << error;
    std::vector<game::Rocket> own(file->rockets.size());
    // The second rocket is written to below, so a shorter list must stop here.
    ASSERT_GE(own.size(), 2u);
    own[0].unlocked = true;
    own[0].price = 0;
    own[1].price = 1500;
    GameConstants::Instance().rocketList = own;
  }
  RocketUpgrade* Open(int coins) {
    // The list, level and balance all go in before the scene is entered. Level 2 also keeps the
    // shop popup of level 3 out of the way.
    OwnRockets();
    GameConstants::Instance().currentLevelNo = 2;
    GameConstants::Instance().Coins = coins;
    EnterGame();
    Ui().ShowUpgradePanel();
    Frames(1);
    return Ui().upgradePanel->GetComponent<RocketUpgrade>();
  }
  static game::Rocket& RocketAt(int i) {
    // at() throws for an index outside the list; a negative one becomes a huge size_t and is
    // caught too.
    return GameConstants::Instance().rocketList.at(static_cast<size_t>(i));
  }
  // Child i of this transform is the model of rocket i in the list.
  static engine::Transform& Models() { return *game::GameManager::inst->allRockets; }
  static float Fill(const char* name) {
    // The name must belong to an existing object with an Image, as neither lookup is checked.
    return Find(name)->GetComponent<engine::Image>()->fillAmount();
  }
};

TEST_F(RocketShopTest, SpeedAndEfficiencyPricesAndChargeOverUpgrades) {
  RocketUpgrade* shop = Open(100000);
  ASSERT_EQ(RocketAt(0).chargePerBattery, 15);
  // Each speed level costs 300 more than the one before. The three together take 1800, which
  // leaves 98200.
  const int speedPrices[] = {300, 600, 900};
  int balance = 100000;
  for (int level = 0; level < 3; ++level) {
    EXPECT_EQ(shop->speedPrice(), speedPrices[level]);
    EXPECT_EQ(TextOf("SpeedPriceText"), std::to_string(speedPrices[level]));
    ASSERT_TRUE(Press(b::kSpeedPrice));
    balance -= speedPrices[level];
    EXPECT_EQ(Coins(), balance);
    EXPECT_EQ(RocketAt(0).speed, level + 1);
  }
  // Each speed level adds 2 to the charge: 15 + 6 = 21.
  EXPECT_EQ(RocketAt(0).chargePerBattery, 15 + 3 * 2);
  // At the top: the marker instead of the buttons, the bar full, the model dressed.
  EXPECT_TRUE(Visible("MaxSpeedBtn"));
  EXPECT_FALSE(Visible(b::kSpeedPrice));
  EXPECT_FALSE(Visible(b::kSpeedAd));
  EXPECT_FLOAT_EQ(Fill("SpeedSlider"), 1.0f);
  // The part is found by its position, so reordering the model's children would break this check.
  EXPECT_TRUE(Models().GetChild(0)->GetChild(6)->gameObject().activeSelf());
  // Called directly, because the button is hidden at the top level.
  shop->UpdateSpeed(false);  // past the top: nothing
  EXPECT_EQ(RocketAt(0).speed, 3);
  EXPECT_EQ(Coins(), balance);

  ASSERT_TRUE(Press(b::kEfficiencyPrice));
  // An efficiency level adds 1, so 21 becomes 22.
  EXPECT_EQ(RocketAt(0).chargePerBattery, 22);
  EXPECT_EQ(Coins(), balance - 200);
  EXPECT_EQ(shop->efficiencyPrice(), 400);
  // One of three steps fills the bar to 0.34, not to an exact third: the tolerance of 1e-6 would
  // reject 0.3333.
  EXPECT_NEAR(Fill("EfficiencySlider"), 0.34f, 1e-6);
}

TEST_F(RocketShopTest, OneSpeedThenOneEfficiency) {
  Open(1000);
  ASSERT_TRUE(Press(b::kSpeedPrice));
  // The two gains add up: 15 + 2 = 17 after speed, then 17 + 1 = 18 after efficiency.
  EXPECT_EQ(RocketAt(0).chargePerBattery, 17);
  ASSERT_TRUE(Press(b::kEfficiencyPrice));
  EXPECT_EQ(RocketAt(0).chargePerBattery, 18);
  EXPECT_EQ(Coins(), 1000 - 300 - 200);
}

TEST_F(RocketShopTest, TooFewCoinsChangesNothingButStillBuzzes) {
  // One coin short of the first speed price of 300.
  Open(299);
  ASSERT_TRUE(Press(b::kSpeedPrice));
  EXPECT_EQ(RocketAt(0).speed, 0);
  EXPECT_EQ(Coins(), 299);
  EXPECT_EQ(haptics->Count(platform::HapticType::RigidImpact), 1u);
}

TEST_F(RocketShopTest, PagingOntoALockedRocketKeepsTheLastUnlockedSelected) {
  Open(0);
  EXPECT_FALSE(Visible(b::kPrevRocket));  // the first rocket
  EXPECT_TRUE(Visible("UnlockedPanel"));
  ASSERT_TRUE(Press(b::kNextRocket));
  EXPECT_TRUE(Visible("LockedPanel"));
  EXPECT_FALSE(Visible("UnlockedPanel"));
  EXPECT_EQ(TextOf("UnlockPriceText"), "1.5k");
  // The locked rocket's model is shown as a preview while the selected index stays at 0.
  EXPECT_TRUE(Models().GetChild(1)->gameObject().activeSelf());
  EXPECT_FALSE(Models().GetChild(0)->gameObject().activeSelf());
  EXPECT_EQ(GameConstants::Instance().selectedRocketIndex, 0);
  // To the last rocket: no next button there.
  while (Visible(b::kNextRocket)) ASSERT_TRUE(Press(b::kNextRocket));
  EXPECT_EQ(Ui().upgradePanel->GetComponent<RocketUpgrade>()->shownRocket(),
            Models().childCount() - 1);
  EXPECT_TRUE(Visible(b::kPrevRocket));

  ASSERT_TRUE(Press(b::kShopBack));
  // Leaving the shop goes back to the selected rocket's model, and the loop below makes sure that
  // no previewed model stays on.
  EXPECT_EQ(GameConstants::Instance().selectedRocketIndex, 0);
  EXPECT_TRUE(Models().GetChild(0)->gameObject().activeSelf());
  for (int i = 1; i < Models().childCount(); ++i)
    EXPECT_FALSE(Models().GetChild(i)->gameObject().activeSelf()) << i;
}

TEST_F(RocketShopTest, UnlockingSelectsTheRocket) {
  Open(2000);
  ASSERT_TRUE(Press(b::kNextRocket));
  ASSERT_TRUE(Press(b::kUnlock));
  EXPECT_TRUE(RocketAt(1).unlocked);
  // 2000 - 1500 leaves 500.
  EXPECT_EQ(Coins(), 500);
  EXPECT_EQ(GameConstants::Instance().selectedRocketIndex, 1);
  EXPECT_TRUE(Visible("UnlockedPanel"));
  // Closing the shop keeps it.
  ASSERT_TRUE(Press(b::kShopBack));
  EXPECT_TRUE(Models().GetChild(1)->gameObject().activeSelf());
  EXPECT_FALSE(Models().GetChild(0)->gameObject().activeSelf());
}

TEST_F(RocketShopTest, AdvertUpgradesPayOnlyInsideTheCallback) {
  Open(0);
  StartAdsWithRewarded();
  ASSERT_TRUE(Press(b::kSpeedAd));
  // The press only puts the advert on screen; the level rises when the reward arrives.
  EXPECT_EQ(RocketAt(0).speed, 0);
  WatchRewarded();
  EXPECT_EQ(RocketAt(0).speed, 1);
  EXPECT_EQ(RocketAt(0).chargePerBattery, 17);
  EXPECT_EQ(Coins(), 0);
  // The price text moves to the second level's 600 although no coins were spent.
  EXPECT_EQ(TextOf("SpeedPriceText"), "600");

  ASSERT_TRUE(Press(b::kNextRocket));
  ReadyRewarded();
  ASSERT_TRUE(Press(b::kUnlockAd));
  // Displayed and hidden without a reward: the rocket must stay locked.
  CloseRewardedEarly();
  EXPECT_FALSE(RocketAt(1).unlocked);
  // A new advert is made ready for the second try, which is watched to the end and unlocks the
  // rocket.
  ReadyRewarded();
  ASSERT_TRUE(Press(b::kUnlockAd));
  WatchRewarded();
  EXPECT_TRUE(RocketAt(1).unlocked);
  EXPECT_EQ(GameConstants::Instance().selectedRocketIndex, 1);
}

}  // namespace
}  // namespace economy_test
