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
  // path + ".broken", or, when earlier ones are still there, ".broken-2" up to ".broken-5"; with
  // all five kept, the newest copy gives way to the new one, so the first evidence stays and the
  // folder cannot fill up. The store then starts empty. A broken file that cannot be set aside
  // is left as it is, and the store keeps its values in memory only; so is a file that is not
  // the player's own regular file (a link, a pipe, a folder, another user's, or one over
  // kMaxFileBytes), which is never waited on. Temporaries that a save cut short (a kill, a
  // crash) left beside the file are removed.
  explicit DevicePreferencesStore(std::string path);

  // Copies of broken files kept beside the store at most.
  static constexpr int kBrokenCopies = 5;
  // A few keys of a consent form take a few kilobytes; anything this large is not ours.
  static constexpr long kMaxFileBytes = 1024 * 1024;

  bool HasKey(std::string_view key) const override;
  int64_t GetInt(std::string_view key, int64_t defaultValue = 0) const override;
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const override;
  void SetInt(std::string_view key, int64_t value) override;
  void SetString(std::string_view key, std::string_view value) override;
  void DeleteKey(std::string_view key) override;

  size_t size() const { return values_.size(); }
  // "PATH: why" when the file at the path was not the player's own regular file and the store
  // keeps to memory; empty otherwise.
  const std::string& refused() const { return refused_; }

 private:
  void Load();
  void Save();
  void RemoveStrayTemporaries() const;

  std::optional<std::string> path_;
  std::map<std::string, std::variant<int64_t, std::string>, std::less<>> values_;
  bool saveFailed_ = false;
  std::string refused_;
};

}  // namespace sdk
