// The headless backend: no window, no audio device. Each frame advances a fixed 1/60 s, as fast
// as the machine allows, so a run is the same every time for the same seed and inputs.
#pragma once

#include <cstdint>
#include <functional>

namespace engine {
class Engine;
}

namespace backend {

class HeadlessBackend {
 public:
  static constexpr double kFrameSeconds = 1.0 / 60.0;

  explicit HeadlessBackend(engine::Engine& engine) : engine_(engine) {}

  void Frame() { Step(1); }
  // Runs `frames` frames (stops early if the game quits). Returns the frames run.
  uint64_t Step(uint64_t frames);
  // Runs frames until `seconds` of real time have passed.
  uint64_t RunSeconds(double seconds);
  // Runs until `done()` holds after a frame, or `maxFrames` have run. True if it held.
  bool RunUntil(const std::function<bool()>& done, uint64_t maxFrames);
  uint64_t framesRun() const { return frames_; }

 private:
  engine::Engine& engine_;
  uint64_t frames_ = 0;
};

}  // namespace backend
