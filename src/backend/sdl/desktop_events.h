// The desktop loop's event handling: SDL's queue read each pass, input events to SdlInput,
// F8 to the player's sound switch, and the window's life (close, focus, minimise and restore,
// the system taking the screen away, resizes) to WindowLife.
#pragma once

#include <SDL.h>

#include <functional>

#include "backend/common/window_life.h"
#include "backend/sdl/sdl_input.h"

namespace backend {

class DesktopEvents {
 public:
  // `switchSound` runs on F8; `refreshSize` when the window's size changes.
  DesktopEvents(SdlInput& input, WindowLife& life, std::function<void()> switchSound,
                std::function<void()> refreshSize);
  // Handles every pending event. Minimised (nothing visible, the game paused) it first sleeps
  // on the queue for up to 100 ms.
  void Pump();
  void Handle(const SDL_Event& e);

 private:
  void HandleWindow(const SDL_WindowEvent& e);

  SdlInput& input_;
  WindowLife& life_;
  std::function<void()> switchSound_, refreshSize_;
};

}  // namespace backend
