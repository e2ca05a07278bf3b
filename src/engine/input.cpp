/*
 * Collects input writes and resolves them once per frame into the state that readers query. Writer
 * calls reach the current engine's InputState, where touch, button and key events wait in queues
 * and mouse moves overwrite one pending position. BeginFrame then applies what was written,
 * holding some events back for a later frame, and eases the two built-in axes last because they
 * depend on the resolved keys. Axis overrides skip this step, so raw reads see them at once.
 */
#include "engine/input.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/engine.h"
#include "engine/log.h"

namespace engine {
namespace detail {

void InputState::TouchEvent(EventType type, int finger, Vector2 pos) {
  pendingTouches_.push_back({type, finger, pos});
}

void InputState::MouseButton(int button, bool down) {
  // ApplyButtons indexes its arrays unchecked, so bad indices must be stopped before they enter
  // the queue.
  if (button < 0 || button >= 3) return;
  pendingMouse_buttons_.push_back({button, down});
}

void InputState::Key(KeyCode key, bool down) {
  int k = static_cast<int>(key);
  // Dropping 0 as well keeps slot 0 of the key arrays false, which lets KeyIndex use 0 for "no
  // such key".
  if (k <= 0 || k >= static_cast<int>(KeyCode::Count)) return;
  pendingKeys_.push_back({k, down});
}

void InputState::SetAxis(const std::string& axis, float value) {
  // NaN needs its own branch because std::clamp would not turn it into a usable value. Other
  // values are limited, so 2.5 is stored as 1.
  if (std::isnan(value))
    axisOverride_.erase(axis);
  else
    axisOverride_[axis] = std::clamp(value, -1.0f, 1.0f);
}

// Releases are derived from the last resolved frame and queued behind events already waiting, so
// readers see them after a later BeginFrame. Axis overrides disappear immediately.
void InputState::ReleaseAll() {
  for (auto& t : touches)
    if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled)
      pendingTouches_.push_back({EventType::Up, t.fingerId, t.position});
  for (int b = 0; b < 3; ++b)
    if (mouseHeld[b]) pendingMouse_buttons_.push_back({b, false});
  for (int k = 0; k < static_cast<int>(keyHeld.size()); ++k)
    if (keyHeld[k]) pendingKeys_.push_back({k, false});
  axisOverride_.clear();
}

namespace {
// Applies queued button edges. A press and a release of the same button that arrive before one
// frame are split over two frames, so the press is never lost.
// `edges` tells whether `down` or `up` hold anything from the last frame.
template <size_t N, class Evt>
void ApplyButtons(std::vector<Evt>& pending, std::array<bool, N>& held, std::array<bool, N>& down,
                  std::array<bool, N>& up, bool& edges) {
  // The flag spares clearing both arrays on frames that follow one without edges.
  if (edges) {
    down.fill(false);
    up.fill(false);
    edges = false;
  }
  if (pending.empty()) return;  // most frames
  std::vector<Evt> later;
  std::array<bool, N> touched{};
  for (const auto& e : pending) {
    auto i = static_cast<size_t>(e.index);
    // Once an index has changed this frame, its later events wait in arrival order. Down, up, down
    // for a free button therefore resolves over three frames. Events that change nothing, such as
    // a down while held, are discarded and do not block the index.
    if (touched[i]) {
      later.push_back(e);
      continue;
    }
    if (e.down && !held[i]) {
      held[i] = true;
      down[i] = true;
      touched[i] = edges = true;
    } else if (!e.down && held[i]) {
      held[i] = false;
      up[i] = true;
      touched[i] = edges = true;
    }
  }
  pending.swap(later);
}
}  // namespace

void InputState::BeginFrame(float unscaledDt) {
  // Touches: drop those that ended last frame, age the rest, then apply what was written.
  touches.erase(std::remove_if(touches.begin(), touches.end(),
                               [](const Touch& t) {
                                 return t.phase == TouchPhase::Ended ||
                                        t.phase == TouchPhase::Canceled;
                               }),
                touches.end());
  for (auto& t : touches) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = {0, 0};
  }
  std::vector<TouchEvt>& later = laterTouches_;  // keeps its capacity, as the queue does
  // After last frame's swap this vector holds events already processed; keeping them would replay
  // them.
  later.clear();
  for (const auto& e : pendingTouches_) {
    auto it = std::find_if(touches.begin(), touches.end(),
                           [&](const Touch& t) { return t.fingerId == e.finger; });
    switch (e.type) {
      case EventType::Down:
        if (it == touches.end()) {
          touches.push_back({e.finger, e.pos, {0, 0}, TouchPhase::Began});
        } else if (it->phase == TouchPhase::Ended || it->phase == TouchPhase::Canceled) {
          // The finger id still belongs to the touch that ended this frame. The new touch waits
          // until the next BeginFrame has erased the old one.
          later.push_back(e);
        }
        break;
      case EventType::Move:
        if (it == touches.end()) break;
        if (it->phase == TouchPhase::Ended || it->phase == TouchPhase::Canceled) {
          break;
        }
        // Several moves in one frame add up: from x 10 to 14 to 20 gives 4 + 6 = 10.
        it->deltaPosition += e.pos - it->position;
        it->position = e.pos;
        // Began outranks Moved, so a touch that starts and moves within one frame still reports
        // its start.
        if (it->phase != TouchPhase::Began) it->phase = TouchPhase::Moved;
        break;
      case EventType::Up:
      case EventType::Cancel:
        if (it == touches.end()) break;
        if (it->phase == TouchPhase::Began) {
          later.push_back(e);  // seen as Began this frame, Ended the next
          break;
        }
        // The touch keeps its last known position; the event's own position is not used here.
        it->phase = e.type == EventType::Up ? TouchPhase::Ended : TouchPhase::Canceled;
        break;
    }
  }
  // Deferred events now head the queue, ahead of anything written before the next frame.
  pendingTouches_.swap(later);

  // NaN in x means no move was written since the last frame.
  if (!std::isnan(pendingMouse_.x)) {
    mousePosition = pendingMouse_;
    mousePresent = true;
    pendingMouse_ = {NAN, NAN};
  }
  ApplyButtons(pendingMouse_buttons_, mouseHeld, mouseDown, mouseUp, mouseEdges_);
  ApplyButtons(pendingKeys_, keyHeld, keyDown, keyUp, keyEdges_);

  // Eased axes.
  for (size_t i = 0; i < kEasedAxes.size(); ++i) {
    float raw = AxisRaw(kEasedAxes[i]);
    float& v = smoothed_[i];
    // A raw value of 0 is excluded so that letting go eases back instead of snapping. With a 1/60
    // s frame the step is 0.05: from 0.8, release gives 0.75, while reversing gives -0.05.
    if (raw != 0 && Mathf::Sign(raw) != Mathf::Sign(v)) v = 0;  // reversing snaps through zero
    v = Mathf::MoveTowards(v, raw, 3.0f * unscaledDt);
  }
  eased_ = true;
}

// Edge flags stay readable until the next BeginFrame clears them.
void InputState::EndFrame() {}

float InputState::AxisRaw(std::string_view axis) {
  // An override wins over the keys even when it is 0. The empty check avoids building a string on
  // each read.
  if (!axisOverride_.empty())
    if (auto it = axisOverride_.find(std::string(axis)); it != axisOverride_.end())
      return it->second;
  auto held = [&](KeyCode k) { return keyHeld[static_cast<size_t>(k)]; };
  if (axis == "Horizontal") {
    float v = 0;
    // Two keys for the same direction still count once, and opposite directions cancel to 0.
    if (held(KeyCode::D) || held(KeyCode::RightArrow)) v += 1;
    if (held(KeyCode::A) || held(KeyCode::LeftArrow)) v -= 1;
    return v;
  }
  if (axis == "Vertical") {
    float v = 0;
    if (held(KeyCode::W) || held(KeyCode::UpArrow)) v += 1;
    if (held(KeyCode::S) || held(KeyCode::DownArrow)) v -= 1;
    return v;
  }
  std::string name(axis);
  if (std::find(warned_.begin(), warned_.end(), name) == warned_.end()) {
    warned_.push_back(name);
    Debug::LogWarning("Input axis '" + name + "' is not set up; it reads 0.");
  }
  return 0;
}

float InputState::Axis(std::string_view axis) {
  // Before the first BeginFrame there are no eased values, so the raw one is returned. Axes
  // outside the eased list always read raw.
  if (eased_)
    for (size_t i = 0; i < kEasedAxes.size(); ++i)
      if (axis == kEasedAxes[i]) return smoothed_[i];
  return AxisRaw(axis);
}

}  // namespace detail

namespace {
detail::InputState& State() {
  return Engine::Current().input();
}
bool ValidButton(int b) {
  return b >= 0 && b < 3;
}
size_t KeyIndex(KeyCode k) {
  int i = static_cast<int>(k);
  return (i > 0 && i < static_cast<int>(KeyCode::Count)) ? static_cast<size_t>(i) : 0;
}
}  // namespace

int Input::touchCount() {
  return static_cast<int>(State().touches.size());
}
Touch Input::GetTouch(int index) {
  auto& t = State().touches;
  if (index < 0 || index >= static_cast<int>(t.size())) {
    Debug::LogError("Touch index " + std::to_string(index) + " is out of range.");
    return {};
  }
  return t[static_cast<size_t>(index)];
}
// This refers to the live list, which BeginFrame changes; GetTouch returns a copy instead.
const std::vector<Touch>& Input::touches() {
  return State().touches;
}
bool Input::GetMouseButton(int b) {
  return ValidButton(b) && State().mouseHeld[b];
}
bool Input::GetMouseButtonDown(int b) {
  return ValidButton(b) && State().mouseDown[b];
}
bool Input::GetMouseButtonUp(int b) {
  return ValidButton(b) && State().mouseUp[b];
}
Vector2 Input::mousePosition() {
  return State().mousePosition;
}
bool Input::mousePresent() {
  return State().mousePresent;
}
bool Input::GetKey(KeyCode k) {
  // Index 0 stands for an invalid key and short-circuits to false.
  return KeyIndex(k) && State().keyHeld[KeyIndex(k)];
}
bool Input::GetKeyDown(KeyCode k) {
  return KeyIndex(k) && State().keyDown[KeyIndex(k)];
}
bool Input::GetKeyUp(KeyCode k) {
  return KeyIndex(k) && State().keyUp[KeyIndex(k)];
}
float Input::GetAxisRaw(std::string_view axis) {
  return State().AxisRaw(axis);
}
float Input::GetAxis(std::string_view axis) {
  return State().Axis(axis);
}

using Evt = detail::InputState::EventType;
void InputWriter::TouchDown(int id, Vector2 p) {
  State().TouchEvent(Evt::Down, id, p);
}
void InputWriter::TouchMove(int id, Vector2 p) {
  State().TouchEvent(Evt::Move, id, p);
}
void InputWriter::TouchUp(int id) {
  State().TouchEvent(Evt::Up, id, {});
}
void InputWriter::TouchCancel(int id) {
  State().TouchEvent(Evt::Cancel, id, {});
}
void InputWriter::MouseMove(Vector2 p) {
  State().MouseMove(p);
}
void InputWriter::MouseButton(int b, bool down) {
  State().MouseButton(b, down);
}
void InputWriter::Key(KeyCode k, bool down) {
  State().Key(k, down);
}
void InputWriter::SetAxis(std::string_view axis, float v) {
  State().SetAxis(std::string(axis), v);
}
void InputWriter::ReleaseAll() {
  State().ReleaseAll();
}

}  // namespace engine
