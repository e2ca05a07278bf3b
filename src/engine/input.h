// Input state as components see it for the current frame, and the writer side that backends,
// bots and tests use. Writers may call at any time between frames; the engine turns what was
// written into this frame's state at the start of the frame (touch phases, key and button
// down/up edges), so a press and release between two frames is still seen as a press first.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/mathf.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vector2 position{0, 0};       // screen pixels, origin bottom-left
  Vector2 deltaPosition{0, 0};  // since last frame
  TouchPhase phase = TouchPhase::Began;
};

enum class KeyCode : int {
  None = 0,
  Backspace = 8,
  Tab = 9,
  Return = 13,
  Escape = 27,
  Space = 32,
  Alpha0 = 48,
  Alpha1,
  Alpha2,
  Alpha3,
  Alpha4,
  Alpha5,
  Alpha6,
  Alpha7,
  Alpha8,
  Alpha9,
  A = 97,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  UpArrow = 273,
  DownArrow,
  RightArrow,
  LeftArrow,
  F1 = 282,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  LeftShift = 304,
  Count = 512
};

class Input {
 public:
  static int touchCount();
  static Touch GetTouch(int index);  // a default Touch (and a log line) when out of range
  static const std::vector<Touch>& touches();

  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static Vector2 mousePosition();
  static bool mousePresent();

  static bool GetKey(KeyCode key);
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyUp(KeyCode key);

  // "Horizontal" (A/D, left/right arrows) and "Vertical" (W/S, up/down) in {-1, 0, 1}, plus any
  // value a writer set for the axis directly. Unknown names read 0 and log once.
  static float GetAxisRaw(std::string_view axis);
  // The same, eased toward the raw value (sensitivity and gravity 3 per second).
  static float GetAxis(std::string_view axis);
};

// Writer side. One per launch, reached through InputWriter::Get().
class InputWriter {
 public:
  static void TouchDown(int fingerId, Vector2 position);
  static void TouchMove(int fingerId, Vector2 position);
  static void TouchUp(int fingerId);
  static void TouchCancel(int fingerId);
  static void MouseMove(Vector2 position);
  static void MouseButton(int button, bool down);
  static void Key(KeyCode key, bool down);
  // Overrides an axis (joystick hardware, bots); pass NaN to clear the override.
  static void SetAxis(std::string_view axis, float value);
  static void ReleaseAll();
};

}  // namespace engine
