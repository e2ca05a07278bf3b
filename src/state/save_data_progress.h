// Keeps the game state between launches: the whole GameConstants record as one JSON text under
// "GameData" in the preference store. Loaded once per launch; saved on every focus change, on
// quitting and unloading, and when the battery-upgrade offer is skipped.
#pragma once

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

  static constexpr const char* kKey = "GameData";

 private:
  static bool isFirstTime;
  static const engine::PerLaunch perLaunch_;
};

}  // namespace game
