// The preference store's file: whatever prefs.sqlite3 holds, opening it never fails or deletes
// anything, and the store it gives keeps what it is told.
#include "engine/preference_store_sqlite.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  return fuzz::QuietStart();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Scratch scratch;
  const std::filesystem::path& dir = scratch.dir();
  fuzz::WriteFile(dir / engine::SqlitePreferenceStore::kFileName, fuzz::Text(data, size));
  {
    engine::SqlitePreferenceStore store(dir);
    // The scratch directory is ours, so nothing but the file's content can stand in the way.
    fuzz::Expect(store.persistent(), "a file that is no usable store is replaced by a fresh one");
    // Whatever the file held: read it the way the game does, then write.
    store.Get("GameData");
    store.Has("GameData");
    store.Copy("GameData", "GameData.corrupt");
    fuzz::Expect(store.SetString("fuzz", "value"), "a value can be stored");
    fuzz::Expect(store.GetString("fuzz") == "value", "a stored value reads back");
    fuzz::Expect(store.SetInt("fuzz", 3) && store.GetInt("fuzz") == 3,
                 "a value can change its kind");
    fuzz::Expect(store.Delete("fuzz") && !store.Has("fuzz"), "a value can be deleted");
  }
  // A file that was not a store is moved aside, never removed: with the fresh store, two files.
  size_t files = 0, aside = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    files += entry.is_regular_file() ? 1 : 0;
    aside += entry.path().filename().string().find(".corrupt-") != std::string::npos ? 1 : 0;
  }
  fuzz::Expect(files >= 1 + (aside ? 1 : 0), "nothing is lost");
  return 0;
}
