// The per-launch slot behind each SDK kind's Install/Get.
//
// The app (or a test) installs one implementation per kind after it has started the launch;
// the slot empties itself when that launch ends, so nothing installed outlives its launch.
// When nothing is installed, Get() answers with the kind's "missing" implementation, which logs
// once that the SDK is missing and drops every call. "Once" lasts until the slot is reset: at
// the end of a launch that installed something, or by the kind's ResetForLaunch().
//
// What callers may rely on:
//  - Install and ResetForLaunch on the main thread only, at launch start (not while another
//    thread may be using the implementation).
//  - Get from any thread; the reference stays valid until the launch ends or the slot is
//    reinstalled or reset.
//  - Implementations that run threads of their own stop them in their destructors.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "engine/engine.h"
#include "engine/log.h"

namespace platform::detail {

template <class Interface>
class SdkSlot {
 public:
  static void Install(std::unique_ptr<Interface> implementation) {
    // Registering the lease ties the slot to the launch: it resets the slot when destroyed.
    engine::Engine::Current().GetSystem<Lease>();
    std::unique_ptr<Interface> previous;
    {
      std::lock_guard lock(state().mutex);
      state().current.store(implementation.get(), std::memory_order_release);
      previous = std::exchange(state().owned, std::move(implementation));
    }
    // The old one goes outside the lock: its destructor may join a thread that calls Get().
    previous.reset();
  }

  static Interface* Installed() { return state().current.load(std::memory_order_acquire); }

  static void Reset() {
    std::unique_ptr<Interface> previous;
    {
      std::lock_guard lock(state().mutex);
      state().current.store(nullptr, std::memory_order_release);
      previous = std::move(state().owned);
      state().warned.store(false);
    }
    previous.reset();
  }

  // True the first time it is called since the last reset: the missing implementation logs
  // only then.
  static bool FirstMissingCall() { return !state().warned.exchange(true); }

 private:
  struct State {
    std::mutex mutex;
    std::unique_ptr<Interface> owned;
    std::atomic<Interface*> current{nullptr};
    std::atomic<bool> warned{false};
  };
  static State& state() {
    static State s;
    return s;
  }
  struct Lease final : engine::System {
    ~Lease() override { SdkSlot::Reset(); }
  };
};

// The missing implementation's one log line.
template <class Interface>
void WarnMissing(const char* kind) {
  if (SdkSlot<Interface>::FirstMissingCall())
    engine::Debug::LogWarning(std::string("The ") + kind +
                              " SDK is not installed; its calls are dropped.");
}

}  // namespace platform::detail
