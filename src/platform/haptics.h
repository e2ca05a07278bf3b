// The haptics kind: short vibrations the game plays on events, and one global switch.
//
// Game code calls Haptics::Play(type) and Haptics::SetEnabled(on). The launch installs the
// device that makes them happen (the app and tests: our simulator, which records what played
// and hands it on to a desktop sink such as a controller rumble). Callers may rely on:
//  - while the switch is off, Play does nothing at all, and turning it off tells the device
//    at once, so nothing already playing carries on;
//  - the switch is on at the start of every launch, and a device installed later is told
//    where it stands;
//  - without an installed device Play does nothing (said once in the log).
// Main thread only.
#pragma once

#include <memory>

#include "engine/engine.h"
#include "engine/log.h"

namespace platform {

enum class HapticType {
  LightImpact,   // a coin reaches the counter, a cell of a charging zone
  MediumImpact,  // a battery poured into the rocket
  RigidImpact,   // purchases, gates, cells, the launch rumble
  Success,       // finish reached, station unlocked
  Failure,       // obstacle hit
};
inline constexpr int kHapticTypeCount = 5;

inline const char* ToString(HapticType type) {
  switch (type) {
    case HapticType::LightImpact:
      return "LightImpact";
    case HapticType::MediumImpact:
      return "MediumImpact";
    case HapticType::RigidImpact:
      return "RigidImpact";
    case HapticType::Success:
      return "Success";
    case HapticType::Failure:
      return "Failure";
  }
  return "Unknown";
}

// What a launch installs to make haptics happen.
class HapticsDevice {
 public:
  virtual ~HapticsDevice() = default;
  // Plays `type` now. Called only while the switch is on.
  virtual void Play(HapticType type) = 0;
  // The switch changed (or the device was just installed); when it goes off the device stops
  // whatever it is still playing.
  virtual void OnSwitch(bool enabled) = 0;
};

class Haptics {
 public:
  static void Play(HapticType type);
  static void SetEnabled(bool enabled);
  static bool IsEnabled();
  // Binds the current launch to `device` (nullptr: none).
  static void Install(std::shared_ptr<HapticsDevice> device);
  static HapticsDevice* device();

 private:
  // Per launch: it goes with the engine of the launch.
  struct Slot final : engine::System {
    std::shared_ptr<HapticsDevice> device;
    bool enabled = true;
    bool saidMissing = false;
  };
  static Slot& slot() { return engine::Engine::Current().GetSystem<Slot>(); }
};

inline void Haptics::Play(HapticType type) {
  Slot& s = slot();
  if (!s.enabled) return;
  if (!s.device) {
    if (!s.saidMissing)
      engine::Debug::Log("No haptics device is installed; haptics are not played.");
    s.saidMissing = true;
    return;
  }
  s.device->Play(type);
}

inline void Haptics::SetEnabled(bool enabled) {
  Slot& s = slot();
  if (s.enabled == enabled) return;
  s.enabled = enabled;
  if (s.device) s.device->OnSwitch(enabled);
}

inline bool Haptics::IsEnabled() {
  return slot().enabled;
}

inline void Haptics::Install(std::shared_ptr<HapticsDevice> device) {
  Slot& s = slot();
  s.device = std::move(device);
  if (s.device) s.device->OnSwitch(s.enabled);
}

inline HapticsDevice* Haptics::device() {
  return slot().device.get();
}

}  // namespace platform
