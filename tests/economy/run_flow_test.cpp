// A run as the player sees it, from the start screen through play, the payout and the unlock
// screen to the next level, driven through the level manager and the screens' buttons.
#include "economy/start_ui_panel.h"
#include "economy_fixture.h"

namespace economy_test {
namespace {

using game::GameConstants;
using game::GameManager;
namespace b = scenes::buttons;

class RunFlowTest : public EconomyFixture {
 protected:
  void SetUp() override {
    EconomyFixture::SetUp();
    GameConstants::Instance().showMeta = false;
  }
  void EnterGame() {
    EconomyFixture::EnterGame();
    // The restart loader goes straight back into the game scene (its own timing is tested with
    // the start-up scenes).
    engine::SceneManager::RegisterScene(GameManager::kRestartScene, "Restart",
                                        [] { scenes::BuildGameScene(); });
  }
};

TEST_F(RunFlowTest, ThreeLevelsFromStartScreenToUnlockedRocket) {
  GameConstants& gc = GameConstants::Instance();
  gc.currentLevelNo = 2;
  gc.Coins = 150;
  EnterGame();
  const char* expectedPercent[] = {"33 %", "67 %", "100%"};
  int balance = 150;
  for (int run = 0; run < 3; ++run) {
    int level = 2 + run;
    SCOPED_TRACE("level " + std::to_string(level));
    ASSERT_EQ(GameManager::inst->m_currentLevel, level);
    EXPECT_TRUE(Shown(Ui().startPanel));
    EXPECT_EQ(Shown(Ui().rocketUpgradePopup), level == 3);
    EXPECT_EQ(TextOf("CoinText"), game::CoinSystem::ScoreShow(balance));
    Seconds(0.4);
    // Each level starts its energy price again at 100.
    EXPECT_EQ(TextOf("EnergyPriceText"), "100");
    ASSERT_TRUE(Press(b::kEnergy));
    balance -= 100;

    GameManager::inst->StartGamePlay();
    EXPECT_TRUE(Shown(Ui().gamePlayPanel));
    EXPECT_FALSE(Shown(Ui().startPanel));
    Seconds(1);

    GameConstants::CurrentCoins = 300;  // what the flight paid
    GameManager::inst->CompleteGamePlay();
    EXPECT_TRUE(Shown(Ui().completePanel));
    Frames(1);
    ASSERT_TRUE(Press(b::kClaim));
    balance += 300;
    Seconds(2.1);
    EXPECT_EQ(Coins(), balance);
    ASSERT_TRUE(Shown(Ui().rocketUnlockPanel));
    EXPECT_FALSE(Shown(Ui().completePanel));
    Seconds(2.6);
    EXPECT_EQ(TextOf("UnlockPercent"), expectedPercent[run]);

    ASSERT_TRUE(Press(run < 2 ? b::kUnlockSkip : b::kUnlockNext));
    Frames(2);  // the restart scene loads the game scene again
    EXPECT_EQ(gc.currentLevelNo, level + 1);
  }
  // The revealed rocket is the one the next level uses, and the progress moved on.
  EXPECT_EQ(gc.selectedRocketIndex, 1);
  EXPECT_EQ(gc.rocketUnlockIndex, 1);
  EXPECT_EQ(gc.unlockFillAmount, 0.0f);
  engine::Transform& rockets = *GameManager::inst->allRockets;
  EXPECT_TRUE(rockets.GetChild(1)->gameObject().activeSelf());
  EXPECT_FALSE(rockets.GetChild(0)->gameObject().activeSelf());
  EXPECT_EQ(Coins(), balance);
  EXPECT_EQ(TextOf("CoinText"), game::CoinSystem::ScoreShow(balance));
}

}  // namespace
}  // namespace economy_test
