// Turns SDL's input events into the engine's input state. One physical pointer is one pointer of
// the engine, so one click or tap presses a button once: the mouse is the mouse (the game reads
// it as it reads a finger) and a finger is a touch, with touch ids from 1. The doubles SDL can
// make of each (mouse events made from a touch, SDL_TOUCH_MOUSEID; touch events made from the
// mouse, SDL_MOUSE_TOUCHID) are dropped here, whatever the hints say. Positions are drawable
// pixels with the origin at the bottom-left, as the engine's screen space is.
//
// Game controllers (SDL's game-controller API) are opened as they connect. The left stick
// drives the "Horizontal" and "Vertical" axes, which steer the chain and walk the idle
// character (past a small dead zone; at rest the keys have the axes again); the pad moves the
// UI's focus and A presses the focused button (engine::UI::MoveFocus, PressFocused).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "engine/input.h"

namespace backend {

// The engine's key for an SDL key; KeyCode::None for keys the game has no name for.
engine::KeyCode MapKey(SDL_Keycode key);

class SdlInput {
 public:
  SdlInput() = default;
  SdlInput(const SdlInput&) = delete;
  SdlInput& operator=(const SdlInput&) = delete;
  ~SdlInput();
  // Window size in points and drawable size in pixels (they differ on high-DPI screens).
  void SetSizes(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight);
  // Feeds one event to the engine's input; false when the event is not an input event.
  bool Handle(const SDL_Event& event);
  // Lets go of everything held (focus lost: the release would otherwise never arrive).
  void ReleaseAll();

  engine::Vector2 WindowToScreen(float x, float y) const;

 private:
  int FingerSlot(SDL_FingerID finger, bool create);
  void OpenController(int deviceIndex);
  void CloseController(SDL_JoystickID instance);
  void Steer();

  float scaleX_ = 1, scaleY_ = 1;
  int drawableWidth_ = 1, drawableHeight_ = 1;
  std::vector<SDL_FingerID> fingers_;  // index + 1 is the touch id
  std::vector<SDL_GameController*> controllers_;
  float stickX_ = 0, stickY_ = 0;  // the left stick, -1..1, y down as SDL has it
  bool steering_ = false;          // the stick holds the axes
};

}  // namespace backend
