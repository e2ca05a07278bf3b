/*
 * Drives the upgrade panel through real button presses and direct calls, then checks the shared
 * GameConstants, the panel's widgets, the character and the recorded design events against each
 * other. The fixture opens the panel and finds its UpgradeMeta before each test body runs. Tests
 * then write starting values straight into GameConstants, and some call UpdateUI so the panel
 * redraws from them before a step is taken. Steps are paid with coins or with a rewarded advert,
 * and the speed steps must also reach the character.
 */
#include "economy/upgrade_meta.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "idle/character_movement.h"
#include "idle/idle_ui_manager.h"
#include "idle_fixture.h"

namespace idle_test {
namespace {

using ::testing::Contains;

class UpgradeMetaTest : public IdleFixture {
 protected:
  void SetUp() override {
    IdleFixture::SetUp();
    LoadIdle();
    Frames(1);
    game::IdleUIManager::Instance->ShowUpgradePanel();
    Frames(1);
    // Looked up only after the panel has been shown and a frame has run. A null here is a fatal
    // failure in SetUp, so the test body is skipped and can use meta unchecked.
    meta = engine::FindObjectOfType<game::UpgradeMeta>();
    ASSERT_NE(meta, nullptr);
  }
  // An object that can't be found counts as not shown, and so does one whose parent is inactive.
  bool Shown(const char* name) {
    GameObject* go = GameObject::Find(name);
    return go && go->activeInHierarchy();
  }
  game::UpgradeMeta* meta = nullptr;
};

struct Step {
  float speed;
  int capacity;
  int paid;
  int nextPrice;
  float bar;
  const char* priceText;
};

TEST_F(UpgradeMetaTest,
       EachUpgradeHasThreeStepsFromTheDefaultsAndTheValuesPassTheirCapsOnTheThird) {
  // Each row's paid equals the nextPrice of the row before it: 500, 1000, 2000, which makes 3500
  // per upgrade.
  const Step steps[] = {{0.85f, 5, 500, 1000, 0.66f, "1k"},
                        {0.90f, 7, 1000, 2000, 1.0f, "2k"},
                        {0.95f, 9, 2000, 4000, 1.0f, "4k"}};
  GameConstants& gc = GameConstants::Instance();
  gc.Coins = 10000;
  meta->UpdateUI();
  EXPECT_FLOAT_EQ(meta->speedSlider->fillAmount(), 0.33f);
  EXPECT_EQ(meta->speedPriceText->text, "500");
  int coins = gc.Coins;
  for (const Step& s : steps) {
    Frames(1);
    ASSERT_TRUE(engine::UI::PressButton("SpeedPriceButton"));
    ASSERT_TRUE(engine::UI::PressButton("CapacityPriceButton"));
    // Speed and capacity cost the same in each round, so the balance goes 10000, 9000, 7000, 3000.
    coins -= 2 * s.paid;
    EXPECT_NEAR(gc.idlePlayerSpeed, s.speed, 1e-5);
    EXPECT_EQ(gc.PlayerCapacity, s.capacity);
    EXPECT_EQ(gc.playerSpeedPrice, s.nextPrice);
    EXPECT_EQ(gc.playerCapacityPrice, s.nextPrice);
    EXPECT_EQ(gc.Coins, coins);
    EXPECT_NEAR(meta->speedSlider->fillAmount(), s.bar, 1e-5);
    EXPECT_NEAR(meta->efficiencySlider->fillAmount(), s.bar, 1e-5);
    EXPECT_EQ(meta->speedPriceText->text, s.priceText);
    // The character takes the new speed at once.
    EXPECT_FLOAT_EQ(Manager().character->playerSpeed, gc.idlePlayerSpeed);
  }
  EXPECT_FALSE(Shown("SpeedPriceButton"));
  EXPECT_FALSE(Shown("SpeedAdButton"));
  EXPECT_TRUE(Shown("SpeedMax"));
  EXPECT_FALSE(Shown("CapacityPriceButton"));
  EXPECT_TRUE(Shown("CapacityMax"));
  // At the caps the coin steps change nothing.
  meta->UpdateSpeed(false);
  meta->UpdateEfficiency(false);
  EXPECT_NEAR(gc.idlePlayerSpeed, 0.95f, 1e-5);
  EXPECT_EQ(gc.PlayerCapacity, 9);
  EXPECT_EQ(gc.Coins, coins);
  EXPECT_EQ(gc.Coins, 10000 - 2 * 3500);
  auto texts = recorder->DesignTexts();
  // Still three after the extra calls at the caps, so a refused step records no event.
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Update_MetaSpeed: With_Cash: Player_Speed"), 3);
  EXPECT_EQ(
      std::count(texts.begin(), texts.end(), "Update_MetaCapacity: With_Cash: Player_Capacity"), 3);
}

TEST_F(UpgradeMetaTest, ShortOfTheSpeedPriceTheCoinStepDoesNothingAndThePriceReads1k) {
  GameConstants& gc = GameConstants::Instance();
  gc.idlePlayerSpeed = 0.85f;
  gc.playerSpeedPrice = 1000;
  // One coin short of the price of 1000, the closest balance that must still be refused.
  gc.Coins = 999;
  meta->UpdateUI();
  meta->UpdateSpeed(false);
  EXPECT_FLOAT_EQ(gc.idlePlayerSpeed, 0.85f);
  EXPECT_EQ(gc.Coins, 999);
  EXPECT_EQ(meta->speedPriceText->text, "1k");
}

TEST_F(UpgradeMetaTest, ACapacityOfSevenUnderACapOfEightCanStillBeRaisedToNine) {
  GameConstants& gc = GameConstants::Instance();
  // Seven is below the cap, so the step of two is allowed and ends at nine, past it.
  gc.PlayerCapacity = 7;
  gc.Coins = 5000;
  meta->UpdateUI();
  meta->UpdateEfficiency(false);
  EXPECT_EQ(gc.PlayerCapacity, 9);
}

TEST_F(UpgradeMetaTest, AdvertStepsSpendNothingButStillDoubleThePriceAndPayOnlyWithTheReward) {
  AdvertsReady();
  GameConstants& gc = GameConstants::Instance();
  // With no coins a paid step is impossible, so the gains below can come only from the advert.
  gc.Coins = 0;
  ASSERT_TRUE(engine::UI::PressButton("SpeedAdButton"));
  EXPECT_FLOAT_EQ(gc.idlePlayerSpeed, 0.8f);  // not before the reward
  WatchRewarded();
  EXPECT_NEAR(gc.idlePlayerSpeed, 0.85f, 1e-5);
  EXPECT_EQ(gc.playerSpeedPrice, 1000);
  EXPECT_EQ(gc.Coins, 0);
  EXPECT_EQ(meta->speedPriceText->text, "1k");
  EXPECT_FLOAT_EQ(Manager().character->playerSpeed, gc.idlePlayerSpeed);
  EXPECT_THAT(recorder->DesignTexts(), Contains("Update_MetaSpeed: With_Ad: Player_Speed"));

  // The first advert has been watched, so another rewarded load is answered before the capacity
  // button is pressed.
  primary->AnswerLoad(PFormat::Rewarded, true);
  Frames(1);
  ASSERT_TRUE(engine::UI::PressButton("CapacityAdButton"));
  WatchRewarded();
  EXPECT_EQ(gc.PlayerCapacity, 5);
  EXPECT_EQ(gc.playerCapacityPrice, 1000);
  EXPECT_THAT(recorder->DesignTexts(), Contains("Update_MetaCapacity: With_Ad: Player_Capacity"));
}

TEST_F(UpgradeMetaTest, HidingThePanelHandsTheStoredSpeedToTheCharacter) {
  // Differs from the stored 0.9, so the final check passes only if hiding the panel copies the
  // speed over.
  Manager().character->playerSpeed = 5;
  GameConstants::Instance().idlePlayerSpeed = 0.9f;
  game::IdleUIManager::Instance->HideUpgradePanel();
  EXPECT_FLOAT_EQ(Manager().character->playerSpeed, 0.9f);
}

TEST_F(UpgradeMetaTest, TheUpgradePadOpensThePanelWhileThePlayerStandsOnIt) {
  // SetUp leaves the panel open; unless it is hidden first, the check after the teleport would
  // pass without the pad.
  game::IdleUIManager::Instance->HideUpgradePanel();
  Teleport(GameObject::Find("UpgradePad")->transform().position());
  EXPECT_TRUE(Shown("UpgradePanel"));
  Teleport({0, 0, -5});
  EXPECT_FALSE(Shown("UpgradePanel"));
}

}  // namespace
}  // namespace idle_test
