/*
 * Keeps whole numbers and texts by key in a map and, when built with a path, mirrors the map to a
 * JSON file. Load fills the map once, in the constructor; after that, reads come from memory and
 * each change rewrites the whole file through Save. A failed save does not undo the change in
 * memory.
 */
#include "sdk/device_preferences_store.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "engine/log.h"
#include "engine/private_file.h"

namespace sdk {

namespace {
using Json = nlohmann::ordered_json;
}

DevicePreferencesStore::DevicePreferencesStore(std::string path) : path_(std::move(path)) {
  Load();
}

void DevicePreferencesStore::Load() {
  std::error_code ec;
  if (!std::filesystem::exists(*path_, ec)) return;
  std::ifstream in(*path_, std::ios::binary);
  // With exceptions off, a syntax error gives a discarded value. Valid JSON that is not an object,
  // such as [1], is treated the same way.
  Json doc = Json::parse(in, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    std::string aside = *path_ + ".broken";
    std::filesystem::rename(*path_, aside, ec);
    engine::Debug::LogError("The device preferences file " + *path_ +
                            " is broken; it was set aside as " + aside +
                            " and the store starts empty.");
    return;
  }
  for (const auto& [key, value] : doc.items()) {
    // 3 and "3" are kept with their types, while 3.0, true and null are skipped. Save writes just
    // what is in the map, so a skipped key leaves the file at the next successful save.
    if (value.is_number_integer())
      values_[key] = value.get<int64_t>();
    else if (value.is_string())
      values_[key] = value.get<std::string>();
    else
      engine::Debug::LogWarning("The device preference '" + key +
                                "' is neither a whole number nor a text; it is ignored.");
  }
}

void DevicePreferencesStore::Save() {
  if (!path_) return;
  Json doc = Json::object();
  for (const auto& entry : values_)
    std::visit([&](const auto& v) { doc[entry.first] = v; }, entry.second);
  // Written beside the file under a fresh name and renamed over it, so a crash leaves the old
  // or the new file, and nothing put in the way beforehand is written through.
  std::error_code ec;
  std::filesystem::path parent = std::filesystem::path(*path_).parent_path();
  if (!parent.empty() && !std::filesystem::is_directory(parent, ec))
    std::filesystem::create_directories(parent, ec);
  std::string temp, why;
  int fd = engine::CreatePrivateTemporary(*path_, temp, why);
  bool ok = fd >= 0;
  if (ok) {
    // The data is flushed before the rename, so the final name is not given to a file whose
    // content has yet to reach the disk.
    ok = engine::WriteAll(fd, doc.dump(2, ' ', false, Json::error_handler_t::replace) + '\n') &&
         ::fsync(fd) == 0;
    // close comes first in the condition, so the descriptor is closed after a failed write too.
    ok = ::close(fd) == 0 && ok;
  }
  if (ok) {
    std::filesystem::rename(temp, *path_, ec);
    ok = !ec;
  }
  if (!ok) {
    if (!temp.empty()) std::filesystem::remove(temp, ec);
    // Logged once per run of failures: the flag stays set until a save succeeds.
    if (!saveFailed_)
      engine::Debug::LogError("The device preferences cannot be saved to " + *path_ +
                              "; changes are kept in memory only." +
                              (why.empty() ? "" : " : " + why));
    saveFailed_ = true;
    return;
  }
  saveFailed_ = false;
}

bool DevicePreferencesStore::HasKey(std::string_view key) const {
  return values_.contains(key);
}

int64_t DevicePreferencesStore::GetInt(std::string_view key, int64_t defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  // The type must match: for a key holding the text "5" this returns the default, as nothing is
  // converted.
  if (const auto* n = std::get_if<int64_t>(&it->second)) return *n;
  return defaultValue;
}

std::string DevicePreferencesStore::GetString(std::string_view key,
                                              std::string_view defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::string(defaultValue);
  if (const auto* s = std::get_if<std::string>(&it->second)) return *s;
  return std::string(defaultValue);
}

void DevicePreferencesStore::SetInt(std::string_view key, int64_t value) {
  values_[std::string(key)] = value;
  Save();
}

void DevicePreferencesStore::SetString(std::string_view key, std::string_view value) {
  values_[std::string(key)] = std::string(value);
  Save();
}

void DevicePreferencesStore::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end()) return;
  values_.erase(it);
  Save();
}

}  // namespace sdk
