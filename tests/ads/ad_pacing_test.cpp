/*
 * Checks the two interstitial pacing rules on plain numbers: an inclusive start level, and
 * divisibility by an interval.
 */
#include "ads/ad_pacing.h"

#include <gtest/gtest.h>

namespace {

using namespace game::AdPacing;

TEST(AdPacingTest, LevelCompleteAsksFromStartInterFromOn) {
  EXPECT_FALSE(LevelCompleteWantsInterstitial(1, 2));
  EXPECT_TRUE(LevelCompleteWantsInterstitial(2, 2));
  EXPECT_TRUE(LevelCompleteWantsInterstitial(9, 2));
}

TEST(AdPacingTest, IdleExitAsksOnMultiplesOfAdPerMetaAndNeverBelowOne) {
  struct Case {
    int level, adPerMeta;
    bool wanted;
  };
  // Level 4 is a multiple of 2 and 3 is not; interval 0 needs its own answer because level % 0 is
  // undefined.
  for (Case c : {Case{3, 2, false}, Case{4, 2, true}, Case{5, 1, true}, Case{4, 0, false},
                 Case{4, -2, false}})
    EXPECT_EQ(IdleExitWantsInterstitial(c.level, c.adPerMeta), c.wanted)
        << c.level << " / " << c.adPerMeta;
}

}  // namespace
