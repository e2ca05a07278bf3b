#include "state/save_data_progress.h"

#include <memory>
#include <string>

#include "platform/engine.h"
#include "platform/json.h"
#include "platform/preference_store.h"
#include "state/game_constants.h"

namespace game {

bool SaveDataProgress::isFirstTime = true;

namespace {

// A stored text we cannot read is never thrown away: it is kept under the first free
// "GameData.corrupt" key before the defaults overwrite "GameData", so a player's progress can
// still be recovered by hand.
void KeepUnreadableRecord(const std::string& text) {
  std::string key = std::string(SaveDataProgress::kKey) + ".corrupt";
  for (int n = 2; engine::Prefs::HasKey(key); ++n)
    key = std::string(SaveDataProgress::kKey) + ".corrupt." + std::to_string(n);
  engine::Prefs::SetString(key, text);
  engine::Debug::LogError("The saved game could not be read, starting from the defaults; the old record is kept as \"" + key + "\".");
}

}  // namespace

void SaveDataProgress::SaveData() {
  engine::Prefs::SetString(kKey, engine::Json::ToJson(GameConstants::Instance()));
  engine::Debug::Log("Data Saved.");
}

void SaveDataProgress::LoadData() {
  if (!isFirstTime) return;
  if (engine::Prefs::HasKey(kKey)) {
    std::string text = engine::Prefs::GetString(kKey);
    auto state = std::make_unique<GameConstants>();
    if (engine::JsonResult r = engine::Json::FromJson(text, *state); r.ok()) {
      GameConstants::SetInstance(std::move(state));
      engine::Debug::Log("Data Loaded.");
    } else {
      engine::Debug::LogWarning("Saved game record is not readable : " + r.error());
      KeepUnreadableRecord(text);
      GameConstants::SetInstance(std::make_unique<GameConstants>());
      SaveData();
    }
  } else {
    SaveData();
  }
  engine::Application::unloading().Subscribe([] { SaveData(); });
  engine::Application::quitting().Subscribe([] { SaveData(); });
  engine::Application::focusChanged().Subscribe([](bool focus) { Application_focusChanged(focus); });
  isFirstTime = false;
}

void SaveDataProgress::Application_focusChanged(bool /*focus*/) {
  if (!isFirstTime) SaveData();
}

void SaveDataProgress::ResetStatics() { isFirstTime = true; }

}  // namespace game
