// Internal: the launch's input state, written between frames and resolved at frame start.
#pragma once

#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/input.h"

namespace engine::detail {

class InputState {
 public:
  void BeginFrame(float unscaledDt);
  void EndFrame();

  // Writer side.
  enum class EventType { Down, Move, Up, Cancel };
  void TouchEvent(EventType type, int finger, Vector2 pos);
  // Unlike the event vectors, this slot holds one value: after moves to (1, 1) and (5, 5) between
  // frames, only (5, 5) is left.
  void MouseMove(Vector2 pos) { pendingMouse_ = pos; }
  void MouseButton(int button, bool down);
  void Key(KeyCode key, bool down);
  void SetAxis(const std::string& axis, float value);
  void ReleaseAll();

  // Reader side.
  std::vector<Touch> touches;
  std::array<bool, 3> mouseHeld{}, mouseDown{}, mouseUp{};
  Vector2 mousePosition{0, 0};
  bool mousePresent = false;
  // Indexed by the KeyCode's integer value, so Space is slot 32 and valid indices run from 0 to
  // 511; Count itself is out of bounds.
  std::array<bool, static_cast<int>(KeyCode::Count)> keyHeld{}, keyDown{}, keyUp{};
  float AxisRaw(std::string_view axis);
  float Axis(std::string_view axis);

 private:
  struct TouchEvt {
    EventType type;
    int finger;
    Vector2 pos;
  };
  struct ButtonEvt {
    int index;
    bool down;
  };
  std::vector<TouchEvt> pendingTouches_, laterTouches_;
  std::vector<ButtonEvt> pendingMouse_buttons_;
  std::vector<ButtonEvt> pendingKeys_;
  bool mouseEdges_ = false, keyEdges_ = false;  // a down or up flag may be set
  Vector2 pendingMouse_{NAN, NAN};
  std::unordered_map<std::string, float> axisOverride_;
  // The axes that ease towards their raw value, and where they are (from the first frame on).
  static constexpr std::array<std::string_view, 2> kEasedAxes{"Horizontal", "Vertical"};
  std::array<float, 2> smoothed_{};
  bool eased_ = false;
  std::vector<std::string> warned_;
};

}  // namespace engine::detail
