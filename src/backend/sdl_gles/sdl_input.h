// Turns SDL's input events into the engine's input state. The mouse is touch 0 while its left
// button is held (so the game steers the same with a mouse as with a finger) and also reports
// itself as a mouse; real touch fingers get touch ids from 1. Positions are drawable pixels
// with the origin at the bottom-left, as the engine's screen space is.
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
  // Window size in points and drawable size in pixels (they differ on high-DPI screens).
  void SetSizes(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight);
  // Feeds one event to the engine's input; false when the event is not an input event.
  bool Handle(const SDL_Event& event);
  // Lets go of everything held (focus lost: the release would otherwise never arrive).
  void ReleaseAll();

  engine::Vector2 WindowToScreen(float x, float y) const;

 private:
  int FingerSlot(SDL_FingerID finger, bool create);

  float scaleX_ = 1, scaleY_ = 1;
  int drawableWidth_ = 1, drawableHeight_ = 1;
  bool mouseTouching_ = false;
  std::vector<SDL_FingerID> fingers_;  // index + 1 is the touch id
};

}  // namespace backend
