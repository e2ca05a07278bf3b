/*
 * Translates SDL events into calls on the engine's input writer and, for controller buttons, on
 * its UI. Handle is the way in: it converts positions, looks up a finger's touch id, or stores a
 * stick value and lets Steer decide whether the stick or the keys have the axes. It returns true
 * for the event types it knows even when it drops the event, so the caller looks no further.
 * Positions are scaled with the values SetSizes stored last, so it has to run again after each
 * change of window size.
 */
#include "backend/sdl/sdl_input.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/log.h"
#include "engine/ui.h"

namespace backend {

using engine::InputWriter;
using engine::KeyCode;

// Letters, digits and F keys are mapped by their offset in the run, which relies on KeyCode
// listing each run in SDL's order without gaps: SDLK_c is two past SDLK_a, so it gives the key two
// past A.
KeyCode MapKey(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (key - SDLK_0));
  if (key >= SDLK_F1 && key <= SDLK_F12)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (key - SDLK_F1));
  switch (key) {
    case SDLK_BACKSPACE:
      return KeyCode::Backspace;
    case SDLK_TAB:
      return KeyCode::Tab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return KeyCode::Return;
    case SDLK_ESCAPE:
    // Android's back button arrives as this key and so acts as Escape.
    case SDLK_AC_BACK:
      return KeyCode::Escape;
    case SDLK_SPACE:
      return KeyCode::Space;
    case SDLK_UP:
      return KeyCode::UpArrow;
    case SDLK_DOWN:
      return KeyCode::DownArrow;
    case SDLK_RIGHT:
      return KeyCode::RightArrow;
    case SDLK_LEFT:
      return KeyCode::LeftArrow;
    case SDLK_LSHIFT:
      return KeyCode::LeftShift;
    default:
      return KeyCode::None;
  }
}

namespace {
// A stick at rest is never quite centred: this much of its travel counts as none.
constexpr float kDeadZone = 0.2f;
}  // namespace

SdlInput::~SdlInput() {
  // After SDL_Quit the controllers are gone already.
  if (SDL_WasInit(SDL_INIT_GAMECONTROLLER))
    for (SDL_GameController* c : controllers_) SDL_GameControllerClose(c);
}

void SdlInput::OpenController(int deviceIndex) {
  SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
  if (!c) {
    engine::Debug::LogWarning(std::string("A game controller could not be opened : ") +
                              SDL_GetError());
    return;
  }
  controllers_.push_back(c);
  const char* name = SDL_GameControllerName(c);
  engine::Debug::Log(std::string("Game controller connected: ") + (name ? name : "unnamed") + ".");
}

void SdlInput::CloseController(SDL_JoystickID instance) {
  for (auto it = controllers_.begin(); it != controllers_.end(); ++it)
    if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) == instance) {
      SDL_GameControllerClose(*it);
      controllers_.erase(it);
      // The erase has invalidated the iterator, so the loop must not go on.
      break;
    }
  // The controllers share one stick state, so it is cleared whichever of them left; a stick still
  // held on another counts again from its next axis event.
  stickX_ = stickY_ = 0;  // a stick that went away lets go
  Steer();
}

void SdlInput::Steer() {
  // The length of both axes together is tested, so the dead zone is a circle. A centred stick
  // returns below, which also keeps the later division by length away from zero.
  const float length = std::sqrt(stickX_ * stickX_ + stickY_ * stickY_);
  if (length <= kDeadZone) {
    // Sent once, on the way into the dead zone; jitter at rest then writes nothing over the keys.
    if (steering_) {  // let go: the keys have the axes again
      InputWriter::SetAxis("Horizontal", NAN);
      InputWriter::SetAxis("Vertical", NAN);
      steering_ = false;
    }
    return;
  }
  // Counted from the dead zone's edge, so a stick just past it moves slowly.
  const float scale = std::min(1.0f, (length - kDeadZone) / (1.0f - kDeadZone)) / length;
  // With the stick at x 0.6, y 0, the scale is (0.4 / 0.8) / 0.6, so the axis gets 0.5. In a
  // corner, at 1 and 1, the length of 1.41 is capped and each axis gets 0.71.
  InputWriter::SetAxis("Horizontal", stickX_ * scale);
  InputWriter::SetAxis("Vertical", -stickY_ * scale);  // the game's y is up
  steering_ = true;
}

void SdlInput::SetSizes(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight) {
  // Sizes are held to at least 1 so that a window reported with no area cannot cause a division by
  // zero. A window 540 points wide with 1080 pixels gives a scale of 2.
  drawableWidth_ = std::max(1, drawableWidth);
  drawableHeight_ = std::max(1, drawableHeight);
  scaleX_ = static_cast<float>(drawableWidth_) / static_cast<float>(std::max(1, windowWidth));
  scaleY_ = static_cast<float>(drawableHeight_) / static_cast<float>(std::max(1, windowHeight));
}

engine::Vector2 SdlInput::WindowToScreen(float x, float y) const {
  // SDL counts y from the top, so it is turned over after scaling: 1920 pixels high at scale 2, a
  // click at y 100 lands at 1920 - 200 = 1720.
  return {x * scaleX_, static_cast<float>(drawableHeight_) - y * scaleY_};
}

// Returns the finger's touch id, its slot's index plus one, or -1 when it has none and `create` is
// false. Slots are freed by writing -1 and are not erased, so the other fingers keep their ids:
// with 1 and 2 down, lifting 1 leaves 2 as it is, and the next new finger gets 1.
int SdlInput::FingerSlot(SDL_FingerID finger, bool create) {
  for (size_t i = 0; i < fingers_.size(); ++i)
    if (fingers_[i] == finger) return static_cast<int>(i) + 1;
  if (!create) return -1;
  // Reuse a freed slot so ids stay small, as on a phone.
  for (size_t i = 0; i < fingers_.size(); ++i)
    if (fingers_[i] == -1) {
      fingers_[i] = finger;
      return static_cast<int>(i) + 1;
    }
  fingers_.push_back(finger);
  return static_cast<int>(fingers_.size());
}

bool SdlInput::Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_MOUSEMOTION: {
      if (e.motion.which == SDL_TOUCH_MOUSEID) return true;  // a finger, seen as a touch
      InputWriter::MouseMove(
          WindowToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
      return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) return true;
      int button = e.button.button == SDL_BUTTON_LEFT     ? 0
                   : e.button.button == SDL_BUTTON_RIGHT  ? 1
                   : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                          : -1;
      if (button < 0) return true;
      // The position goes first, so the press lands where it happened even if no motion event came
      // before it.
      InputWriter::MouseMove(
          WindowToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
      InputWriter::MouseButton(button, e.type == SDL_MOUSEBUTTONDOWN);
      return true;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return true;  // the mouse, seen as the mouse
      // Finger positions are 0..1 across the window.
      engine::Vector2 p{e.tfinger.x * static_cast<float>(drawableWidth_),
                        (1.0f - e.tfinger.y) * static_cast<float>(drawableHeight_)};
      int id = FingerSlot(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
      if (id < 0) return true;  // motion of a finger we never saw go down
      if (e.type == SDL_FINGERDOWN) {
        InputWriter::TouchDown(id, p);
      } else if (e.type == SDL_FINGERMOTION) {
        InputWriter::TouchMove(id, p);
      } else {
        // The lift carries a position of its own, so the touch is moved there before it ends.
        InputWriter::TouchMove(id, p);
        InputWriter::TouchUp(id);
        fingers_[static_cast<size_t>(id - 1)] = -1;
      }
      return true;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // A held key sends repeated key-downs; dropping them leaves one press for each hold.
      if (e.key.repeat) return true;
      KeyCode key = MapKey(e.key.keysym.sym);
      if (key != KeyCode::None) InputWriter::Key(key, e.type == SDL_KEYDOWN);
      return true;
    }
    case SDL_CONTROLLERDEVICEADDED:
      OpenController(e.cdevice.which);
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      // Here `which` is the joystick's instance id, while in the added event it is a device index;
      // the two are not interchangeable.
      CloseController(e.cdevice.which);
      return true;
    case SDL_CONTROLLERAXISMOTION: {
      // SDL's axis values run from -32768 to 32767, so the negative end would come out just past
      // -1 without the clamp.
      const float v = std::clamp(static_cast<float>(e.caxis.value) / 32767.0f, -1.0f, 1.0f);
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
        stickX_ = v;
      else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
        stickY_ = v;
      else
        return true;
      // Each axis comes in its own event, so the direction is worked out again from the new value
      // and the other one's stored value.
      Steer();
      return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
      switch (e.cbutton.button) {
        case SDL_CONTROLLER_BUTTON_A:
          engine::UI::PressFocused();
          break;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
          engine::UI::MoveFocus({0, 1});
          break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
          engine::UI::MoveFocus({0, -1});
          break;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
          engine::UI::MoveFocus({-1, 0});
          break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
          engine::UI::MoveFocus({1, 0});
          break;
        default:
          break;
      }
      return true;
    // The buttons act on the press, so a release has nothing to undo but is still claimed as
    // input.
    case SDL_CONTROLLERBUTTONUP:
      return true;
    default:
      return false;
  }
}

void SdlInput::ReleaseAll() {
  InputWriter::ReleaseAll();
  // With the slots freed, a finger still on the glass is ignored until it goes down again, since
  // its motion and lift no longer find an id.
  std::fill(fingers_.begin(), fingers_.end(), SDL_FingerID{-1});
}

}  // namespace backend
