/*
 * Checks which panels are visible after a scene load, a button press or a call to the UI manager.
 * Conditions such as the level, the internet check and the advert threshold are put into the
 * shared GameConstants or the engine before EnterGame, because the start screen acts on them while
 * it loads. Shown asks for activity in the whole hierarchy, so a panel under a hidden parent
 * counts as hidden. Where a panel has just been opened, a frame usually runs before one of its
 * buttons is pressed.
 */
#include "economy_fixture.h"

namespace economy_test {
namespace {

using game::GameConstants;
using game::UIManager;

class PanelsTest : public EconomyFixture {};

TEST_F(PanelsTest, TheGameSceneOpensOnTheStartScreen) {
  EnterGame();
  UIManager& ui = Ui();
  EXPECT_TRUE(Shown(ui.startPanel));
  // The play panel is already visible together with the start panel, so starting a run only has to
  // take the start panel away.
  EXPECT_TRUE(Shown(ui.gamePlayPanel));
  // Pointers to the references are listed, so the loop reads the manager's own fields.
  for (auto* hidden :
       {&ui.completePanel, &ui.upgradePanel, &ui.settingPanel, &ui.internetPanel, &ui.boosterBtn,
        &ui.extraBatteryPanel, &ui.rocketUpgradePopup, &ui.rocketUnlockPanel})
    EXPECT_FALSE(Shown(*hidden)) << (*hidden)->name;
  EXPECT_TRUE(log().Contains("internet False"));
  EXPECT_EQ(TextOf("CoinText"), "100");
}

TEST_F(PanelsTest, TheInternetCheckFollowsReachability) {
  struct Case {
    bool check;
    engine::NetworkReachability net;
    bool panel;
  };
  // With the check off, being offline does not matter. With it on, either kind of connection keeps
  // the panel away.
  const Case cases[] = {
      {false, engine::NetworkReachability::NotReachable, false},
      {true, engine::NetworkReachability::NotReachable, true},
      {true, engine::NetworkReachability::ReachableViaCarrierDataNetwork, false},
      {true, engine::NetworkReachability::ReachableViaLocalAreaNetwork, false},
  };
  for (const Case& c : cases) {
    GameConstants::Instance().checkInternet = c.check;
    // Set before the load, since the check runs when the start screen opens.
    eng().SetReachability(c.net);
    EnterGame();
    EXPECT_EQ(Shown(Ui().internetPanel), c.panel) << c.check << " " << static_cast<int>(c.net);
  }
  // Back online, the retry button clears the screen.
  eng().SetReachability(engine::NetworkReachability::NotReachable);
  // Loaded while still offline, so that the panel is up before the connection returns.
  EnterGame();
  eng().SetReachability(engine::NetworkReachability::ReachableViaCarrierDataNetwork);
  Frames(1);
  EXPECT_TRUE(Press(scenes::buttons::kRetry));
  EXPECT_FALSE(Shown(Ui().internetPanel));
}

TEST_F(PanelsTest, TheShopPopupShowsOnLevelThreeOnly) {
  // The neighbours on both sides are tried, so a rule of "from level 3" or "up to level 3" would
  // fail.
  for (int level : {2, 3, 4}) {
    GameConstants::Instance().currentLevelNo = level;
    EnterGame();
    EXPECT_EQ(Shown(Ui().rocketUpgradePopup), level == 3) << level;
  }
  // Tapping it opens the shop.
  GameConstants::Instance().currentLevelNo = 3;
  EnterGame();
  EXPECT_TRUE(Press(scenes::buttons::kRocketShopPopup));
  EXPECT_TRUE(Shown(Ui().upgradePanel));
  EXPECT_FALSE(Shown(Ui().rocketUpgradePopup));
}

TEST_F(PanelsTest, SettingsOpenOverAnyScreenAndCloseBackToIt) {
  EnterGame();
  EXPECT_TRUE(Press(scenes::buttons::kSettings));
  EXPECT_TRUE(Shown(Ui().settingPanel));
  // Settings are an overlay: the start screen stays active underneath and needs no reopening.
  EXPECT_TRUE(Shown(Ui().startPanel));
  Frames(1);
  EXPECT_TRUE(Press(scenes::buttons::kSettingClose));
  EXPECT_FALSE(Shown(Ui().settingPanel));
  EXPECT_TRUE(Shown(Ui().startPanel));
}

TEST_F(PanelsTest, ARunMovesThroughPlayAndComplete) {
  EnterGame();
  // The offer is opened first so that its closing by the play panel can be seen.
  Ui().ShowExtrasPanel();
  game::GameManager::inst->StartGamePlay();
  EXPECT_TRUE(Shown(Ui().gamePlayPanel));
  EXPECT_FALSE(Shown(Ui().startPanel));
  EXPECT_FALSE(Shown(Ui().extraBatteryPanel));  // the play panel closes the extras offer

  // Both are opened during play to show the difference: HideAll takes the booster button but not
  // the extras offer. Code that needs the offer gone must close it separately.
  Ui().ShowExtrasPanel();
  Ui().ShowBoosterBtn();
  Ui().HideAll();
  EXPECT_TRUE(Shown(Ui().extraBatteryPanel));  // HideAll alone leaves it
  EXPECT_FALSE(Shown(Ui().boosterBtn));

  game::GameManager::inst->CompleteGamePlay();
  EXPECT_TRUE(Shown(Ui().completePanel));
  EXPECT_FALSE(Shown(Ui().gamePlayPanel));
}

TEST_F(PanelsTest, TheExtrasDeclineClosesTheOffer) {
  EnterGame();
  Ui().ShowExtrasPanel();
  Frames(1);
  EXPECT_TRUE(Press(scenes::buttons::kExtrasDecline));
  EXPECT_FALSE(Shown(Ui().extraBatteryPanel));
}

TEST_F(PanelsTest, AnInterstitialFollowsCompletionFromStartInterFrom) {
  StartAds();
  // The threshold is set here, so the result does not depend on its default.
  GameConstants::Instance().startInterFrom = 3;
  for (int level : {2, 3, 4}) {
    GameConstants::Instance().currentLevelNo = level;
    ReadyInterstitial();
    // Shows counts from the start of the test, so only the difference belongs to this level: 0 for
    // level 2, then 1 each for levels 3 and 4.
    int before = Shows(Format::Interstitial);
    EnterGame();
    Ui().ShowCompletePanel();
    EXPECT_TRUE(Shown(Ui().completePanel));
    EXPECT_EQ(Shows(Format::Interstitial) - before, level >= 3 ? 1 : 0) << level;
  }
}

TEST_F(PanelsTest, LeavingTheShopRunsTheStartScreenAgain) {
  GameConstants::Instance().currentLevelNo = 2;
  GameConstants::Instance().checkInternet = true;
  // Being offline with the check on makes the internet panel a marker: when it appears again after
  // the shop, the start screen has really run its opening steps again.
  eng().SetReachability(engine::NetworkReachability::NotReachable);
  EnterGame();
  // Long enough for the boosts, which appear after 0.3 s, to be out before the shop is opened.
  Seconds(0.5);
  EXPECT_TRUE(Press(scenes::buttons::kRocketShop));
  EXPECT_TRUE(Shown(Ui().upgradePanel));
  EXPECT_FALSE(Shown(Ui().startPanel));
  EXPECT_FALSE(Shown(Ui().internetPanel));
  Frames(1);
  EXPECT_TRUE(Press(scenes::buttons::kShopBack));
  EXPECT_TRUE(Shown(Ui().startPanel));
  EXPECT_TRUE(Shown(Ui().internetPanel));  // checked again
  // The boosts hide and come back 0.3 s later.
  EXPECT_FALSE(Visible(scenes::buttons::kEnergy));
  // 0.4 s is just past the 0.3 s delay.
  Seconds(0.4);
  EXPECT_TRUE(Visible(scenes::buttons::kEnergy));
}

}  // namespace
}  // namespace economy_test
