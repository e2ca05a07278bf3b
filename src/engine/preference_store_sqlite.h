// The persistent preference store: one SQLite file, <directory>/prefs.sqlite3, with one table
// prefs(key TEXT PRIMARY KEY, value) holding whole numbers as INTEGER and texts as TEXT.
//
// Durability: write-ahead log with synchronous=FULL, and every Set or Delete is its own
// transaction, so a write that returned survives the process being killed and the device losing
// power right after, and a write cut short leaves the previous value whole.
//
// Opening never fails. A file that is not a usable store (empty, not a database, damaged, or
// with another layout) is renamed to prefs.sqlite3.corrupt-<UTC time> next to it, never
// deleted, and a fresh store is made in its place; the same happens if damage shows up later.
// If the file cannot be used for any other reason (no permission, read-only, another user's,
// locked by another process, disk full), it is left alone and this launch keeps its values in
// memory. Each case is logged. The directory is used where it really is (a linked folder is
// followed); only a link in place of the file itself is refused.
// The file is created with mode 0600 (under a temporary name, renamed into place once it holds
// its table) and a missing directory with mode 0700.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/preference_store.h"

namespace engine {

class SqlitePreferenceStore final : public PreferenceStore {
 public:
  static constexpr const char* kFileName = "prefs.sqlite3";

  explicit SqlitePreferenceStore(const std::filesystem::path& directory);
  ~SqlitePreferenceStore() override;
  SqlitePreferenceStore(const SqlitePreferenceStore&) = delete;
  SqlitePreferenceStore& operator=(const SqlitePreferenceStore&) = delete;

  std::optional<PrefValue> Get(std::string_view key) override;
  bool Set(std::string_view key, const PrefValue& value) override;
  bool Delete(std::string_view key) override;
  bool Has(std::string_view key) override;
  bool Copy(std::string_view from, std::string_view to) override;
  bool Save() override;

  const std::filesystem::path& path() const;
  // False when the file could not be used and values last only for this launch; then why.
  bool persistent() const;
  const std::string& failure() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Opens (or makes) the store in DataDirectory() and installs it for the current launch.
std::shared_ptr<SqlitePreferenceStore> InstallDefaultPreferenceStore();

}  // namespace engine
