/*
 * Condenses frame timings into one-line texts. FrameWorkReport takes all samples at once and calls
 * Percentile for its median and p99, while SceneLoadReport is fed frame by frame through Add and
 * keeps one maximum per scene entry for Line to print.
 */
#include "backend/common/frame_report.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>

namespace backend {

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  // Adding 0.5 rounds to the nearest rank: four values at p = 0.5 give 1.5 + 0.5 = 2, the third
  // smallest. p must stay within 0..1 to keep k a valid index.
  auto k = static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  // Reorders `values`, which is why the parameter is a copy.
  std::nth_element(values.begin(), values.begin() + static_cast<ptrdiff_t>(k), values.end());
  return values[k];
}

std::string FrameWorkReport(const std::vector<double>& workMs, const std::vector<int>& drawCalls) {
  if (workMs.empty()) return {};
  double sum = 0, max = 0;
  for (double w : workMs) {
    sum += w;
    max = std::max(max, w);
  }
  double calls = 0;
  int maxCalls = 0;
  for (int c : drawCalls) {
    calls += c;
    maxCalls = std::max(maxCalls, c);
  }
  const double frames = static_cast<double>(workMs.size());
  // At least 1, so an empty drawCalls gives a mean of 0.0 instead of 0 / 0.
  const double callFrames = std::max<double>(1, static_cast<double>(drawCalls.size()));
  char line[200];
  std::snprintf(line, sizeof line,
                "frame work ms: mean %.2f, median %.2f, p99 %.2f, max %.2f; draw calls mean %.1f, "
                "max %d",
                sum / frames, Percentile(workMs, 0.5), Percentile(workMs, 0.99), max,
                calls / callFrames, maxCalls);
  return line;
}

void SceneLoadReport::Add(int scene, double workMs) {
  // Only a change of scene number opens an entry: scenes 0, 1, 0 give three entries, while
  // reloading the current scene adds none.
  if (entries_.empty() || entries_.back().scene != scene) {
    entries_.push_back({scene, workMs});
    framesLeft_ = kFrames;
    return;
  }
  if (framesLeft_ <= 0) return;
  --framesLeft_;
  entries_.back().largestMs = std::max(entries_.back().largestMs, workMs);
}

std::string SceneLoadReport::Line() const {
  if (entries_.empty()) return {};
  std::string line = "scene load frame work ms (largest of " + std::to_string(kFrames + 1) +
                     " frames from each entry):";
  char item[48];
  for (size_t i = 0; i < entries_.size(); ++i) {
    std::snprintf(item, sizeof item, "%s %d %.2f", i ? "," : "", entries_[i].scene,
                  entries_[i].largestMs);
    line += item;
  }
  return line;
}

}  // namespace backend
