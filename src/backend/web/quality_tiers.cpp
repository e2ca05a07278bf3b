/*
 * Turns a stream of frame intervals into a quality tier, and a tier into a look and a buffer size.
 * AddFrame gathers intervals into a window, scores it when full, and steps the tier by one through
 * Change when the scores or the clean run call for it. The static functions hold no state, so
 * after AddFrame returns true the caller has to ask them again for the new tier.
 */
#include "backend/web/quality_tiers.h"

#include <algorithm>
#include <cmath>

namespace backend {

TierLook QualityTiers::LookOf(int tier) {
  TierLook look;
  switch (std::clamp(tier, 0, kTiers - 1)) {
    case 0:
      break;
    case 1:
      look.outlines = false;
      look.shadowMapSize = 512;
      break;
    case 2:
      look.outlines = false;
      look.shadowMapSize = 0;
      break;
    case 3:
      look.outlines = false;
      look.shadowMapSize = 0;
      look.ratioScale = 0.7f;
      break;
    default:
      look.outlines = false;
      look.shadowMapSize = 0;
      look.ratioScale = 0.5f;
      break;
  }
  return look;
}

DrawingBuffer QualityTiers::BufferFor(double cssWidth, double cssHeight, double deviceRatio,
                                      int tier) {
  auto usable = [](double v) { return std::isfinite(v) && v > 0; };
  const double w = usable(cssWidth) ? cssWidth : 1.0;
  const double h = usable(cssHeight) ? cssHeight : 1.0;
  double ratio = usable(deviceRatio) ? deviceRatio : 1.0;
  ratio = std::min(ratio, kMaxRatio);
  // Width and height both grow with the ratio, hence the root: a 2000 x 2000 canvas gets sqrt(1e6
  // / 4e6) = 0.5.
  ratio = std::min(ratio, std::sqrt(kPixelBudget / (w * h)));
  ratio *= static_cast<double>(LookOf(tier).ratioScale);
  // A tier never goes below kMinRatio, but a display below it (or a huge canvas under the
  // budget) is drawn as it asks.
  if (tier > 0)
    ratio = std::max(ratio, std::min(kMinRatio, usable(deviceRatio) ? deviceRatio : 1.0));
  DrawingBuffer b;
  b.ratio = ratio;
  b.width = std::max(1, static_cast<int>(w * ratio + 0.5));
  b.height = std::max(1, static_cast<int>(h * ratio + 0.5));
  return b;
}

void QualityTiers::Reset(int tier) {
  Change(std::clamp(tier, 0, kTiers - 1));
  frames_ = longFrames_ = 0;
  windowMs_ = 0;
  cleanWanted_ = kCleanWindowsToRise;
  windowsSinceRise_ = -1;
}

// Only the window being filled is dropped; points and the clean run carry over into the new scene.
void QualityTiers::SceneChanged() {
  frames_ = longFrames_ = 0;
  windowMs_ = 0;
  judging_ = false;
}

// Leaves cleanWanted_ and windowsSinceRise_ alone, since the memory of a failed rise must outlive
// the tier change; callers set those themselves.
void QualityTiers::Change(int to) {
  tier_ = to;
  judging_ = false;
  std::fill(std::begin(points_), std::end(points_), 0);
  cleanWindows_ = 0;
  lateInARow_ = 0;
}

int QualityTiers::LatePoints() const {
  int sum = 0;
  for (int p : points_) sum += p;
  return sum;
}

bool QualityTiers::AddFrame(double intervalMs) {
  if (!std::isfinite(intervalMs) || intervalMs < 0 || intervalMs > kGapMs) return false;
  ++frames_;
  windowMs_ += intervalMs;
  if (intervalMs > kLongFrameMs) ++longFrames_;
  if (frames_ < kWindow && windowMs_ < kWindowMs) return false;
  const double share = static_cast<double>(longFrames_) / frames_;
  const int longFrames = longFrames_;
  frames_ = longFrames_ = 0;
  windowMs_ = 0;
  if (!judging_) {
    judging_ = true;
    return false;
  }
  // In a window of 30 frames, 4 long ones (0.133) score one point, 3 (0.1) none, and 23 (0.767)
  // two.
  const int points = share >= kVeryLateShare ? 2 : share >= kLateShare ? 1 : 0;
  std::copy_backward(points_, points_ + kSpan - 1, points_ + kSpan);
  points_[0] = points;
  lateInARow_ = points > 0 ? lateInARow_ + 1 : 0;
  // Read before the count goes up, so the windows numbered 0 to 7 after a rise are the probation;
  // the unjudged first one has already returned above.
  const bool onProbation = windowsSinceRise_ >= 0 && windowsSinceRise_ < kWindowsToProve;
  if (windowsSinceRise_ >= 0) ++windowsSinceRise_;
  if (tier_ < kTiers - 1 && (LatePoints() >= kLateWindowsToDrop ||
                             (onProbation && lateInARow_ >= kLateWindowsOnProbation))) {
    // A rise that could not hold: the next one waits twice as long.
    if (onProbation) cleanWanted_ = std::min(kMaxCleanWindows, cleanWanted_ * 2);
    windowsSinceRise_ = -1;
    Change(tier_ + 1);
    return true;
  }
  // Stricter than not being late: 2 long frames in 30 score no points but still restart the clean
  // run.
  cleanWindows_ = longFrames <= kLongFramesClean ? cleanWindows_ + 1 : 0;
  if (tier_ > 0 && cleanWindows_ >= cleanWanted_) {
    windowsSinceRise_ = 0;
    Change(tier_ - 1);
    return true;
  }
  return false;
}

std::string QualityTiers::Describe(int tier) {
  const TierLook look = LookOf(tier);
  std::string s = "tier " + std::to_string(std::clamp(tier, 0, kTiers - 1)) + " (";
  s += look.outlines ? "outlines" : "no outlines";
  s += look.shadowMapSize == 0 ? ", no shadows"
                               : ", shadow map " + std::to_string(look.shadowMapSize);
  // Rounded, because 0.7f lies just under 0.7 and cutting off the fraction could print 69.
  s += ", " + std::to_string(static_cast<int>(look.ratioScale * 100.0f + 0.5f)) + "% ratio)";
  return s;
}

}  // namespace backend
