/*
 * Advances the engine in fixed steps and counts them, stopping early once it has quit.
 */
#include "backend/headless/headless_backend.h"

#include <cmath>

#include "engine/engine.h"

namespace backend {

uint64_t HeadlessBackend::Step(uint64_t frames) {
  uint64_t run = 0;
  for (; run < frames && !engine_.hasQuit(); ++run) {
    engine_.Frame(kFrameSeconds);
    ++frames_;
  }
  return run;
}

uint64_t HeadlessBackend::RunSeconds(double seconds) {
  // Rounds up to whole frames; the 1e-9 absorbs floating-point error, so a quotient just above 30
  // gives 30 frames, not 31.
  auto frames = static_cast<uint64_t>(std::ceil(seconds / kFrameSeconds - 1e-9));
  return Step(frames);
}

bool HeadlessBackend::RunUntil(const std::function<bool()>& done, uint64_t maxFrames) {
  for (uint64_t i = 0; i < maxFrames && !engine_.hasQuit(); ++i) {
    engine_.Frame(kFrameSeconds);
    ++frames_;
    if (done()) return true;
  }
  return done();
}

}  // namespace backend
