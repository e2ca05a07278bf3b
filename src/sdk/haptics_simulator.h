// Our haptics device: records every haptic it plays (type, game time, frame) for tests and
// bots, and hands each one to an optional desktop sink (the desktop backend rumbles a
// controller or flashes the window; a sink that throws is logged and ignored). It keeps its own
// copy of the global switch, so even a direct call while haptics are off plays and records nothing.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include "platform/haptics.h"

namespace sdk {

class HapticsSimulator final : public platform::HapticsDevice {
 public:
  struct Played {
    platform::HapticType type;
    double time;     // game time (engine::Time::timeAsDouble) when it played
    uint64_t frame;  // engine::Time::frameCount
  };
  using Sink = std::function<void(platform::HapticType)>;

  // The newest `historyLimit` plays are kept in played(); the counts cover the whole launch.
  explicit HapticsSimulator(Sink sink = {}, size_t historyLimit = 100000);
  // Makes one and installs it for the current launch.
  static std::shared_ptr<HapticsSimulator> Install(Sink sink = {});

  void Play(platform::HapticType type) override;
  void OnSwitch(bool enabled) override { enabled_ = enabled; }

  void SetSink(Sink sink) { sink_ = std::move(sink); }
  bool enabled() const { return enabled_; }
  const std::deque<Played>& played() const { return played_; }
  uint64_t Count(platform::HapticType type) const { return counts_[static_cast<size_t>(type)]; }
  uint64_t total() const { return total_; }
  // Plays refused because the switch was off (only a direct call can get here).
  uint64_t refused() const { return refused_; }
  void Clear();

 private:
  Sink sink_;
  size_t historyLimit_;
  bool enabled_ = true;
  std::deque<Played> played_;
  std::array<uint64_t, platform::kHapticTypeCount> counts_{};
  uint64_t total_ = 0;
  uint64_t refused_ = 0;
};

}  // namespace sdk
