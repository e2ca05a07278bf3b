// Frame times as the backends report them at the end of a run (--fps-report on the desktop, the
// page's frame report in the browser).
#pragma once

#include <string>
#include <vector>

namespace backend {

// The value at fraction `p` (0..1) of the sorted values, nearest rank; 0 when there are none.
double Percentile(std::vector<double> values, double p);

// "frame work ms: mean X, median Y, p99 Z, max W; draw calls mean A, max B"; empty without frames.
std::string FrameWorkReport(const std::vector<double>& workMs, const std::vector<int>& drawCalls);

// The largest frames while scenes load: each entry into a scene (the frame that builds it and
// the next kFrames, which draw it first) keeps its largest frame work.
class SceneLoadReport {
 public:
  static constexpr int kFrames = 10;
  // One frame: the scene active after it and its work in milliseconds.
  void Add(int scene, double workMs);
  // "scene load frame work ms (largest of 11 frames from each entry): 0 12.40, 1 4.10, 2 30.25"
  // in the order the scenes were entered; empty before any frame.
  std::string Line() const;

 private:
  struct Entry {
    int scene;
    double largestMs;
  };
  std::vector<Entry> entries_;
  int framesLeft_ = 0;
};

}  // namespace backend
