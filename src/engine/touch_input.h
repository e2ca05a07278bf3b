// Touch input: finger-drag components for scene objects.
//
// FingerDrag moves its object's x by the horizontal drag of one finger (or of the mouse with
// its left button held, when no finger is down): unitsPerPixel world units per screen pixel.
// Callers may rely on:
//  - the object follows the pointer: the total movement is the total horizontal pointer travel
//    times unitsPerPixel, however many frames it is spread over (no time or frame-rate term);
//    for the mouse, travel between the last held frame and the release is not counted, since
//    where the button came up is not known;
//  - one pointer at a time: the first finger down is followed until it lifts; other fingers
//    are ignored, and the mouse counts only while no finger is down;
//  - a press that starts over UI (see TouchInput::SetPointerOverUiTest, or the component's own
//    test) moves nothing until it is released;
//  - only x changes, and only while a pointer drags or the stick is held (then clamped when
//    clampX is set); the component never allocates per frame;
//  - the stick (the `stickAxis` input axis: a game controller's left stick, or the keys behind
//    the axis) moves x while no pointer drags, as a drag of `stickScreensPerSecond` screen
//    widths a second would at full deflection, in real time (a slowed or paused game does not
//    change how far a held stick goes).
#pragma once

#include <functional>

#include "engine/game_object.h"
#include "engine/mathf.h"

namespace engine {

// True when a screen point (pixels, origin bottom-left) is over UI that takes the pointer.
using PointerOverUiTest = std::function<bool(Vector2 screenPosition)>;

class TouchInput {
 public:
  // The launch's test, used by every FingerDrag that has none of its own. The UI system
  // installs it; without one, no point counts as over UI.
  static void SetPointerOverUiTest(PointerOverUiTest test);
  static bool IsPointerOverUi(Vector2 screenPosition);
};

class FingerDrag : public Component {
 public:
  enum class Space { Local, World };

  // World units per screen pixel of horizontal drag; negative turns the direction around.
  float unitsPerPixel = 0.01f;
  // Which x moves: the local one (relative to the parent) or the world one.
  Space space = Space::Local;
  // When above 0, pixels are counted as on a screen this many pixels wide, so a drag across
  // the screen moves the object as far on every device. 0 counts real pixels.
  float referenceWidth = 0;
  bool useMouse = true;
  // The stick: the axis read (empty: none) and how fast full deflection drags.
  const char* stickAxis = "Horizontal";
  float stickScreensPerSecond = 0.75f;
  // When set, the moved x stays within [minX, maxX] (in the chosen space).
  bool clampX = false;
  float minX = 0;
  float maxX = 0;
  // Overrides the launch's over-UI test for this component when set.
  PointerOverUiTest startsOverUi;

  bool dragging() const { return source_ != Source::None && !blocked_; }
  // Horizontal pointer travel this frame, in screen pixels, as applied.
  float lastDeltaPixels() const { return lastDelta_; }

  void Update() override;
  void OnDisable() override;

 private:
  enum class Source { None, Touch, Mouse };
  bool OverUi(Vector2 point) const;
  float TrackTouch();
  float TrackMouse();
  float TrackStick() const;

  Source source_ = Source::None;
  int fingerId_ = 0;
  Vector2 lastMouse_{0, 0};
  bool blocked_ = false;  // the press being followed began over UI
  float lastDelta_ = 0;
};

}  // namespace engine
