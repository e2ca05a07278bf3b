// The preference store: whole numbers and texts by key, kept between launches.
//
// Game code uses the static facade Prefs, which reaches the store installed for the current
// launch. The app installs a persistent store (SqlitePreferenceStore, one file in the data
// directory) when the launch starts; when nothing was installed, the launch keeps its
// preferences in memory and says so once in the log. Tests install a MemoryPreferenceStore and
// may hand the same store to the next launch to see what a restart sees.
//
// Callers may rely on:
//  - a value that Set* returned from is what Get* returns, in this launch and the next;
//  - a key holds one value of one kind: SetInt over a text replaces it, GetInt of a text key
//    (or a key whose stored value cannot be read) returns the default;
//  - no call throws; a failing store logs a plain sentence and answers with the default.
// Main thread only.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

using PrefValue = std::variant<int, std::string>;

class PreferenceStore {
 public:
  virtual ~PreferenceStore() = default;

  // The value under `key`, or nothing when the key is absent or its value cannot be read.
  virtual std::optional<PrefValue> Get(std::string_view key) = 0;
  // Stores `value` under `key` (durably, for a persistent store) before returning; false (and
  // a log line) when it could not be stored.
  virtual bool Set(std::string_view key, const PrefValue& value) = 0;
  // Removes `key`; true if it was there.
  virtual bool Delete(std::string_view key) = 0;
  virtual bool Has(std::string_view key) = 0;
  // Copies what `from` holds to `to` exactly as stored: the same kind and the same bytes, even
  // a value Get cannot read (a persistent store may hold kinds it never writes). False when
  // `from` is absent or the copy could not be stored.
  virtual bool Copy(std::string_view from, std::string_view to);
  // Makes everything stored so far as durable as the store can (a persistent store's writes
  // already are; this also folds its log into the main file). False when that failed.
  virtual bool Save() { return true; }

  // Typed helpers over the four operations above.
  int GetInt(std::string_view key, int defaultValue = 0);
  std::string GetString(std::string_view key, std::string_view defaultValue = {});
  bool SetInt(std::string_view key, int value) { return Set(key, PrefValue(value)); }
  bool SetString(std::string_view key, std::string_view value) {
    return Set(key, PrefValue(std::string(value)));
  }
};

// Keeps everything in this object: for tests, and the fallback of a launch without a store.
class MemoryPreferenceStore final : public PreferenceStore {
 public:
  std::optional<PrefValue> Get(std::string_view key) override;
  bool Set(std::string_view key, const PrefValue& value) override;
  bool Delete(std::string_view key) override;
  bool Has(std::string_view key) override;
  size_t size() const { return values_.size(); }

 private:
  std::map<std::string, PrefValue, std::less<>> values_;
};

// The game's view of the launch's store.
class Prefs {
 public:
  static int GetInt(std::string_view key, int defaultValue = 0);
  static void SetInt(std::string_view key, int value);
  static std::string GetString(std::string_view key, std::string_view defaultValue = {});
  static void SetString(std::string_view key, std::string_view value);
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  // See PreferenceStore::Copy.
  static bool CopyKey(std::string_view from, std::string_view to);
  // Every write is already durable when it returns; Save is for callers that want to say so.
  static void Save();

  // Binds the current launch to `store` (shared, so a test can give the next launch the same
  // one). Passing nullptr goes back to the in-memory fallback.
  static void Install(std::shared_ptr<PreferenceStore> store);
  // The store the facade uses now: the installed one, or the launch's in-memory fallback.
  static PreferenceStore& store();
  // The same store as a shared handle, to hand to the next launch:
  //   auto disk = Prefs::shared(); /* relaunch */ Prefs::Install(disk);
  static std::shared_ptr<PreferenceStore> shared();
};

// Where the game keeps its files: $XDG_DATA_HOME/voltlift when that is an absolute path,
// otherwise ~/.local/share/voltlift. Not created here.
std::filesystem::path DefaultDataDirectory();
// The directory in use: the one set with SetDataDirectory (the app's --data-dir), else the
// default above. Process-wide, like the command line it comes from.
std::filesystem::path DataDirectory();
// Overrides the data directory (made absolute); an empty path goes back to the default.
void SetDataDirectory(const std::filesystem::path& directory);

}  // namespace engine
