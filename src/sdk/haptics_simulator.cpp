/*
 * Counts each haptic by type, keeps a bounded history and passes the type to an optional sink.
 * Play checks the type, then the switch, and records before calling the sink, so a sink that
 * throws still leaves its play counted.
 */
#include "sdk/haptics_simulator.h"

#include <exception>
#include <string>

#include "engine/log.h"
#include "engine/time.h"

namespace sdk {

using platform::HapticType;

HapticsSimulator::HapticsSimulator(Sink sink, size_t historyLimit)
    : sink_(std::move(sink)), historyLimit_(historyLimit) {}

std::shared_ptr<HapticsSimulator> HapticsSimulator::Install(Sink sink) {
  auto device = std::make_shared<HapticsSimulator>(std::move(sink));
  platform::Haptics::Install(device);
  return device;
}

void HapticsSimulator::Play(HapticType type) {
  auto index = static_cast<size_t>(type);
  // The enum value indexes counts_, so one past its end stops here, counted neither as played nor
  // as refused.
  if (index >= counts_.size()) {
    engine::Debug::LogWarning("Unknown haptic type " + std::to_string(index) + " is not played.");
    return;
  }
  if (!enabled_) {
    ++refused_;
    return;
  }
  ++counts_[index];
  ++total_;
  if (historyLimit_ > 0) {
    // With a limit of 3, the fourth play drops the first; 0 keeps no history.
    if (played_.size() >= historyLimit_) played_.pop_front();
    played_.push_back({type, engine::Time::timeAsDouble(), engine::Time::frameCount()});
  }
  if (!sink_) return;
  try {
    sink_(type);
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("The haptics sink failed: ") + e.what());
  } catch (...) {
    engine::Debug::LogError("The haptics sink failed.");
  }
}

void HapticsSimulator::Clear() {
  played_.clear();
  counts_.fill(0);
  total_ = 0;
  refused_ = 0;
}

}  // namespace sdk
