#include "backend/web/quality_tiers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace backend {
namespace {

using Q = QualityTiers;

TEST(QualityTiers, TheBufferIsCappedAndScaledByTheTier) {
  struct Case {
    double cssW, cssH, ratio;
    int tier;
    int width, height;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {390, 844, 1, 0, 390, 844},    // a plain phone: as today
      {390, 844, 2, 0, 680, 1471},   // capped by the pixel budget, not at 780x1688
      {390, 844, 3, 0, 680, 1471},   // the same budget at ratio 3
      {200, 300, 3, 0, 400, 600},    // small canvas: the ratio cap of 2
      {390, 844, 1, 1, 390, 844},    // tier 1 only leaves the outlines out
      {390, 844, 1, 2, 332, 717},    // 85%
      {390, 844, 3, 4, 340, 736},    // half the capped ratio
      {390, 844, 1, 4, 195, 422},    // half, and no lower than 0.5
      {0, -5, nan, 0, 1, 1},         // unusable sizes: one pixel
      {390, 844, nan, 0, 390, 844},  // unusable ratio: 1
      {390, 844, 1, 99, 195, 422},   // a tier past the last is the last
  };
  for (const Case& c : cases) {
    const DrawingBuffer b = Q::BufferFor(c.cssW, c.cssH, c.ratio, c.tier);
    EXPECT_EQ(b.width, c.width) << c.cssW << "x" << c.cssH << " at " << c.ratio << ", tier "
                                << c.tier;
    EXPECT_EQ(b.height, c.height) << c.cssW << "x" << c.cssH << " at " << c.ratio << ", tier "
                                  << c.tier;
    EXPECT_LE(static_cast<double>(b.width) * b.height, Q::kPixelBudget + 2 * (b.width + b.height));
  }
}

TEST(QualityTiers, EachTierIsPlainerThanTheOneAbove) {
  EXPECT_TRUE(Q::LookOf(0).outlines);
  EXPECT_EQ(Q::LookOf(0).shadowMapSize, 1024);
  EXPECT_EQ(Q::LookOf(0).ratioScale, 1.0f);
  for (int t = 1; t < Q::kTiers; ++t) {
    const TierLook up = Q::LookOf(t - 1), down = Q::LookOf(t);
    EXPECT_LE(down.ratioScale, up.ratioScale) << t;
    EXPECT_LE(down.shadowMapSize, up.shadowMapSize) << t;
    EXPECT_LE(down.outlines, up.outlines) << t;
    EXPECT_NE(Q::Describe(t), Q::Describe(t - 1));
  }
}

// Feeds `windows` windows of frames, `longFrames` of each window long (21 ms, so that a window
// of them still takes less than kWindowMs), the rest on time.
void Feed(Q& q, int windows, int longFrames, int* changes = nullptr) {
  for (int w = 0; w < windows; ++w)
    for (int f = 0; f < Q::kWindow; ++f)
      if (q.AddFrame(f < longFrames ? 21.0 : 16.7) && changes) ++*changes;
}

TEST(QualityTiers, TwoLateWindowsInARowStepDownOneTierAndTheFirstWindowAfterIsNotJudged) {
  Q q;
  Feed(q, 100, 0);
  EXPECT_EQ(q.tier(), 0) << "frames on time keep the full look";
  for (int burst = 0; burst < 10; ++burst) {
    Feed(q, 1, Q::kWindow);
    Feed(q, 1, 0);
  }
  EXPECT_EQ(q.tier(), 0) << "a late window now and then is a busy machine's burst";
  Feed(q, 2, Q::kWindow);
  EXPECT_EQ(q.tier(), 1);
  Feed(q, 2, Q::kWindow);
  EXPECT_EQ(q.tier(), 1) << "the first window at a new tier is not judged";
  Feed(q, 1, Q::kWindow);
  EXPECT_EQ(q.tier(), 2);
  Feed(q, 40, Q::kWindow);
  EXPECT_EQ(q.tier(), Q::kTiers - 1) << "and no further than the last";
}

TEST(QualityTiers, ASlowDeviceStepsDownWithinSecondsNotWindowsOfFrames) {
  Q q;
  double ms = 0;
  while (q.tier() < Q::kTiers - 1 && ms < 60000) {
    q.AddFrame(100.0);  // ten frames a second
    ms += 100.0;
  }
  EXPECT_EQ(q.tier(), Q::kTiers - 1);
  EXPECT_LE(ms, (1 + Q::kLateWindowsToDrop) * Q::kTiers * Q::kWindowMs + 1000);
}

TEST(QualityTiers, HitchesGapsAndNonsenseDoNotStepDown) {
  Q q;
  Feed(q, 50, Q::kWindow / 3 - 1);  // a scene load's few long frames now and then
  EXPECT_EQ(q.tier(), 0);
  Feed(q, 2, Q::kWindow);
  ASSERT_EQ(q.tier(), 1);
  Feed(q, 2 * Q::kCleanWindowsToRise, Q::kLongFramesClean + 1);
  EXPECT_EQ(q.tier(), 1) << "windows with stray long frames are not a clean run";
  Feed(q, Q::kCleanWindowsToRise, Q::kLongFramesClean);
  EXPECT_EQ(q.tier(), 0);
  // A scene coming in: the window it falls in and the next are not judged.
  for (int i = 0; i < Q::kWindow - 5; ++i) q.AddFrame(16.7);
  q.SceneChanged();
  Feed(q, 2, Q::kWindow);
  EXPECT_EQ(q.tier(), 0) << "a scene's first frames";
  Feed(q, 1, Q::kWindow);
  EXPECT_EQ(q.tier(), 1) << "but late frames after it count";
  q.Reset();
  for (double bad : {std::nan(""), -5.0, 1e9, Q::kGapMs + 1}) {
    for (int i = 0; i < 10 * Q::kWindow; ++i) q.AddFrame(bad);
    EXPECT_EQ(q.tier(), 0) << bad;
  }
}

TEST(QualityTiers, ACleanRunStepsBackUpAndAFailedRiseWaitsTwiceAsLongNextTime) {
  Q q;
  Feed(q, 6, Q::kWindow);  // the first window, and the first after each change, go unjudged
  ASSERT_EQ(q.tier(), 2);
  // Up after the clean run (plus the unjudged window).
  Feed(q, Q::kCleanWindowsToRise, 0);
  EXPECT_EQ(q.tier(), 2);
  Feed(q, 1, 0);
  EXPECT_EQ(q.tier(), 1);
  // That rise fails at once: down again, and the next rise needs twice the clean run.
  Feed(q, 3, Q::kWindow);
  ASSERT_EQ(q.tier(), 2);
  Feed(q, 1 + Q::kCleanWindowsToRise, 0);
  EXPECT_EQ(q.tier(), 2) << "a failed rise doubles the wait";
  Feed(q, Q::kCleanWindowsToRise, 0);
  EXPECT_EQ(q.tier(), 1);
}

TEST(QualityTiers, ADeviceAtTheEdgeOfATierSettlesInsteadOfFlickering) {
  // A device that holds tier 1 but not tier 0: every rise to 0 fails at once.
  Q q;
  int early = 0, late = 0;
  constexpr int kHalfHour = 3600;  // windows of 30 frames at 60 frames a second
  for (int w = 0; w < kHalfHour; ++w) {
    const int longFrames = q.tier() == 0 ? Q::kWindow : 0;
    Feed(q, 1, longFrames, w < kHalfHour / 2 ? &early : &late);
  }
  EXPECT_LE(early, 20);
  EXPECT_LE(late, 4) << "once settled, a try at the top tier now and then at most";
  EXPECT_EQ(q.tier() <= 1, true);
  Q held;
  held.Reset(3);
  EXPECT_EQ(held.tier(), 3);
  held.Reset(42);
  EXPECT_EQ(held.tier(), Q::kTiers - 1);
}

}  // namespace
}  // namespace backend
