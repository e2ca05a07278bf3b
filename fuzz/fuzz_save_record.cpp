// The saved game record: whatever text "GameData" holds, the load never crashes, never loses the
// text (it is loaded or kept aside as it was) and leaves a state the game can play with.
#include <climits>
#include <memory>

#include "engine/engine.h"
#include "engine/launch_statics.h"
#include "fuzz_support.h"
#include "platform/json.h"
#include "platform/preference_store.h"
#include "state/game_constants.h"
#include "state/save_data_progress.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  return fuzz::QuietStart();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using game::GameConstants;
  using game::SaveDataProgress;
  const std::string text(fuzz::Text(data, size));
  engine::Engine::StartLaunch();
  engine::LaunchStatics::ResetAll();
  auto store = std::make_shared<engine::MemoryPreferenceStore>();
  store->SetString(SaveDataProgress::kKey, text);
  engine::Prefs::Install(store);

  SaveDataProgress::LoadData();

  const GameConstants& gc = GameConstants::Instance();
  fuzz::Expect(gc.currentLevelNo >= 1, "a loaded level number is at least 1");
  fuzz::Expect(gc.idlePlayerSpeed > 0 && gc.idlePlayerSpeed <= 10, "the idle speed is sane");
  fuzz::Expect(gc.AiCharacterSpeed > 0 && gc.AiCharacterSpeed <= 30, "the AI speed is sane");
  const std::string stored = store->GetString(SaveDataProgress::kKey);
  if (store->Has("GameData.corrupt")) {
    fuzz::Expect(store->GetString("GameData.corrupt") == text,
                 "an unreadable record is kept as it was");
    GameConstants fresh;
    fuzz::Expect(engine::Json::FromJson(stored, fresh).ok(), "the defaults are saved over it");
  } else {
    fuzz::Expect(stored == text, "a readable record is not rewritten by the load");
  }
  // What the game writes back must read back.
  SaveDataProgress::SaveData();
  GameConstants back;
  fuzz::Expect(engine::Json::FromJson(store->GetString(SaveDataProgress::kKey), back).ok(),
               "a saved record reads back");
  engine::Engine::EndLaunch();
  return 0;
}
