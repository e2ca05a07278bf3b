// The desktop loop's clock and pacing: the real time each frame steps (or a fixed 1/60 s), and,
// when vsync was asked for but the driver cannot sync, a sleep that holds frames to about 60 a
// second.
#pragma once

#include <cstdint>

namespace backend {

class FramePacer {
 public:
  // `hold60`: sleep out the rest of a 60 Hz frame after each one.
  explicit FramePacer(bool hold60);
  uint64_t Now() const;
  double Seconds(uint64_t from, uint64_t to) const;
  // The start of a frame: the time since the last one, or 1/60 s when `fixed`.
  double Step(uint64_t now, bool fixed);
  // The time away (minimised) is not frame time.
  void Restart();
  // The end of a frame that started at `start`.
  void Hold(uint64_t start) const;

 private:
  double frequency_;
  uint64_t last_;
  bool hold60_;
};

}  // namespace backend
