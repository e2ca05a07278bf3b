/*
 * Plays the rocket shop through its buttons and checks coins, upgrade levels, the selected rocket
 * and which panels and models show. The rocket list, level and coins live in the GameConstants
 * singleton and are written before the game scene loads; then the upgrade panel opens and one
 * frame runs. Coin purchases take effect within the press, while advert purchases wait for the
 * scripted reward. Shown and selected rocket are separate: paging changes the shown one, and the
 * selection follows only onto owned rockets. Closing the shop leaves just the selected rocket's
 * model active.
 */
#include <cctype>
#include <string>
#include <vector>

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
    // The shipped file is read here only for its number of rockets; the rules run on default
    // records. ASSERT macros need a function returning void, so the list is handed over through
    // GameConstants.
    std::string error;
    const auto file = game::LoadRocketFile(game::ContentDir() + "/rockets.json", error);
    ASSERT_TRUE(file) << error;
    std::vector<game::Rocket> own(file->rockets.size());
    ASSERT_GE(own.size(), 2u);
    own[0].unlocked = true;
    own[0].price = 0;
    own[1].price = 1500;
    GameConstants::Instance().rocketList = own;
  }
  // List, level and coins are set before the scene loads so that it starts from them, and the
  // frame after opening gives the panel a chance to refresh before a test reads it.
  RocketUpgrade* Open(int coins) {
    OwnRockets();
    GameConstants::Instance().currentLevelNo = 2;
    GameConstants::Instance().Coins = coins;
    EnterGame();
    Ui().ShowUpgradePanel();
    Frames(1);
    return Ui().upgradePanel->GetComponent<RocketUpgrade>();
  }
  // Goes through at(), so an index outside the list, negative ones included, throws instead of
  // touching other memory.
  static game::Rocket& RocketAt(int i) {
    return GameConstants::Instance().rocketList.at(static_cast<size_t>(i));
  }
  static engine::Transform& Models() { return *game::GameManager::inst->allRockets; }
  static float Fill(const char* name) {
    return Find(name)->GetComponent<engine::Image>()->fillAmount();
  }
};

TEST_F(RocketShopTest, SpeedAndEfficiencyPricesAndChargeOverUpgrades) {
  RocketUpgrade* shop = Open(100000);
  ASSERT_EQ(RocketAt(0).chargePerBattery, 15);
  // The price rises by 300 with each level bought, so three levels cost 1800 and the balance ends
  // at 98200.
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
  // Each speed level also adds 2 to the charge per battery, so 15 becomes 21.
  EXPECT_EQ(RocketAt(0).chargePerBattery, 15 + 3 * 2);
  // At the top: the marker instead of the buttons, the bar full, the model dressed.
  EXPECT_TRUE(Visible("MaxSpeedBtn"));
  EXPECT_FALSE(Visible(b::kSpeedPrice));
  EXPECT_FALSE(Visible(b::kSpeedAd));
  EXPECT_FLOAT_EQ(Fill("SpeedSlider"), 1.0f);
  EXPECT_TRUE(Models().GetChild(0)->GetChild(6)->gameObject().activeSelf());
  // The button is hidden by now, so the method is called directly to test its own upper bound.
  shop->UpdateSpeed(false);  // past the top: nothing
  EXPECT_EQ(RocketAt(0).speed, 3);
  EXPECT_EQ(Coins(), balance);

  ASSERT_TRUE(Press(b::kEfficiencyPrice));
  // An efficiency level adds 1 to the charge, taking 21 to 22, and its price goes from 200 to 400.
  EXPECT_EQ(RocketAt(0).chargePerBattery, 22);
  EXPECT_EQ(Coins(), balance - 200);
  EXPECT_EQ(shop->efficiencyPrice(), 400);
  // The tolerance is tight enough to reject an exact third, so the bar has to use 0.34 for the
  // first level.
  EXPECT_NEAR(Fill("EfficiencySlider"), 0.34f, 1e-6);
}

TEST_F(RocketShopTest, OneSpeedThenOneEfficiency) {
  Open(1000);
  ASSERT_TRUE(Press(b::kSpeedPrice));
  // Both upgrades feed the same charge value: 15 + 2 for speed, then + 1 for efficiency.
  EXPECT_EQ(RocketAt(0).chargePerBattery, 17);
  ASSERT_TRUE(Press(b::kEfficiencyPrice));
  EXPECT_EQ(RocketAt(0).chargePerBattery, 18);
  EXPECT_EQ(Coins(), 1000 - 300 - 200);
}

TEST_F(RocketShopTest, TooFewCoinsChangesNothingButStillBuzzes) {
  // One coin short of the first speed price of 300, the closest balance that must be turned down.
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
  EXPECT_TRUE(Models().GetChild(1)->gameObject().activeSelf());
  EXPECT_FALSE(Models().GetChild(0)->gameObject().activeSelf());
  // The locked rocket's model is on show, but the selection, which the next flight uses, has not
  // moved.
  EXPECT_EQ(GameConstants::Instance().selectedRocketIndex, 0);
  // To the last rocket: no next button there.
  while (Visible(b::kNextRocket)) ASSERT_TRUE(Press(b::kNextRocket));
  EXPECT_EQ(Ui().upgradePanel->GetComponent<RocketUpgrade>()->shownRocket(),
            Models().childCount() - 1);
  EXPECT_TRUE(Visible(b::kPrevRocket));

  // The last page shows a locked rocket, so going back must also swap its model for the selected
  // one.
  ASSERT_TRUE(Press(b::kShopBack));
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
  // The unlock takes the full price of 1500 from 2000, and no separate step is needed to select
  // the rocket.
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
  // The advert has only been asked for at this point; the level may rise only when the reward
  // arrives.
  EXPECT_EQ(RocketAt(0).speed, 0);
  WatchRewarded();
  EXPECT_EQ(RocketAt(0).speed, 1);
  EXPECT_EQ(RocketAt(0).chargePerBattery, 17);
  EXPECT_EQ(Coins(), 0);
  EXPECT_EQ(TextOf("SpeedPriceText"), "600");

  ASSERT_TRUE(Press(b::kNextRocket));
  ReadyRewarded();
  ASSERT_TRUE(Press(b::kUnlockAd));
  // Hidden without a reward must leave the rocket locked, which also lets the second attempt start
  // from the same state.
  CloseRewardedEarly();
  EXPECT_FALSE(RocketAt(1).unlocked);
  ReadyRewarded();
  ASSERT_TRUE(Press(b::kUnlockAd));
  WatchRewarded();
  EXPECT_TRUE(RocketAt(1).unlocked);
  EXPECT_EQ(GameConstants::Instance().selectedRocketIndex, 1);
}

// The way back to the best rocket: the unlock screen may have selected an older rocket (or a
// locked one) than the best the player owns. The button shows only while a better owned rocket
// than the selected one exists, and one press selects it, so closing the shop flies it.
struct BestCase {
  // Also becomes the test's name once everything but letters and digits is dropped, so it must
  // stay unique in that form.
  const char* what;
  std::vector<int> owned;  // besides the first
  int selected;
  int best;  // where one press lands; -1: no button
};

class BestRocketButton : public RocketShopTest, public testing::WithParamInterface<BestCase> {};

TEST_P(BestRocketButton, ShowsOnlyWhenABetterOwnedRocketWaitsAndOnePressSelectsIt) {
  const BestCase& c = GetParam();
  std::string error;
  // The test's own rockets keep the record's default name, so the label expected on the button is
  // taken from the shipped file.
  const auto file = game::LoadRocketFile(game::ContentDir() + "/rockets.json", error);
  ASSERT_TRUE(file) << error;
  OwnRockets();
  // The cases reach up to index 5, so at least six rockets are needed.
  ASSERT_GE(file->rockets.size(), 6u);
  for (int i : c.owned) RocketAt(i).unlocked = true;
  GameConstants& gc = GameConstants::Instance();
  // Set before the scene loads, because the shop is expected to open on this rocket even when it
  // is locked.
  gc.selectedRocketIndex = c.selected;
  gc.currentLevelNo = 2;
  gc.Coins = 0;
  EnterGame();
  Ui().ShowUpgradePanel();
  Frames(1);
  auto* shop = Ui().upgradePanel->GetComponent<RocketUpgrade>();
  EXPECT_EQ(shop->shownRocket(), c.selected) << "the shop opens on the selected rocket";
  ASSERT_EQ(Visible(b::kBestRocket), c.best >= 0);
  if (c.best < 0) {
    // A hidden button cannot be pressed, and the attempt must leave the selection alone.
    EXPECT_FALSE(Press(b::kBestRocket));
    EXPECT_EQ(gc.selectedRocketIndex, c.selected);
    return;
  }
  std::string name = file->rockets[static_cast<size_t>(c.best)].name;
  // toupper is defined only for unsigned char values and EOF, hence the cast before the call.
  for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_EQ(TextOf("BestRocketText"), name);
  ASSERT_TRUE(Press(b::kBestRocket));
  EXPECT_EQ(shop->shownRocket(), c.best);
  EXPECT_EQ(gc.selectedRocketIndex, c.best);
  EXPECT_TRUE(Visible("UnlockedPanel"));
  EXPECT_FALSE(Visible(b::kBestRocket)) << "nothing better left";
  // Going back to an owned rocket costs nothing, and with 0 coins any charge would show.
  EXPECT_EQ(Coins(), 0);
  ASSERT_TRUE(Press(b::kShopBack));
  for (int i = 0; i < Models().childCount(); ++i)
    EXPECT_EQ(Models().GetChild(i)->gameObject().activeSelf(), i == c.best) << i;
}

// The best rocket is the owned one with the highest index, and the button needs that index to be
// above the selected one. Owning 0 and 3 with 1 selected offers 3; with 5 selected nothing higher
// is owned, so there is no button.
INSTANTIATE_TEST_SUITE_P(
    Cases, BestRocketButton,
    testing::Values(BestCase{"only the first owned", {}, 0, -1},
                    BestCase{"a later one owned, the first selected", {3}, 0, 3},
                    BestCase{"an older owned one selected", {2, 3}, 2, 3},
                    BestCase{"a locked older one selected by the unlock screen", {3}, 1, 3},
                    BestCase{"a locked later one selected by the unlock screen", {3}, 5, -1},
                    BestCase{"the best selected", {2, 3}, 3, -1}),
    [](const testing::TestParamInfo<BestCase>& param) {
      // GoogleTest takes only letters, digits and underscores in a parameter name, so the spaces
      // and commas of the description are left out.
      std::string name;
      for (const char* p = param.param.what; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      return name;
    });

// Paging decides too: past the best onto locked rockets the best stays selected (no button);
// paging back onto an older owned rocket selects it, and the button offers the way back.
TEST_F(RocketShopTest, PagingOntoAnOlderOwnedRocketBringsTheWayBack) {
  OwnRockets();
  RocketAt(3).unlocked = true;
  GameConstants::Instance().selectedRocketIndex = 3;
  GameConstants::Instance().currentLevelNo = 2;
  EnterGame();
  Ui().ShowUpgradePanel();
  Frames(1);
  auto* shop = Ui().upgradePanel->GetComponent<RocketUpgrade>();
  // Rockets 1 and 2 are locked, so paging over them keeps 3 selected and the button hidden. Rocket
  // 0 is owned, so landing there selects it and 3 becomes the better one waiting.
  const bool expected[] = {true, false, false, false, false};  // shown on rockets 0..4
  ASSERT_TRUE(Press(b::kNextRocket));
  EXPECT_FALSE(Visible(b::kBestRocket)) << "on rocket 4";
  for (int at = 3; at >= 0; --at) {
    ASSERT_TRUE(Press(b::kPrevRocket));
    // Fatal because the expected visibility is looked up by position and would mean nothing on
    // another rocket.
    ASSERT_EQ(shop->shownRocket(), at);
    EXPECT_EQ(Visible(b::kBestRocket), expected[at]) << "on rocket " << at;
  }
  EXPECT_EQ(GameConstants::Instance().selectedRocketIndex, 0);
  ASSERT_TRUE(Press(b::kBestRocket));
  EXPECT_EQ(shop->shownRocket(), 3);
  EXPECT_EQ(GameConstants::Instance().selectedRocketIndex, 3);
}

}  // namespace
}  // namespace economy_test
