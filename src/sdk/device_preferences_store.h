// The device's application preferences as our platform keeps them: in memory, or also in a JSON
// file (in the data directory) written after every change, so values survive a relaunch.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "platform/device_preferences.h"

namespace sdk {

class DevicePreferencesStore final : public platform::DevicePreferences {
 public:
  // In memory only.
  DevicePreferencesStore() = default;
  // Backed by `path`: loads it when present. A broken file is logged and set aside as
  // path + ".broken" (never overwritten unseen); the store then starts empty.
  explicit DevicePreferencesStore(std::string path);

  bool HasKey(std::string_view key) const override;
  int64_t GetInt(std::string_view key, int64_t defaultValue = 0) const override;
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const override;
  void SetInt(std::string_view key, int64_t value) override;
  void SetString(std::string_view key, std::string_view value) override;
  void DeleteKey(std::string_view key) override;

  size_t size() const { return values_.size(); }

 private:
  void Load();
  void Save();

  std::optional<std::string> path_;
  std::map<std::string, std::variant<int64_t, std::string>, std::less<>> values_;
  bool saveFailed_ = false;
};

}  // namespace sdk
