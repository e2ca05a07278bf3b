// Keeps the game state between launches: the whole GameConstants record as one JSON text under
// "GameData" in the preference store. Loaded once per launch; saved on every focus change, on
// quitting and unloading, and when the battery-upgrade offer is skipped.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "engine/launch_statics.h"

namespace game {

class SaveDataProgress {
 public:
  static void SaveData();
  // Once per launch: reads the stored record (or stores the defaults) and starts saving on the
  // application's focus, quitting and unloading events. Later calls do nothing.
  static void LoadData();
  static void Application_focusChanged(bool focus);

  static bool loaded() { return !isFirstTime; }

  // True once a save of this launch was refused by the store: what the player does from then on
  // is not kept. The first refusal is logged and handed to the listener (the program says it
  // where the player looks); later ones only count.
  static bool saveFailed() { return saveFailures > 0; }
  static int failedSaves() { return saveFailures; }
  using FailureListener = std::function<void(const std::string& why)>;
  static void SetFailureListener(FailureListener listener);

  static constexpr const char* kKey = "GameData";
  // A record larger than this is not read (it is kept aside as an unreadable one).
  static constexpr size_t kMaxRecordBytes = 4u * 1024 * 1024;

 private:
  static bool isFirstTime;
  static int saveFailures;
  static const engine::PerLaunch perLaunch_;
};

}  // namespace game
