// The desktop loop's event handling: SDL's queue read each pass, input events to SdlInput (F8,
// the game's sound switch, among them), F11 to the window's full-screen switch, and the window's
// life (close, focus, minimise and restore, the system taking the screen away, resizes) to
// WindowLife.
#pragma once

#include <SDL.h>

#include <functional>

#include "backend/common/window_life.h"
#include "backend/sdl/sdl_input.h"

namespace backend {

class DesktopEvents {
 public:
  // `refreshSize` runs when the window's size changes, `switchFullScreen` on F11.
  DesktopEvents(SdlInput& input, WindowLife& life, std::function<void()> refreshSize,
                std::function<void()> switchFullScreen = {});
  // Handles every pending event. Minimised (nothing visible, the game paused) it first sleeps
  // on the queue for up to 100 ms.
  void Pump();
  void Handle(const SDL_Event& e);

 private:
  void HandleWindow(const SDL_WindowEvent& e);

  SdlInput& input_;
  WindowLife& life_;
  std::function<void()> refreshSize_, switchFullScreen_;
};

}  // namespace backend
