#include "backend/sdl/desktop_instruments.h"

#include <cstdio>

#include "engine/scene.h"

namespace backend {

void DesktopInstruments::Frame(uint64_t frame, double workSeconds, double gameSeconds,
                               double dtSeconds, int drawCalls) {
  if (frame == 1) firstFrame_ = std::chrono::steady_clock::now();
  if (!on_) return;
  if (frame > kWarmUpFrames) frames_.Add(workSeconds, gameSeconds, dtSeconds, drawCalls);
  // Scene loads are what warm-up leaves out, so they are watched from the second frame on (the
  // first is start-up, timed from exec).
  if (frame > 1) loads_.Add(engine::SceneManager::GetActiveSceneBuildIndex(), workSeconds * 1000.0);
}

void DesktopInstruments::Print(uint64_t frames) const {
  if (!on_) return;
  if (frames > 0) {
    // The same clock as a script's monotonic one, to time start-up from exec.
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(firstFrame_.time_since_epoch())
            .count();
    std::printf("first frame drawn at monotonic ns %lld\n", static_cast<long long>(ns));
  }
  if (frames_.frames() > 0) {
    std::printf("%s\n%s\n", frames_.WorkLine().c_str(), frames_.DetailLine().c_str());
    std::fflush(stdout);
  }
  if (!loads_.Line().empty()) {
    std::printf("%s\n", loads_.Line().c_str());
    std::fflush(stdout);
  }
}

}  // namespace backend
