// What the desktop loop measures when asked (--fps-report): the work of each frame after
// warm-up (FrameReport), the largest frames while scenes load (SceneLoadReport) and when the
// first frame was drawn; printed on standard output at the end, one line each, for scripts.
#pragma once

#include <chrono>
#include <cstdint>

#include "backend/common/frame_report.h"
#include "backend/sdl/desktop_backend.h"

namespace backend {

class DesktopInstruments {
 public:
  explicit DesktopInstruments(bool on) : on_(on) {}
  bool on() const { return on_; }
  // Frame `frame` (counted from 1): its work, the game step's share, the frame's step time and
  // its draw calls.
  void Frame(uint64_t frame, double workSeconds, double gameSeconds, double dtSeconds,
             int drawCalls);
  void Print(uint64_t frames) const;

 private:
  // The first frames compile shaders and fill caches; they are not what a player sees.
  static constexpr uint64_t kWarmUpFrames = 3;
  bool on_;
  FrameReport frames_;
  SceneLoadReport loads_;
  std::chrono::steady_clock::time_point firstFrame_;
};

}  // namespace backend
