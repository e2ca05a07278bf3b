// The start-up manager: a persistent single instance that starts the SDKs, loads the game state
// and runs the consent flow. Its flag firebaseLoaded gates every app analytics event.
#pragma once

#include <atomic>

#include "state/generic_singleton_class.h"

namespace game {

class Data : public GenericSingletonClass<Data> {
 public:
  // Set when the app analytics SDK's dependency check has passed. The check completes on a
  // worker thread, so the flag is atomic; everything it starts reaches the game on the main
  // thread.
  static std::atomic<bool> firebaseLoaded;

  static void ResetStatics() {
    firebaseLoaded = false;
    GenericSingletonClass<Data>::ResetStatics();
  }
};

}  // namespace game
