#include "sdk/device_preferences_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>
#include <vector>

#include "engine/log.h"
#include "engine/private_file.h"

namespace sdk {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// A save's temporary beside `file`: its name + ".tmp-" + the six letters and digits that
// engine::CreatePrivateTemporary (mkostemp) picks.
bool IsSaveTemporary(const std::string& name, const std::string& file) {
  const std::string prefix = file + ".tmp-";
  return name.size() == prefix.size() + 6 && name.starts_with(prefix) &&
         std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     [](unsigned char c) { return std::isalnum(c) != 0; });
}

std::string BrokenCopyName(const std::string& path, int copy) {
  return path + ".broken" + (copy == 1 ? "" : "-" + std::to_string(copy));
}

// Moves the broken file at `path` to the first free copy name; with every name taken, the last
// gives way if it is a file (one of our copies; `replaced` says so). Returns the name, or empty
// with `why`.
std::string SetBrokenFileAside(const std::string& path, bool& replaced, std::string& why) {
  std::error_code ec;
  replaced = false;
  for (int copy = 1; copy <= DevicePreferencesStore::kBrokenCopies; ++copy) {
    const std::string aside = BrokenCopyName(path, copy);
    const fs::file_status status = fs::symlink_status(aside, ec);
    if (fs::exists(status)) {
      if (copy < DevicePreferencesStore::kBrokenCopies) continue;
      if (!fs::is_regular_file(status)) {
        why = aside + " is in the way and is not an earlier copy";
        return {};
      }
      replaced = true;
    }
    fs::rename(path, aside, ec);
    if (ec) {
      why = ec.message();
      return {};
    }
    return aside;
  }
  return {};
}

// The file's text, read as the game's other data files are: not through a link, never waiting
// on a pipe, only a regular file of the player's own. False with why when it cannot be read.
bool ReadOwnFile(const std::string& path, std::string& text, std::string& why) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0)
    why = std::strerror(errno);
  else if (!S_ISREG(st.st_mode))
    why = "it is not a regular file";
  else if (st.st_uid != ::geteuid())
    why = "it belongs to another user";
  else if (st.st_size > DevicePreferencesStore::kMaxFileBytes)
    why = "it is larger than " + std::to_string(DevicePreferencesStore::kMaxFileBytes) + " bytes";
  if (!why.empty()) {
    ::close(fd);
    return false;
  }
  char buffer[8192];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) why = std::strerror(errno);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return why.empty();
}

}  // namespace

DevicePreferencesStore::DevicePreferencesStore(std::string path) : path_(std::move(path)) {
  RemoveStrayTemporaries();
  Load();
}

void DevicePreferencesStore::RemoveStrayTemporaries() const {
  const fs::path file(*path_);
  const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
  std::vector<fs::path> strays;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!IsSaveTemporary(it->path().filename().string(), file.filename().string())) continue;
    // Only a plain file of ours: what someone else put under such a name is left alone.
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
      strays.push_back(it->path());
  }
  for (const fs::path& stray : strays)
    if (fs::remove(stray, ec))
      engine::Debug::Log("Removed " + stray.string() +
                         ", left by a save of the device preferences that was cut short.");
}

void DevicePreferencesStore::Load() {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(*path_, ec))) return;
  std::string text, unreadable;
  if (!ReadOwnFile(*path_, text, unreadable)) {
    // Not ours to read or to replace: what is there stays, and nothing is saved over it.
    engine::Debug::LogError("The device preferences file " + *path_ + " cannot be read (" +
                            unreadable + "); the device preferences are kept in memory only.");
    refused_ = *path_ + ": " + unreadable;
    path_.reset();
    return;
  }
  Json doc = Json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    std::string why;
    bool replaced = false;
    const std::string aside = SetBrokenFileAside(*path_, replaced, why);
    if (aside.empty()) {
      // Saving would write over the only copy of what went wrong.
      engine::Debug::LogError("The device preferences file " + *path_ +
                              " is broken and could not be set aside; it is left as it is and "
                              "the device preferences are kept in memory only: " +
                              why);
      path_.reset();
      return;
    }
    engine::Debug::LogError(
        "The device preferences file " + *path_ + " is broken; it was set aside as " + aside +
        (replaced ? " (in place of the newest of the " + std::to_string(kBrokenCopies) +
                        " earlier copies, so the first ones are kept)"
                  : "") +
        " and the store starts empty.");
    return;
  }
  for (const auto& [key, value] : doc.items()) {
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
