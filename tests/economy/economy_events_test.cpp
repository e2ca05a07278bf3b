// What the menus send to the analytics SDKs, in the texts the backends expect, and purchases at
// exactly the price.
#include <gmock/gmock.h>

#include <string>

#include "economy/new_concept_unlock.h"
#include "economy/start_ui_panel.h"
#include "economy_fixture.h"
#include "startup/data.h"
#include "support/recorded_analytics.h"

namespace economy_test {
namespace {

using game::GameConstants;
using ::testing::Contains;
namespace b = scenes::buttons;

// Adds a recorder for the analytics calls to the economy fixture, with shortcuts that enter a
// level or its shop with a chosen balance.
class EconomyEventsTest : public EconomyFixture {
 protected:
  void SetUp() override {
    // The base set-up runs first. The recorder is installed before a test enters the game scene,
    // so events from the scene's first frame are recorded too.
    EconomyFixture::SetUp();
    recorder = testing_support::InstallRecordedAnalytics();
    game::Data::firebaseLoaded = true;
  }
  void Enter(int level, int coins) {
    // Level and balance are written before the scene loads, because the screens are set up from
    // them on entry.
    GameConstants::Instance().currentLevelNo = level;
    GameConstants::Instance().Coins = coins;
    EnterGame();
    Seconds(0.4);  // the boosts show 0.3 s after the start screen
  }
  void OpenShop(int coins) {
    Enter(2, coins);
    Ui().ShowUpgradePanel();
    // A frame passes between showing the panel and pressing its buttons.
    Frames(1);
  }
  // The parameters of the last app analytics event `name`.
  sdk::Json LastParams(const char* name) const {
    auto events = recorder->Named(name);
    // Calling back() on an empty vector is undefined, hence the check. With no such event the
    // caller gets an empty Json, which matches none of the expected values, so the test fails at
    // its comparison.
    return events.empty() ? sdk::Json() : events.back()["params"];
  }
  std::vector<std::string> Designs() const { return recorder->DesignTexts(); }

  std::shared_ptr<sdk::EventRecorder> recorder;
};

TEST_F(EconomyEventsTest, EnergyAndTheShopSellAtExactlyThePriceAndSayWhatWasBought) {
  struct Purchase {
    const char* name;
    int coins;  // exactly the price (the shop's from the shipped first and second rockets)
    bool shop;
    const char* button;
    const char* appEvent;
    const char* parameter;
    // Json and not a string, because the type is part of the check: energy sends the number 1, the
    // shop sends a rocket text.
    sdk::Json value;
    const char* design;
  };
  // The coins must follow the prices: one coin too few and the purchase is refused, one too many
  // and the balance does not end at 0. Paying with exactly the price also shows that an equal
  // balance is enough.
  const Purchase purchases[] = {
      {"Energy", 100, false, b::kEnergy, "Energy_Add", "With_Cash", 1, "Energy_Add: With_Cash: 1"},
      {"Speed", 250, true, b::kSpeedPrice, "Update_Rocket", "With_Cash", "Rocket_Speed",
       "Update_Rocket: With_Cash: Rocket_Speed"},
      {"Efficiency", 150, true, b::kEfficiencyPrice, "Update_Rocket", "With_Cash",
       "Rocket_Efficiency", "Update_Rocket: With_Cash: Rocket_Efficiency"},
      {"Unlock", 800, true, b::kUnlock, "Unlock_Rocket", "With_Cash", "Rocket_1",
       "Unlock_Rocket: With_Cash: Rocket_1"},
  };
  // The recorder is shared by all rows and keeps earlier events. Speed and Efficiency both send
  // Update_Rocket, so the parameters are read from the latest one.
  for (const Purchase& p : purchases) {
    SCOPED_TRACE(p.name);
    if (p.shop) {
      OpenShop(p.coins);
      // Wrapped in std::string to compare the text; two const char* would compare addresses. The
      // unlock button belongs to the second rocket, so the shop is paged forward first.
      if (std::string(p.button) == b::kUnlock) {
        ASSERT_TRUE(Press(b::kNextRocket));
      }
    } else {
      Enter(2, p.coins);
    }
    ASSERT_TRUE(Press(p.button));
    EXPECT_EQ(Coins(), 0) << "bought with exactly the price";
    EXPECT_EQ(LastParams(p.appEvent)[p.parameter], p.value);
    EXPECT_THAT(Designs(), Contains(p.design));
  }
}

TEST_F(EconomyEventsTest, AdvertPaidRewardsSayWhatThePlayerGot) {
  // With no coins nothing here can be bought, so what the player gets must come from the adverts.
  Enter(5, 0);
  StartAdsWithRewarded();
  ASSERT_TRUE(Press(b::kDoubleEnergy));
  WatchRewarded();
  EXPECT_EQ(LastParams("Energy_Add")["With_Ad"], 1);
  EXPECT_THAT(Designs(), Contains("Energy_Add: With_Ad: 1"));
  // A new advert is made ready before each further press that shows one.
  ReadyRewarded();
  ASSERT_TRUE(Press(b::kBatteryUpgradeAd));
  WatchRewarded();
  EXPECT_EQ(LastParams("Update_Battery")["With_Ad"], 1);
  EXPECT_THAT(Designs(), Contains("Update_Battery: With_Ad: 1"));

  Ui().ShowUpgradePanel();
  Frames(1);
  // Speed comes first and Efficiency second. The list of design texts keeps both, but the last
  // Update_Rocket event is the one for Efficiency, as checked below.
  for (const char* button : {b::kSpeedAd, b::kEfficiencyAd}) {
    ReadyRewarded();
    ASSERT_TRUE(Press(button));
    WatchRewarded();
  }
  EXPECT_THAT(Designs(), Contains("Update_Rocket: With_Ad: Rocket_Speed"));
  EXPECT_THAT(Designs(), Contains("Update_Rocket: With_Ad: Rocket_Efficiency"));
  EXPECT_EQ(LastParams("Update_Rocket")["With_Ad"], "Rocket_Efficiency");
  // The first rocket is already unlocked, so the advert unlock is offered on the next one.
  ASSERT_TRUE(Press(b::kNextRocket));
  ReadyRewarded();
  ASSERT_TRUE(Press(b::kUnlockAd));
  WatchRewarded();
  EXPECT_EQ(LastParams("Unlock_Rocket")["With_Ad"], "Rocket_1");
  EXPECT_THAT(Designs(), Contains("Unlock_Rocket: With_Ad: Rocket_1"));
}

TEST_F(EconomyEventsTest, TheMultipliedPayoutAndLeavingTheUnlockScreenSendTheirEvents) {
  // The payout of the run, kept apart from the stored balance that Enter sets to 0.
  GameConstants::CurrentCoins = 50;
  Enter(3, 0);
  game::GameManager::inst->CompleteGamePlay();
  Frames(1);
  StartAdsWithRewarded();
  ASSERT_TRUE(Press(b::kClaimMultiplied));
  WatchRewarded();
  // The app event and the design text differ in their first word; both go exactly so.
  EXPECT_EQ(LastParams("Score")["Win_Score"], "Doubled");
  EXPECT_THAT(Designs(), Contains("Socre: Win_Score: Doubled"));

  // The multiplied payout plays out first, and then the unlock screen takes the place of the
  // complete screen.
  Seconds(2.1);
  ASSERT_TRUE(Shown(Ui().rocketUnlockPanel));
  Seconds(2.7);
  // The next-level step of the unlock screen (its button shows once a picture is complete).
  Ui().rocketUnlockPanel->GetComponent<game::NewConceptUnlock>()->NextLevel();
  // The level reported is the one just finished, 3, although this step moves on to the next.
  EXPECT_EQ(LastParams("FashionEvent")["LevelComplete"], 3);
  bool completed = false;
  // Other events are recorded as well, so the whole list is searched. The defaults given to
  // value() let events without these fields pass by without an error.
  for (const auto& e : recorder->Of("game_analytics"))
    completed =
        completed || (e.value("kind", "") == "progression" && e.value("status", "") == "Complete" &&
                      e.value("text", "") == "Level_3");
  EXPECT_TRUE(completed) << "progression complete Level_3";
}

TEST_F(EconomyEventsTest, HideAllHidesTheSettingsPanelToo) {
  Enter(2, 0);
  // Settings lie over the other screens, so hiding those screens alone would leave this panel up.
  Ui().ShowSettingPanel();
  ASSERT_TRUE(Shown(Ui().settingPanel));
  Ui().HideAll();
  EXPECT_FALSE(Shown(Ui().settingPanel));
}

TEST_F(EconomyEventsTest, TheGameSceneSwitchesTheHapticsToTheStoredSetting) {
  for (bool stored : {false, true}) {
    // The switch is first set to the opposite of the stored value. Without this, a state left from
    // before could match by chance and the test would pass although the scene did nothing.
    platform::Haptics::SetEnabled(!stored);
    GameConstants::Instance().Haptics = stored;
    EnterGame();
    EXPECT_EQ(platform::Haptics::IsEnabled(), stored) << "stored " << stored;
  }
}

}  // namespace
}  // namespace economy_test
