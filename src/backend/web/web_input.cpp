/*
 * Browser events arrive at the callbacks that Attach registers and leave as InputWriter calls,
 * with positions turned from CSS pixels into the engine's screen by ToScreen. The callbacks are
 * free functions that get the WebInput as their user pointer and share its touch slots,
 * held-button flag and last touch time. SetSizes has to follow a change of canvas size, or
 * positions land in the wrong place. ReleaseAll empties the slots and the flag together with the
 * engine's input, so touch and mouse releases that come late change nothing.
 */
#include "backend/web/web_input.h"

#include <emscripten/html5.h>

#include <algorithm>
#include <cstring>

namespace backend {

using engine::InputWriter;
using engine::KeyCode;

namespace {

constexpr double kEmulatedMouseMs = 1000;

// Runs inside the browser's own event callback, so the handler may do what browsers allow only
// during a user gesture, such as starting sound. Without a handler nothing happens.
void Gesture(WebInput& in) {
  if (in.onGesture) in.onGesture(in.gestureContext);
}

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* user) {
  auto& in = *static_cast<WebInput*>(user);
  in.lastTouchMs = emscripten_get_now();
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    // The event also lists fingers that are down but did nothing new; handling those would repeat
    // their presses and releases.
    if (!t.isChanged) continue;
    engine::Vector2 p = in.ToScreen(static_cast<double>(t.targetX), static_cast<double>(t.targetY));
    switch (type) {
      case EMSCRIPTEN_EVENT_TOUCHSTART: {
        int id = in.Slot(t.identifier, true);
        InputWriter::TouchDown(id, p);
        break;
      }
      case EMSCRIPTEN_EVENT_TOUCHMOVE: {
        // -1 means the finger has no slot, for example because ReleaseAll emptied them while it
        // was down. It is ignored until it touches down anew.
        int id = in.Slot(t.identifier, false);
        if (id >= 0) InputWriter::TouchMove(id, p);
        break;
      }
      case EMSCRIPTEN_EVENT_TOUCHEND: {
        int id = in.Slot(t.identifier, false);
        if (id < 0) break;
        // The last position goes in before the release, so the finger lifts where it ended. The
        // slot is freed last: until then the id belongs to this finger.
        InputWriter::TouchMove(id, p);
        InputWriter::TouchUp(id);
        in.FreeSlot(id);
        break;
      }
      default: {  // cancelled: the system took the finger (a gesture of its own, a dialog)
        int id = in.Slot(t.identifier, false);
        if (id < 0) break;
        InputWriter::TouchCancel(id);
        in.FreeSlot(id);
        break;
      }
    }
  }
  if (type == EMSCRIPTEN_EVENT_TOUCHEND) Gesture(in);
  return EM_TRUE;  // ours: no scrolling, zooming, selection or emulated mouse
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* user) {
  auto& in = *static_cast<WebInput*>(user);
  // Each touch event renews lastTouchMs, so the wait counts from the latest one: after a touch at
  // 5000 ms a mouse event at 5900 is dropped and one at 6000 passes.
  if (emscripten_get_now() - in.lastTouchMs < kEmulatedMouseMs) return EM_TRUE;
  engine::Vector2 p = in.ToScreen(static_cast<double>(e->targetX), static_cast<double>(e->targetY));
  if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
    InputWriter::MouseMove(p);
    return EM_FALSE;
  }
  if (e->button != 0) return EM_FALSE;
  const bool down = type == EMSCRIPTEN_EVENT_MOUSEDOWN;
  // mouseHeld pairs presses with releases: a button pressed outside the canvas and let go over it
  // arrives with both values false and is dropped.
  if (down == in.mouseHeld) return EM_FALSE;  // a release outside we already saw, or a repeat
  in.mouseHeld = down;
  InputWriter::MouseMove(p);
  InputWriter::MouseButton(0, down);
  if (!down) Gesture(in);
  return EM_TRUE;
}

// A release outside the canvas still ends the press (position: where the pointer last was).
EM_BOOL OnWindowMouseUp(int, const EmscriptenMouseEvent* e, void* user) {
  auto& in = *static_cast<WebInput*>(user);
  // For a release over the canvas, OnMouse has run first and cleared mouseHeld, so the engine
  // hears of it once.
  if (e->button == 0 && in.mouseHeld) {
    in.mouseHeld = false;
    InputWriter::MouseButton(0, false);
  }
  return EM_FALSE;
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void* user) {
  auto& in = *static_cast<WebInput*>(user);
  KeyCode key = MapKeyCode(e->code);
  if (key == KeyCode::None) return EM_FALSE;
  const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
  // A held key makes the browser send keydown again and again; the engine gets only the first.
  if (!e->repeat) InputWriter::Key(key, down);
  if (key == KeyCode::F8 && down && !e->repeat && in.onSoundKey) in.onSoundKey(in.gestureContext);
  if (!down) Gesture(in);
  // Arrows and space would scroll the page; every other key keeps its browser meaning too
  // (F5 reloads, F12 opens the tools, Tab moves the focus).
  return key == KeyCode::Space || key == KeyCode::UpArrow || key == KeyCode::DownArrow ||
         key == KeyCode::LeftArrow || key == KeyCode::RightArrow;
}

}  // namespace

// Letters, digits and function keys are computed as offsets, which needs A to Z, Alpha0 to Alpha9
// and F1 to F12 to be consecutive in KeyCode: "KeyC" becomes A + 2. The rest come from the table,
// and a code not in it gives None, which OnKey leaves to the browser.
KeyCode MapKeyCode(const char* code) {
  std::string_view c(code);
  if (c.size() == 4 && c.substr(0, 3) == "Key" && c[3] >= 'A' && c[3] <= 'Z')
    return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (c[3] - 'A'));
  if (c.size() == 6 && c.substr(0, 5) == "Digit" && c[5] >= '0' && c[5] <= '9')
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (c[5] - '0'));
  if (c.size() >= 2 && c.size() <= 3 && c[0] == 'F' && c[1] >= '1' && c[1] <= '9') {
    // "F5" gives 5; "F12" gives 1 * 10 + 2 = 12, so F1 + 11. "F13" parses too, but is turned away
    // by the range check.
    int n = c.size() == 2 ? c[1] - '0' : (c[1] - '0') * 10 + (c[2] - '0');
    if (n >= 1 && n <= 12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + n - 1);
    return KeyCode::None;
  }
  struct Named {
    const char* code;
    KeyCode key;
  };
  static constexpr Named kNamed[] = {
      {"Backspace", KeyCode::Backspace},   {"Tab", KeyCode::Tab},
      {"Enter", KeyCode::Return},          {"NumpadEnter", KeyCode::Return},
      {"Escape", KeyCode::Escape},         {"Space", KeyCode::Space},
      {"ArrowUp", KeyCode::UpArrow},       {"ArrowDown", KeyCode::DownArrow},
      {"ArrowRight", KeyCode::RightArrow}, {"ArrowLeft", KeyCode::LeftArrow},
      {"ShiftLeft", KeyCode::LeftShift},
  };
  for (const Named& n : kNamed)
    if (c == n.code) return n.key;
  return KeyCode::None;
}

// The browser keeps `this` as the user pointer, so the object must stay at its address for as long
// as events can come.
void WebInput::Attach(const char* canvas) {
  emscripten_set_touchstart_callback(canvas, this, EM_TRUE, OnTouch);
  emscripten_set_touchmove_callback(canvas, this, EM_TRUE, OnTouch);
  emscripten_set_touchend_callback(canvas, this, EM_TRUE, OnTouch);
  emscripten_set_touchcancel_callback(canvas, this, EM_TRUE, OnTouch);
  emscripten_set_mousedown_callback(canvas, this, EM_TRUE, OnMouse);
  emscripten_set_mouseup_callback(canvas, this, EM_TRUE, OnMouse);
  emscripten_set_mousemove_callback(canvas, this, EM_TRUE, OnMouse);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, OnWindowMouseUp);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnKey);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnKey);
}

void WebInput::SetSizes(double cssWidth, double cssHeight, int pixelWidth, int pixelHeight) {
  // The lower bounds of 1 keep a canvas that is not laid out yet, with size 0, from dividing by
  // zero.
  pixelHeight_ = std::max(1, pixelHeight);
  scaleX_ = static_cast<double>(std::max(1, pixelWidth)) / std::max(1.0, cssWidth);
  scaleY_ = static_cast<double>(pixelHeight_) / std::max(1.0, cssHeight);
}

// Flips y, as CSS counts down from the top. With a 400x300 CSS canvas and an 800x600 buffer, (100,
// 50) becomes (200, 600 - 100) = (200, 500).
engine::Vector2 WebInput::ToScreen(double x, double y) const {
  return {static_cast<float>(x * scaleX_), static_cast<float>(pixelHeight_ - y * scaleY_)};
}

// Looks for the finger first, then for a free slot, and grows the list only when none is free.
// Fingers 11 and 12 get ids 0 and 1; once 11 lifts, a new finger gets 0 again while 12 keeps 1.
int WebInput::Slot(long identifier, bool create) {
  for (size_t i = 0; i < touches_.size(); ++i)
    if (touches_[i] == identifier) return static_cast<int>(i);
  if (!create) return -1;
  for (size_t i = 0; i < touches_.size(); ++i)
    if (touches_[i] == -1) {
      touches_[i] = identifier;
      return static_cast<int>(i);
    }
  touches_.push_back(identifier);
  return static_cast<int>(touches_.size()) - 1;
}

void WebInput::FreeSlot(int slot) {
  if (slot >= 0 && static_cast<size_t>(slot) < touches_.size())
    touches_[static_cast<size_t>(slot)] = -1;
}

void WebInput::ReleaseAll() {
  InputWriter::ReleaseAll();
  mouseHeld = false;
  // Slots are marked free, not removed.
  std::fill(touches_.begin(), touches_.end(), -1L);
}

}  // namespace backend
