// How much the page draws: the drawing buffer's size and the quality tier, chosen from how the
// browser's animation frames arrive. Nothing here calls the browser, so it is built and tested
// everywhere.
//
// The drawing buffer is the canvas's CSS size times a ratio of device pixels per CSS pixel:
// the display's own ratio, capped at kMaxRatio and at kPixelBudget pixels in all (CSS scales the
// picture up to the canvas), then scaled by the tier. A phone of ratio 3 would otherwise shade
// nine times the pixels of ratio 1 for a picture few eyes can tell apart.
//
// Tiers, from the top (0, the full look) down:
//   0  everything, at the capped ratio;
//   1  no outlines;
//   2  no outlines, a shadow map of half the texels, 85% of the ratio;
//   3  no outlines, no shadows, 70% of the ratio;
//   4  no outlines, no shadows, half the ratio (never below kMinRatio).
// A frame is long when it comes more than kLongFrameMs after the one before. A window of
// kWindow frames (or fewer that took kWindowMs, so a slow device steps down in good time) with
// kLongShareToDrop of them or more long is a late window; kLateWindowsToDrop late windows in a row
// step one tier down (a busy machine's stalls come in bursts, a device short of time misses its
// frames in every window); the first window
// after a change is not judged (a new buffer costs its first frames). After kCleanWindowsToRise
// clean windows in a row (no more than kLongFramesClean long frames) it tries one tier up; a rise
// that is followed by a drop within kWindowsToProve windows doubles the clean run the next rise
// waits for (up to kMaxCleanWindows), so a device at the edge of a tier settles instead of
// flickering. Intervals longer than kGapMs (a tab in the background, a debugger) are not frames and
// are left out.
#pragma once

#include <string>

namespace backend {

struct TierLook {
  bool outlines = true;
  int shadowMapSize = 1024;  // 0: no shadows
  float ratioScale = 1.0f;   // of the capped ratio
};

struct DrawingBuffer {
  int width = 1, height = 1;
  double ratio = 1.0;  // device pixels per CSS pixel drawn
};

class QualityTiers {
 public:
  static constexpr int kTiers = 5;
  static constexpr double kMaxRatio = 2.0;
  static constexpr double kPixelBudget = 1.0e6;
  static constexpr double kMinRatio = 0.5;
  static constexpr double kLongFrameMs = 20.0;
  static constexpr double kGapMs = 250.0;
  static constexpr int kWindow = 30;
  static constexpr double kWindowMs = 750.0;
  // A third: a device whose pixels are too many misses frames in a steady beat, where a busy
  // machine's stray stalls are fewer and no plainer picture would cure them.
  static constexpr double kLongShareToDrop = 1.0 / 3.0;
  static constexpr int kLongFramesClean = 1;
  static constexpr int kLateWindowsToDrop = 2;  // a window with no more than this is clean
  static constexpr int kCleanWindowsToRise = 8;
  static constexpr int kMaxCleanWindows = 1024;  // about eight minutes
  static constexpr int kWindowsToProve = 4;

  static TierLook LookOf(int tier);
  // The buffer for a canvas of `cssWidth` x `cssHeight` CSS pixels on a display of
  // `deviceRatio` at `tier`. Unusable sizes or ratios (zero, negative, not a number) count as
  // one CSS pixel and a ratio of 1.
  static DrawingBuffer BufferFor(double cssWidth, double cssHeight, double deviceRatio, int tier);

  // One animation frame, `intervalMs` after the one before. True when the tier changed.
  bool AddFrame(double intervalMs);
  int tier() const { return tier_; }
  // A scene came in: its first frames are building, not drawing, so the window being filled and
  // the next one are not judged.
  void SceneChanged();
  // Starts at `tier` (clamped), as after a change; the page starts at the top.
  void Reset(int tier = 0);
  // "tier 2 (no outlines, half shadow map, 85% ratio)" and the like.
  static std::string Describe(int tier);

 private:
  void Change(int to);

  int tier_ = 0;
  int frames_ = 0, longFrames_ = 0;  // in the window being filled
  double windowMs_ = 0;
  bool judging_ = false;  // false for the first window after a change
  int cleanWindows_ = 0;
  int lateWindows_ = 0;
  int cleanWanted_ = kCleanWindowsToRise;
  int windowsSinceRise_ = -1;  // -1: the last change was not a rise
};

}  // namespace backend
