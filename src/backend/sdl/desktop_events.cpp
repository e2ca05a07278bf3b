/*
 * Drains SDL's queue once per pass and offers each event in turn to the full-screen switch, the
 * input object and the window's life. What the input object claims goes no further. The input and
 * life objects are held by reference, so they must outlive this one.
 */
#include "backend/sdl/desktop_events.h"

#include <utility>

namespace backend {

DesktopEvents::DesktopEvents(SdlInput& input, WindowLife& life, std::function<void()> refreshSize,
                             std::function<void()> switchFullScreen)
    : input_(input),
      life_(life),
      refreshSize_(std::move(refreshSize)),
      switchFullScreen_(std::move(switchFullScreen)) {}

void DesktopEvents::Pump() {
  SDL_Event e;
  // The timed wait gives up with 0 after 100 ms, so a hidden window neither spins the loop nor
  // blocks it for good.
  bool gotEvent = life_.hidden() ? SDL_WaitEventTimeout(&e, 100) != 0 : SDL_PollEvent(&e) != 0;
  while (gotEvent) {
    Handle(e);
    gotEvent = SDL_PollEvent(&e) != 0;
  }
}

void DesktopEvents::Handle(const SDL_Event& e) {
  // The window's full-screen switch, whatever the game does with F11.
  if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11 && !e.key.repeat && switchFullScreen_)
    switchFullScreen_();
  // Key events are claimed here, so the F11 test has to come before this return.
  if (input_.Handle(e)) return;
  if (e.type == SDL_QUIT) {
    life_.Close();
  } else if (e.type == SDL_APP_WILLENTERBACKGROUND || e.type == SDL_APP_DIDENTERFOREGROUND) {
    // Phones and tablets: the system takes the screen away and gives it back.
    life_.Hide(e.type == SDL_APP_WILLENTERBACKGROUND);
  } else if (e.type == SDL_WINDOWEVENT) {
    HandleWindow(e.window);
  }
}

void DesktopEvents::HandleWindow(const SDL_WindowEvent& e) {
  switch (e.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
      // Called without an empty check, unlike the full-screen switch, so the constructor needs a
      // real function here.
      refreshSize_();
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      life_.Focus(true);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      life_.Focus(false);
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
      life_.Hide(true);
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
      life_.Hide(false);
      break;
    default:
      break;
  }
}

}  // namespace backend
