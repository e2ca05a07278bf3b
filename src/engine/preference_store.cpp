/*
 * Gives game code typed access to preferences and decides which directory the game's files belong
 * in. The static Prefs calls look up the current launch's slot each time and forward to the store
 * installed there, or to an in-memory one created on first need. The typed getters and the default
 * copy are built on a store's own Get and Set, so a new kind of store gets them for free. The data
 * directory is separate state, shared by the whole process rather than held per launch.
 */
#include "engine/preference_store.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "engine/engine.h"
#include "engine/log.h"

namespace engine {

// ---------------------------------------------------------------- typed helpers

int PreferenceStore::GetInt(std::string_view key, int defaultValue) {
  auto value = Get(key);
  // A missing key and a value of the other kind both leave the pointer null, so both end at the
  // default.
  if (const int* i = value ? std::get_if<int>(&*value) : nullptr) return *i;
  return defaultValue;
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view defaultValue) {
  auto value = Get(key);
  // The text is moved out of the local optional, which is about to be destroyed, so the stored
  // value is untouched.
  if (std::string* s = value ? std::get_if<std::string>(&*value) : nullptr) return std::move(*s);
  return std::string(defaultValue);
}

bool PreferenceStore::Copy(std::string_view from, std::string_view to) {
  auto value = Get(from);
  // Get returned its own copy, so the write cannot disturb the value being read, even when both
  // keys are the same.
  return value && Set(to, *value);
}

// ---------------------------------------------------------------- in memory

std::optional<PrefValue> MemoryPreferenceStore::Get(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

bool MemoryPreferenceStore::Set(std::string_view key, const PrefValue& value) {
  // The map's transparent comparison searches by view; a key string is built only when a new entry
  // is inserted.
  auto it = values_.find(key);
  if (it == values_.end())
    values_.emplace(std::string(key), value);
  else
    it->second = value;
  return true;
}

bool MemoryPreferenceStore::Delete(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end()) return false;
  values_.erase(it);
  return true;
}

bool MemoryPreferenceStore::Has(std::string_view key) {
  return values_.find(key) != values_.end();
}

// ---------------------------------------------------------------- the launch's store

namespace {
// Lives as long as the launch, so a new launch never sees the last one's store by accident.
struct PrefsSlot final : System {
  std::shared_ptr<PreferenceStore> installed;
  // Stays in the slot once made, so installing nullptr later brings back the values it already
  // held.
  std::shared_ptr<PreferenceStore> fallback;
};

const std::shared_ptr<PreferenceStore>& CurrentShared() {
  auto& slot = Engine::Current().GetSystem<PrefsSlot>();
  if (slot.installed) return slot.installed;
  // Creating the fallback only once also keeps the warning below to one per launch.
  if (!slot.fallback) {
    slot.fallback = std::make_shared<MemoryPreferenceStore>();
    Debug::LogWarning(
        "No preference store was installed; preferences are kept in memory for this launch "
        "only.");
  }
  return slot.fallback;
}
PreferenceStore& Current() {
  return *CurrentShared();
}
}  // namespace

int Prefs::GetInt(std::string_view key, int defaultValue) {
  return Current().GetInt(key, defaultValue);
}
void Prefs::SetInt(std::string_view key, int value) {
  Current().SetInt(key, value);
}
std::string Prefs::GetString(std::string_view key, std::string_view defaultValue) {
  return Current().GetString(key, defaultValue);
}
void Prefs::SetString(std::string_view key, std::string_view value) {
  Current().SetString(key, value);
}
bool Prefs::HasKey(std::string_view key) {
  return Current().Has(key);
}
void Prefs::DeleteKey(std::string_view key) {
  Current().Delete(key);
}
bool Prefs::CopyKey(std::string_view from, std::string_view to) {
  return Current().Copy(from, to);
}
void Prefs::Save() {
  Current().Save();
}

// Replaces the slot's share of the previous store; a reference obtained from store() keeps nothing
// alive, whereas a handle from shared() does.
void Prefs::Install(std::shared_ptr<PreferenceStore> store) {
  Engine::Current().GetSystem<PrefsSlot>().installed = std::move(store);
}

PreferenceStore& Prefs::store() {
  return Current();
}
std::shared_ptr<PreferenceStore> Prefs::shared() {
  return CurrentShared();
}

// ---------------------------------------------------------------- data directory

namespace {
std::filesystem::path& DataDirectoryOverride() {
  static std::filesystem::path directory;
  return directory;
}
}  // namespace

std::filesystem::path DataDirectory() {
  const auto& set = DataDirectoryOverride();
  return set.empty() ? DefaultDataDirectory() : set;
}

void SetDataDirectory(const std::filesystem::path& directory) {
  if (directory.empty()) {
    DataDirectoryOverride().clear();
    return;
  }
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(directory, ec);
  // Resolved once, here, so a later change of working directory does not move the data:
  // "a/../saves" set from /srv becomes /srv/saves. If resolving fails, the path is kept as given,
  // only normalized.
  DataDirectoryOverride() = (ec ? directory : absolute).lexically_normal();
}

std::filesystem::path DefaultDataDirectory() {
  // Relative values of XDG_DATA_HOME are invalid and must be ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
    return std::filesystem::path(xdg) / "voltlift";
  std::filesystem::path home;
  // A relative or unset HOME is passed over in favour of the user's entry in the password
  // database.
  if (const char* h = std::getenv("HOME"); h && h[0] == '/') {
    home = h;
  } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') {
    home = pw->pw_dir;
  } else {
    Debug::LogWarning("No home directory is known; game data goes to the current directory.");
    std::error_code ec;
    std::filesystem::path cwd = std::filesystem::current_path(ec);
    return (ec ? std::filesystem::path(".") : cwd) / "voltlift-data";
  }
  return home / ".local" / "share" / "voltlift";
}

}  // namespace engine
