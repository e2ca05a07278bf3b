/*
 * Pins the text and figures of the frame timing reports by feeding short hand-made lists and
 * comparing the result exactly. Empty input gives an empty line in both reports.
 */
#include "backend/common/frame_report.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameReport, SaysMeanMedianTailAndDrawCalls) {
  // Sorted, the times are 1, 2, 3, 4, 5, 30: the sum of 45 over 6 gives 7.50, and the median is
  // the upper middle value, 4.
  std::vector<double> work = {2, 4, 3, 5, 1, 30};
  std::vector<int> calls = {20, 22, 24, 20, 20, 26};
  EXPECT_EQ(backend::FrameWorkReport(work, calls),
            "frame work ms: mean 7.50, median 4.00, p99 30.00, max 30.00; draw calls mean 22.0, "
            "max 26");
  EXPECT_EQ(backend::FrameWorkReport({}, {}), "");
}

TEST(FrameReport, PercentilesByNearestRank) {
  struct Case {
    std::vector<double> values;
    double p, want;
  };
  const Case cases[] = {{{}, 0.5, 0},           {{7}, 0.99, 7},         {{1, 2, 3, 4}, 0.5, 3},
                        {{4, 3, 2, 1}, 0.0, 1}, {{4, 3, 2, 1}, 1.0, 4}, {{1, 2, 3}, 0.5, 2}};
  for (const Case& c : cases) EXPECT_EQ(backend::Percentile(c.values, c.p), c.want);
}

TEST(FrameReport, SceneLoadsKeepTheLargestFrameOfEachEntryOnly) {
  backend::SceneLoadReport report;
  EXPECT_EQ(report.Line(), "");
  report.Add(0, 5);
  report.Add(0, 9);  // still loading the launch scene
  report.Add(1, 3);
  report.Add(1, 7);
  // A change of scene number starts an entry; these kFrames + 1 reports use up its window, so the
  // later 95 cannot replace 80.
  for (int i = 0; i <= backend::SceneLoadReport::kFrames; ++i) report.Add(2, i == 0 ? 80 : 10);
  report.Add(2, 95);  // long after the game scene came in: not a load
  report.Add(3, 4);
  report.Add(2, 30);  // the game scene again, a new entry
  EXPECT_EQ(report.Line(),
            "scene load frame work ms (largest of 11 frames from each entry): 0 9.00, 1 7.00, "
            "2 80.00, 3 4.00, 2 30.00");
}

}  // namespace
