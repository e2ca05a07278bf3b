// The preference store of the browser build: the page's localStorage, one item per key under
// "voltlift." + key, holding "i:" + the number for whole numbers and "s:" + the text for texts,
// so the saved game ("GameData") is the same JSON record as on a device and readable in the
// browser's tools.
//
// Storage that is unavailable (blocked, private modes that refuse it) or full gives one warning;
// from then on this launch keeps the values it could not store in memory and plays on, reading
// its own writes back. An item that cannot be read (no tag) is treated as absent, with a warning.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/preference_store.h"

namespace backend {

// Where a WebPreferenceStore keeps its items; the browser's localStorage in the page, a map in
// tests of the store's own logic.
class WebStorage {
 public:
  virtual ~WebStorage() = default;
  virtual bool available() = 0;
  virtual std::optional<std::string> GetItem(const std::string& key) = 0;
  virtual bool SetItem(const std::string& key, const std::string& value) = 0;  // false: refused
  virtual void RemoveItem(const std::string& key) = 0;
};

// The page's localStorage (the browser build only).
std::unique_ptr<WebStorage> MakeLocalStorage();

class WebPreferenceStore final : public engine::PreferenceStore {
 public:
  static constexpr const char* kPrefix = "voltlift.";

  explicit WebPreferenceStore(std::unique_ptr<WebStorage> storage);

  std::optional<engine::PrefValue> Get(std::string_view key) override;
  bool Set(std::string_view key, const engine::PrefValue& value) override;
  bool Delete(std::string_view key) override;
  bool Has(std::string_view key) override;

  // False once the browser refused a write or had no storage: values last only for this page.
  bool persistent() const { return persistent_; }

 private:
  void Refused(const char* why);

  std::unique_ptr<WebStorage> storage_;
  bool persistent_ = true;
  // What this launch could not store: written values, and keys deleted (nullopt).
  std::map<std::string, std::optional<engine::PrefValue>, std::less<>> unsaved_;
};

// Installs a WebPreferenceStore on the page's storage for the current launch.
std::shared_ptr<WebPreferenceStore> InstallWebPreferenceStore();

}  // namespace backend
