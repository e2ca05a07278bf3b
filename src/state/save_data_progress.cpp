#include "state/save_data_progress.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "engine/float_text.h"
#include "platform/engine.h"
#include "platform/json.h"
#include "platform/preference_store.h"
#include "state/game_constants.h"
#include "state/rocket.h"

namespace game {

bool SaveDataProgress::isFirstTime = true;
int SaveDataProgress::saveFailures = 0;
const engine::PerLaunch SaveDataProgress::perLaunch_{[] {
  engine::LaunchStatics::Keep("SaveDataProgress::isFirstTime", isFirstTime);
  engine::LaunchStatics::Keep("SaveDataProgress::saveFailures", saveFailures);
}};

namespace {

SaveDataProgress::FailureListener g_failureListener;

// A stored record we cannot read is never thrown away: it is copied as it is stored (its kind
// and its bytes, whatever they are) under the first free "GameData.corrupt" key before the
// defaults overwrite "GameData", so a player's progress can still be recovered by hand.
void KeepUnreadableRecord(const std::string& why) {
  engine::Debug::LogWarning("Saved game record is not readable : " + why);
  std::string key = std::string(SaveDataProgress::kKey) + ".corrupt";
  for (int n = 2; engine::Prefs::HasKey(key); ++n)
    key = std::string(SaveDataProgress::kKey) + ".corrupt." + std::to_string(n);
  if (engine::Prefs::CopyKey(SaveDataProgress::kKey, key))
    engine::Debug::LogError(
        "The saved game could not be read, starting from the defaults; the old record is kept as "
        "\"" +
        key + "\".");
  else
    engine::Debug::LogError(
        "The saved game could not be read, starting from the defaults; the old record could not be "
        "kept aside.");
}

std::string Text(int n) {
  return std::to_string(n);
}
std::string Text(float f) {
  return engine::ShortestText(f);
}

// A loaded value outside what the game can play with is used as the nearest value inside. The
// stored record keeps what it holds until the next save writes the state.
template <class T>
void KeepWithin(T& value, T lowest, T highest, const char* name) {
  T sane = std::clamp(value, lowest, highest);
  if (sane == value) return;
  engine::Debug::LogWarning("The saved " + std::string(name) + " " + Text(value) +
                            " makes no sense; " + Text(sane) + " is used instead.");
  value = sane;
}

// Values that would leave the game stuck: no level 0 or below, and idle characters that neither
// stand still nor leave the yard in one step (nor take a lifetime for one move).
void MakeSane(GameConstants& gc) {
  KeepWithin(gc.currentLevelNo, 1, INT_MAX, "currentLevelNo");
  // The last launch ended after this level's payout and before the level moved on (a quit or a
  // kill in the idle visit or on the unlock screen): its coins are in the balance, so the visit
  // counts as done and the game goes on at the next level rather than paying this one twice.
  if (gc.paidLevelNo == gc.currentLevelNo && gc.currentLevelNo < INT_MAX) {
    engine::Debug::Log("Level " + std::to_string(gc.currentLevelNo) +
                       " was paid before the last launch ended; going on at level " +
                       std::to_string(gc.currentLevelNo + 1) + ".");
    ++gc.currentLevelNo;
  }
  KeepWithin(gc.idlePlayerSpeed, 0.1f, 10.0f, "idlePlayerSpeed");
  KeepWithin(gc.playerMaxSpeed, 0.1f, 10.0f, "playerMaxSpeed");
  KeepWithin(gc.AiCharacterSpeed, 0.25f, 30.0f, "AiCharacterSpeed");
  // No game has this many rockets: the ones past the limit cannot be any of the scene's.
  if (gc.rocketList.size() > kMaxRockets) {
    engine::Debug::LogWarning(std::string(SaveDataProgress::kKey) + ": rocketList: holds " +
                              std::to_string(gc.rocketList.size()) + " rockets, more than " +
                              std::to_string(kMaxRockets) + "; the first " +
                              std::to_string(kMaxRockets) + " are kept.");
    gc.rocketList.resize(kMaxRockets);
  }
}

// The stored record as a game state, or nothing (with why) when it cannot be one.
std::unique_ptr<GameConstants> ReadRecord(std::string& why) {
  std::optional<engine::PrefValue> stored = engine::Prefs::store().Get(SaveDataProgress::kKey);
  const std::string* text = stored ? std::get_if<std::string>(&*stored) : nullptr;
  if (!text) {
    why = stored ? "it is stored as a whole number, not a text"
                 : "it is stored as something other than a text";
    return nullptr;
  }
  // A save of ours is a few kilobytes (tens with hundreds of rockets); one this large is not,
  // and reading it would take long enough to look like a hang.
  if (text->size() > SaveDataProgress::kMaxRecordBytes) {
    why = std::string(SaveDataProgress::kKey) + ": (the record): is " +
          std::to_string(text->size()) + " bytes, more than the " +
          std::to_string(SaveDataProgress::kMaxRecordBytes) + " a saved game may hold";
    return nullptr;
  }
  auto state = std::make_unique<GameConstants>();
  size_t known = 0;
  if (engine::JsonResult r = engine::Json::FromJson(*text, *state, &known); !r) {
    why = r.error();
    return nullptr;
  }
  // Not one field of ours: this is not a save of this game, whatever it is.
  if (known == 0) {
    why = "it holds none of the game's fields";
    return nullptr;
  }
  return state;
}

}  // namespace

void SaveDataProgress::SaveData() {
  if (engine::Prefs::store().SetString(kKey, engine::Json::ToJson(GameConstants::Instance()))) {
    engine::Debug::Log("Data Saved.");
    return;
  }
  // The store has logged its own reason; this is what it means for the player.
  if (saveFailures++ > 0) return;
  const std::string why = "the saved game could not be written (level " +
                          std::to_string(GameConstants::Instance().currentLevelNo) + ", " +
                          std::to_string(GameConstants::Instance().Coins) +
                          " coins); progress from here on is not kept";
  engine::Debug::LogError("The game could not be saved: " + why + ".");
  if (g_failureListener) g_failureListener(why);
}

void SaveDataProgress::SetFailureListener(FailureListener listener) {
  g_failureListener = std::move(listener);
}

void SaveDataProgress::LoadData() {
  if (!isFirstTime) return;
  if (engine::Prefs::HasKey(kKey)) {
    std::string why;
    if (std::unique_ptr<GameConstants> state = ReadRecord(why)) {
      MakeSane(*state);
      GameConstants::SetInstance(std::move(state));
      engine::Debug::Log("Data Loaded.");
    } else {
      KeepUnreadableRecord(why);
      GameConstants::SetInstance(std::make_unique<GameConstants>());
      SaveData();
    }
  } else {
    SaveData();
  }
  engine::Application::unloading().Subscribe([] { SaveData(); });
  engine::Application::quitting().Subscribe([] { SaveData(); });
  engine::Application::focusChanged().Subscribe(
      [](bool focus) { Application_focusChanged(focus); });
  isFirstTime = false;
}

void SaveDataProgress::Application_focusChanged(bool /*focus*/) {
  if (!isFirstTime) SaveData();
}

}  // namespace game
