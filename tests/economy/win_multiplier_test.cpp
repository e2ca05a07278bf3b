#include "economy/win_multiplier.h"

#include <set>
#include <vector>

#include "economy/coin_system.h"
#include "economy/win_pointer_curved.h"
#include "economy_fixture.h"
#include "engine/render_list.h"
#include "level/player_controller.h"

namespace economy_test {
namespace {

using game::GameConstants;
using game::WinMultiplier;
namespace b = scenes::buttons;

TEST(WinMultiplierZonesTest, ZonesCountAwayFromFourHundredFifty) {
  struct Case {
    float x;
    int multiplier;
  };
  const Case cases[] = {
      {450, 2}, {321, 2},  {320, 3},  {190, 4},  {61, 4},   {60, 5},    {-5, 5},  {-69, 5},
      {-70, 4}, {-200, 3}, {-330, 2}, {-459, 2}, {-460, 2}, {-2000, 2}, {580, 3}, {840, 5},
  };
  for (const Case& c : cases) EXPECT_EQ(WinMultiplier::MultiplierAt(c.x), c.multiplier) << c.x;
}

TEST(WinMultiplierZonesTest, ZoneColours) {
  EXPECT_EQ(game::WinPointerCurved::ColorFor(2), engine::Color(1, 0, 0, 1));
  EXPECT_EQ(game::WinPointerCurved::ColorFor(3), engine::Color(1, 0.75f, 0, 1));
  EXPECT_EQ(game::WinPointerCurved::ColorFor(4), engine::Color(1, 0.75f, 0, 1));
  EXPECT_EQ(game::WinPointerCurved::ColorFor(5), engine::Color(1, 1, 1, 1));
}

class WinMultiplierTest : public EconomyFixture {
 protected:
  WinMultiplier* Complete(int runCoins, int balance = 100) {
    GameConstants::Instance().Coins = balance;
    GameConstants::CurrentCoins = runCoins;
    EnterGame();
    game::GameManager::inst->CompleteGamePlay();
    Frames(1);
    return Ui().completePanel->GetComponent<WinMultiplier>();
  }
  // Puts the pointer's report at `multiplier` and lets the screen take it up for one frame.
  void Report(WinMultiplier* win, int multiplier) {
    Find("Pointer")->GetComponent<game::WinPointerCurved>()->Muptiplier(multiplier);
    win->multiplyVal = multiplier;
    Frames(1);
  }
};

// The run ends by a delayed call, which runs after the frame's updates: the first frame drawn
// with the screen on it already shows the multiplied amount of the zone the pointer is drawn in,
// in that zone's colour.
TEST_F(WinMultiplierTest, TheFirstFrameDrawnShowsTheMultipliedAmount) {
  for (int runCoins : {161, 7}) {
    SCOPED_TRACE("run coins " + std::to_string(runCoins));
    GameConstants::CurrentCoins = runCoins;
    EnterGame();
    game::GameManager::inst->playerController->Invoke(&game::PlayerController::Completion, 0.5f);
    auto drawn = [](const std::string& text) -> const engine::TextRun* {
      for (const engine::TextRun& t : engine::CurrentRenderList().screenTexts)
        if (t.text == text) return &t;
      return nullptr;
    };
    ASSERT_TRUE(RunUntil([&] { return drawn("LEVEL COMPLETE!") != nullptr; }, 60));
    auto* win = Ui().completePanel->GetComponent<WinMultiplier>();
    const int multiplier = win->CalculateMultiplier();
    const engine::TextRun* amount = drawn("+" + std::to_string(multiplier * runCoins));
    ASSERT_NE(amount, nullptr) << "the screen shows " << TextOf("MultiplyCoinsText") << " for x"
                               << multiplier;
    EXPECT_EQ(amount->color, game::WinPointerCurved::ColorFor(multiplier));
    EXPECT_EQ(win->multiplyVal, multiplier);
  }
}

TEST_F(WinMultiplierTest, TheSweepReportsTheZoneUnderThePointer) {
  WinMultiplier* win = Complete(100);
  std::set<int> seen;
  for (int frame = 0; frame < 180; ++frame) {
    Frames(1);
    // Each frame the screen shows the multiplier of where the pointer now is.
    ASSERT_EQ(win->multiplyVal, win->CalculateMultiplier()) << "frame " << frame;
    seen.insert(win->multiplyVal);
    EXPECT_EQ(Find("MultiplyCoinsText")->GetComponent<engine::Text>()->color,
              game::WinPointerCurved::ColorFor(win->multiplyVal));
  }
  EXPECT_EQ(seen, (std::set<int>{2, 3, 4, 5}));
}

// Whenever a button stops the sweep, the pointer rests in the zone whose multiplier is shown and
// paid: the sweep takes no further step in the frame of the press.
TEST_F(WinMultiplierTest, ThePointerRestsOnTheZoneThatIsShownAndPaid) {
  WinMultiplier* win = Complete(100, 0);
  auto* pointer = Find("Pointer")->GetComponent<engine::Animation>();
  auto expectAgreed = [&](int stop) {
    const int under = win->CalculateMultiplier();
    EXPECT_EQ(win->multiplyVal, under) << "stop " << stop;
    EXPECT_EQ(win->watchAdsCoinsValue(), under * 100) << "stop " << stop;
    EXPECT_EQ(TextOf("MultiplyCoinsText"), "+" + std::to_string(under * 100)) << "stop " << stop;
  };
  for (int stop = 0; stop < 200; ++stop) {
    Frames(1 + stop % 7);
    win->WatchVideo(true);
    EXPECT_FALSE(pointer->enabled()) << "frozen at the press";
    Frames(2);
    expectAgreed(stop);
    win->Refresh();
  }

  // And the rewarded claim pays what the resting pointer shows.
  StartAdsWithRewarded();
  Frames(3);
  ASSERT_TRUE(Press(b::kClaimMultiplied));
  Frames(2);
  expectAgreed(200);
  const int shown = win->watchAdsCoinsValue();
  WatchRewarded();
  Seconds(1.6);
  EXPECT_EQ(Coins(), shown);
}

TEST_F(WinMultiplierTest, ThePlainPayoutCreditsTheRunCoinsThenShowsTheUnlockScreen) {
  WinMultiplier* win = Complete(250, 100);
  EXPECT_EQ(TextOf("CurrentCoinsText"), "250");
  ASSERT_TRUE(Press(b::kClaim));
  EXPECT_TRUE(win->once);
  Seconds(0.45);
  EXPECT_EQ(Coins(), 100);  // the coins are still flying
  Seconds(1.15);
  EXPECT_EQ(Coins(), 350);
  EXPECT_TRUE(Shown(Ui().completePanel));
  Seconds(0.5);
  EXPECT_FALSE(Shown(Ui().completePanel));
  EXPECT_TRUE(Shown(Ui().rocketUnlockPanel));
  EXPECT_EQ(Coins(), 350);
}

// The payout flies five coins into the counter, 0.1 s apart, from the amount the player chose;
// the coins fly for show, and the payout is credited once, after them.
TEST_F(WinMultiplierTest, ThePayoutFliesFiveCoinsATenthOfASecondApart) {
  Complete(250, 100);
  game::CoinSystem* counter = game::CoinSystem::Instance.get();
  ASSERT_TRUE(counter);
  auto inFlight = [&] {
    int n = 0;
    for (const auto& coin : counter->coins) n += coin && coin->activeSelf() ? 1 : 0;
    return n;
  };
  ASSERT_EQ(inFlight(), 0);
  ASSERT_TRUE(Press(b::kClaim));
  const double pressed = engine::Time::timeAsDouble();
  std::vector<double> launched;
  for (int last = 0; engine::Time::timeAsDouble() - pressed < 1.0;) {
    if (const int now = inFlight(); now > last) {
      for (int k = last; k < now; ++k) launched.push_back(engine::Time::timeAsDouble() - pressed);
      last = now;
    }
    Frames(1);
  }
  ASSERT_EQ(launched.size(), 5u);
  for (size_t i = 0; i < launched.size(); ++i) EXPECT_NEAR(launched[i], 0.1 * i, 0.02) << i;
  Seconds(1.0);
  EXPECT_EQ(Coins(), 350);
}

// On a phone drawing a few frames a second each wait of the coin flights lasts a whole frame,
// so the screen's two-second switch can come before the flights end: the coins are credited as
// the screen leaves, once, whatever the frame rate.
TEST_F(WinMultiplierTest, ThePayoutIsCreditedOnceEvenWhenLongFramesEndTheScreenFirst) {
  for (double frame : {1.0 / 60, 0.2, 0.3, 1.0 / 3}) {
    SCOPED_TRACE(frame);
    Complete(250, 100);
    ASSERT_TRUE(Press(b::kClaim));
    for (double played = 0; played < 3.0; played += frame) eng().Frame(frame);
    EXPECT_FALSE(Shown(Ui().completePanel));
    EXPECT_TRUE(Shown(Ui().rocketUnlockPanel));
    EXPECT_EQ(Coins(), 350);
    TearDown();
    SetUp();
  }
}

TEST_F(WinMultiplierTest, ARewardedPayoutCreditsTheMultipliedCoinsInsteadOfThePlainOnes) {
  WinMultiplier* win = Complete(200, 100);
  StartAdsWithRewarded();
  Report(win, 5);
  EXPECT_EQ(TextOf("MultiplyCoinsText"), "+1000");
  ASSERT_TRUE(Press(b::kClaimMultiplied));
  Seconds(0.5);
  EXPECT_EQ(TextOf("MultiplyCoinsText"), "+1000");  // frozen
  EXPECT_EQ(Coins(), 100);                          // nothing before the reward
  WatchRewarded();
  Seconds(1.6);
  EXPECT_EQ(Coins(), 1100);
  Seconds(0.5);
  EXPECT_TRUE(Shown(Ui().rocketUnlockPanel));
  // Nothing pays twice.
  EXPECT_FALSE(Press(b::kClaim));
  EXPECT_EQ(Coins(), 1100);
}

TEST_F(WinMultiplierTest, WithoutAnAdvertThePlainCoinsCanStillBeTaken) {
  WinMultiplier* win = Complete(200, 100);
  Report(win, 3);
  ASSERT_TRUE(Press(b::kClaimMultiplied));  // no advert ready: the pointer only freezes
  EXPECT_TRUE(win->m_stop);
  EXPECT_FALSE(win->once);
  ASSERT_TRUE(Press(b::kClaim));
  Seconds(2);
  EXPECT_EQ(Coins(), 300);
}

TEST_F(WinMultiplierTest, ARewardThatArrivesAfterThePlainPayoutIsNotPaidAgain) {
  WinMultiplier* win = Complete(200, 100);
  StartAdsWithRewarded();
  Report(win, 4);
  ASSERT_TRUE(Press(b::kClaimMultiplied));
  // The player somehow takes the plain coins while the advert is still out.
  win->GetCoins();
  WatchRewarded();
  Seconds(2.5);
  EXPECT_EQ(Coins(), 300);
  EXPECT_TRUE(log().Contains("was not paid again"));
}

TEST_F(WinMultiplierTest, ARunOfNoCoinsShowsAndPaysNothing) {
  WinMultiplier* win = Complete(0, 100);
  Report(win, 5);
  EXPECT_EQ(TextOf("MultiplyCoinsText"), "+0");
  EXPECT_EQ(TextOf("CurrentCoinsText"), "0");
  ASSERT_TRUE(Press(b::kClaim));
  Seconds(2.1);
  EXPECT_EQ(Coins(), 100);
}

TEST_F(WinMultiplierTest, StopPointerPaysAtOnceThenRestarts) {
  WinMultiplier* win = Complete(100, 0);
  Report(win, 2);
  win->StopPointer();
  EXPECT_EQ(Coins(), 200);
  EXPECT_TRUE(win->m_stop);
  Seconds(2.1);  // ShowUnlockPanel: back to sweeping
  EXPECT_FALSE(win->m_stop);
  EXPECT_FALSE(win->once);
}

}  // namespace
}  // namespace economy_test
