/*
 * Times frames with SDL's performance counter and can sleep out the rest of 1/60 s. Step moves the
 * mark the next step is measured from, while Hold measures from the start it is given.
 */
#include "backend/sdl/frame_pacer.h"

#include <SDL.h>

namespace backend {

FramePacer::FramePacer(bool hold60)
    : frequency_(static_cast<double>(SDL_GetPerformanceFrequency())),
      last_(SDL_GetPerformanceCounter()),
      hold60_(hold60) {}

uint64_t FramePacer::Now() const {
  return SDL_GetPerformanceCounter();
}

double FramePacer::Seconds(uint64_t from, uint64_t to) const {
  return static_cast<double>(to - from) / frequency_;
}

double FramePacer::Step(uint64_t now, bool fixed) {
  const double dt = fixed ? 1.0 / 60.0 : Seconds(last_, now);
  last_ = now;
  return dt;
}

void FramePacer::Restart() {
  last_ = SDL_GetPerformanceCounter();
}

void FramePacer::Hold(uint64_t start) const {
  if (!hold60_) return;
  double spent = Seconds(start, SDL_GetPerformanceCounter());
  // Cut to whole milliseconds: 10 ms spent leaves 6.67, so the sleep asks for 6.
  if (spent < 1.0 / 60.0) SDL_Delay(static_cast<uint32_t>((1.0 / 60.0 - spent) * 1000.0));
}

}  // namespace backend
