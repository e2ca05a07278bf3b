// How much the page draws: the drawing buffer's size and the quality tier, chosen from how the
// browser's animation frames arrive. Nothing here calls the browser, so it is built and tested
// everywhere.
//
// The drawing buffer is the canvas's CSS size times a ratio of device pixels per CSS pixel:
// the display's own ratio, capped at kMaxRatio and at kPixelBudget pixels in all (CSS scales the
// picture up to the canvas), then scaled by the tier. A phone of ratio 3 would otherwise shade
// nine times the pixels of ratio 1 for a picture few eyes can tell apart.
//
// Tiers, from the top (0, the full look) down, each a step a software-drawn browser feels: there
// the shadows cost about as much as the rest of the scene, whatever the map's size or the
// buffer's (drawing the casters again, and the lookups), the outlines about a sixth of the frame,
// and the pixels count once those are gone.
//   0  everything, at the capped ratio;
//   1  no outlines, a shadow map of half the texels;
//   2  no outlines, no shadows;
//   3  no outlines, no shadows, 70% of the ratio;
//   4  no outlines, no shadows, half the ratio (never below kMinRatio).
//
// A frame is long when it comes more than kLongFrameMs after the one before: it missed the
// display's beat. Frames are judged in windows of kWindow frames (or fewer that took kWindowMs,
// so a slow device is judged in good time). A window is late when an eighth of its frames or more
// are long (its 7/8th-percentile frame is long: a picture that stutters that often is one a
// plainer tier should cure), very late when three quarters are. A busy machine's stalls are stray
// frames and short bursts; a device short of time misses a steady share of its frames in window
// after window. So one tier down takes a sustained shortfall:
// kLateWindowsToDrop points in the last kSpan judged windows, a late window scoring one and a very
// late one two (about three seconds of late windows, half that when the frames come at half the
// rate or worse). The first window after a change is not judged (a new buffer costs its first
// frames).
//
// After kCleanWindowsToRise clean windows in a row (no more than kLongFramesClean long frames) it
// tries one tier up. The rise is on probation for kWindowsToProve windows: two late windows in a
// row then take it back down at once, and the next rise waits for twice the clean run (up to
// kMaxCleanWindows), so a device at the edge of a tier settles on the one it can hold instead of
// flickering. Intervals longer than kGapMs (a tab in the background, a debugger) are not frames
// and are left out.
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
  static constexpr double kWindowMs = 500.0;
  static constexpr double kLateShare = 0.125;
  static constexpr double kVeryLateShare = 0.75;
  static constexpr int kSpan = 6;
  static constexpr int kLateWindowsToDrop = 5;  // points in the last kSpan windows
  static constexpr int kLateWindowsOnProbation = 2;
  static constexpr int kLongFramesClean = 1;  // a window with no more than this is clean
  static constexpr int kCleanWindowsToRise = 8;
  static constexpr int kMaxCleanWindows = 1024;  // about eight minutes
  static constexpr int kWindowsToProve = 8;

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
  // "tier 1 (no outlines, shadow map 512, 100% ratio)" and the like.
  static std::string Describe(int tier);

 private:
  void Change(int to);
  // The points of the last kSpan judged windows at this tier.
  int LatePoints() const;

  int tier_ = 0;
  int frames_ = 0, longFrames_ = 0;  // in the window being filled
  double windowMs_ = 0;
  bool judging_ = false;  // false for the first window after a change
  // Points of the judged windows at this tier, newest first (0 on time, 1 late, 2 very late).
  int points_[kSpan] = {};
  int cleanWindows_ = 0;
  int lateInARow_ = 0;
  int cleanWanted_ = kCleanWindowsToRise;
  int windowsSinceRise_ = -1;  // -1: the last change was not a rise
};

}  // namespace backend
