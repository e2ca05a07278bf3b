#include <limits>

#include "economy/new_concept_unlock.h"
#include "economy_fixture.h"

namespace economy_test {
namespace {

using game::GameConstants;
using game::NewConceptUnlock;
namespace b = scenes::buttons;

class UnlockTest : public EconomyFixture {
 protected:
  // A completed level's payout taken; the unlock screen shown and its fill run out.
  NewConceptUnlock* ShowUnlock(double seconds = 2.7) {
    EnterGame();
    game::GameManager::inst->CompleteGamePlay();
    Frames(1);
    // EXPECT is used because gtest's ASSERT macros need a function that returns void.
    EXPECT_TRUE(Press(b::kClaim));
    // The payout screen hands over after two seconds, so this wait ends just past the switch.
    Seconds(2.1);
    EXPECT_TRUE(Shown(Ui().rocketUnlockPanel));
    Seconds(seconds);
    return Ui().rocketUnlockPanel->GetComponent<NewConceptUnlock>();
  }
  static float FillOf(const char* name) {
    return Find(name)->GetComponent<engine::Image>()->fillAmount();
  }
};

TEST_F(UnlockTest, ThreeCompletionsRevealTheNextRocketAndSelectIt) {
  GameConstants& gc = GameConstants::Instance();
  ShowUnlock();
  // A completion adds 0.333. The second makes 0.666, shown as 67 %, and the third makes 0.999,
  // which counts as full and is written without the space.
  EXPECT_EQ(TextOf("UnlockPercent"), "33 %");
  EXPECT_NEAR(FillOf("UnlockFill"), 0.333f, 1e-4);
  EXPECT_TRUE(Visible(b::kUnlockRewarded));
  EXPECT_FALSE(Visible(b::kUnlockNext));
  // Leaving by the way that does not advance the unlock.
  ASSERT_TRUE(Press(b::kUnlockSkip));
  Frames(1);

  ShowUnlock();
  EXPECT_EQ(TextOf("UnlockPercent"), "67 %");
  EXPECT_EQ(gc.selectedRocketIndex, 0);

  ShowUnlock();
  EXPECT_EQ(TextOf("UnlockPercent"), "100%");
  EXPECT_FALSE(Visible("UnlockFill"));
  EXPECT_TRUE(Visible("UnlockRender"));
  EXPECT_TRUE(Visible(b::kUnlockNext));
  EXPECT_FALSE(Visible(b::kUnlockRewarded));
  EXPECT_FALSE(Visible(b::kUnlockSkip));
  // The reveal selects the rocket and empties the fill, while the unlock index waits for the next
  // button.
  EXPECT_EQ(gc.selectedRocketIndex, 1);
  EXPECT_EQ(gc.unlockFillAmount, 0.0f);
  EXPECT_EQ(gc.rocketUnlockIndex, 0);  // advances only on the next-level step
  EXPECT_FALSE(gc.rocketList.at(1).unlocked);

  ASSERT_TRUE(Press(b::kUnlockNext));
  EXPECT_EQ(gc.rocketUnlockIndex, 1);
}

// The fill runs for 2.5 s from the moment the screen shows: the third completion's picture is
// judged full only when it ends, and halfway through it is on its way.
TEST_F(UnlockTest, TheFillTakesTwoAndAHalfSecondsBeforeThePictureIsJudged) {
  GameConstants::Instance().unlockFillAmount = 0.667f;
  EnterGame();
  game::GameManager::inst->CompleteGamePlay();
  Frames(1);
  ASSERT_TRUE(Press(b::kClaim));
  ASSERT_TRUE(RunUntil([&] { return Shown(Ui().rocketUnlockPanel); }, 4 * 60));
  const double shown = engine::Time::timeAsDouble();
  Seconds(1.25);
  EXPECT_GT(FillOf("UnlockFill"), 0.667f);
  EXPECT_LT(FillOf("UnlockFill"), 0.99f);
  ASSERT_TRUE(RunUntil([&] { return Visible(b::kUnlockNext); }, 3 * 60));
  EXPECT_NEAR(engine::Time::timeAsDouble() - shown, 2.5, 0.05);
}

TEST_F(UnlockTest, ARewardedUnlockRevealsAtOnce) {
  GameConstants& gc = GameConstants::Instance();
  StartAdsWithRewarded();
  // Half a second leaves the fill still running, so the reward arrives in the middle of it.
  ShowUnlock(0.5);
  ASSERT_TRUE(Press(b::kUnlockRewarded));
  EXPECT_EQ(gc.selectedRocketIndex, 0);  // not before the reward
  WatchRewarded();
  EXPECT_EQ(TextOf("UnlockPercent"), "100%");
  EXPECT_EQ(gc.selectedRocketIndex, 1);
  EXPECT_EQ(gc.unlockFillAmount, 0.0f);
  // This is longer than the 2.7 s that ShowUnlock allows for a whole fill.
  Seconds(3);  // the fill that was running changes nothing more
  EXPECT_EQ(TextOf("UnlockPercent"), "100%");
  EXPECT_EQ(gc.unlockFillAmount, 0.0f);
  EXPECT_TRUE(Visible(b::kUnlockNext));
}

TEST_F(UnlockTest, WithEveryPictureDoneTheScreenIsPassedThrough) {
  GameConstants& gc = GameConstants::Instance();
  gc.showMeta = false;
  gc.currentLevelNo = 4;
  EnterGame();
  // Past the last picture: every rocket after the first has one.
  const int done = game::GameManager::inst->allRockets->childCount() - 1;
  ASSERT_GT(done, 0);
  gc.rocketUnlockIndex = done;
  game::GameManager::inst->CompleteGamePlay();
  Frames(1);
  ASSERT_TRUE(Press(b::kClaim));
  // No button is pressed on the unlock screen, so the index must move on by itself.
  ASSERT_TRUE(RunUntil([&] { return gc.rocketUnlockIndex == done + 1; }, 200));
  Frames(1);
  EXPECT_EQ(gc.currentLevelNo, 5);
  EXPECT_EQ(engine::SceneManager::GetActiveSceneBuildIndex(), game::GameManager::kRestartScene);
}

TEST_F(UnlockTest, UnusableStoredProgressStartsAgain) {
  GameConstants& gc = GameConstants::Instance();
  // NaN compares false with every number, so a plain range check could let it through, and a
  // negative index would fall outside the list. Both start again from 0, and this completion then
  // adds its 0.333.
  gc.unlockFillAmount = std::numeric_limits<float>::quiet_NaN();
  gc.rocketUnlockIndex = -3;
  ShowUnlock();
  EXPECT_EQ(gc.rocketUnlockIndex, 0);
  EXPECT_NEAR(gc.unlockFillAmount, 0.333f, 1e-6);
  EXPECT_EQ(TextOf("UnlockPercent"), "33 %");
}

}  // namespace
}  // namespace economy_test
