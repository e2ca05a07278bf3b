/*
 * Keeps the window size as a small JSON object, read by one function and written by the other.
 * Both hold it to the same range, so a size that was saved passes the check on loading. Failures
 * come back as nullopt or false, and the caller carries on without a stored size.
 */
#include "window_size.h"

#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>

#include "engine/log.h"
#include "engine/private_file.h"

namespace app {

namespace {

constexpr const char* kFile = "window.json";

// A missing key arrives here as null and fails the integer test, as does 800.0. The bounds
// themselves pass: 64 is taken, 63 is not.
bool Usable(const nlohmann::json& v) {
  return v.is_number_integer() && v.get<int64_t>() >= kSmallestWindow &&
         v.get<int64_t>() <= kLargestWindow;
}

}  // namespace

std::optional<WindowSize> LoadWindowSize(const std::filesystem::path& dataDirectory) {
  const std::filesystem::path path = dataDirectory / kFile;
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return std::nullopt;
  // Two numbers take a few bytes: anything much longer is not ours.
  std::ifstream in(path, std::ios::binary);
  // The read hits end of file only when the file is shorter than the buffer, so 4095 bytes is the
  // longest accepted.
  std::string text(4096, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  const bool whole = in.eof() && !in.bad();
  text.resize(static_cast<size_t>(in.gcount()));
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  // is_object has to come before value(), which throws on other JSON types.
  if (!whole || doc.is_discarded() || !doc.is_object() ||
      !Usable(doc.value("width", nlohmann::json())) ||
      !Usable(doc.value("height", nlohmann::json()))) {
    engine::Debug::LogWarning(
        "The window size in " + path.string() + " is not two whole numbers of points from " +
        std::to_string(kSmallestWindow) + " to " + std::to_string(kLargestWindow) +
        "; the window opens at its default size.");
    return std::nullopt;
  }
  return WindowSize{doc["width"].get<int>(), doc["height"].get<int>()};
}

bool SaveWindowSize(const std::filesystem::path& dataDirectory, WindowSize size) {
  const std::filesystem::path path = dataDirectory / kFile;
  if (size.width < kSmallestWindow || size.height < kSmallestWindow ||
      size.width > kLargestWindow || size.height > kLargestWindow)
    return false;
  const std::string text =
      nlohmann::json{{"width", size.width}, {"height", size.height}}.dump() + "\n";
  // Written beside the file under a fresh name and renamed over it: a crash leaves the old size
  // or the new one, and nothing put in the way is written through.
  std::string temp, why;
  const int fd = engine::CreatePrivateTemporary(path, temp, why);
  bool ok = fd >= 0;
  if (ok) {
    ok = engine::WriteAll(fd, text);
    // close stands first in the && so the descriptor is closed even after a failed write; a failed
    // close also stops the rename.
    ok = ::close(fd) == 0 && ok;
  }
  std::error_code error;
  if (ok) {
    std::filesystem::rename(temp, path, error);
    ok = !error;
    if (error) why = error.message();
  }
  if (!ok) {
    // This call overwrites error, so the rename's message was copied into why beforehand.
    if (!temp.empty()) std::filesystem::remove(temp, error);
    engine::Debug::LogWarning("The window size cannot be kept in " + path.string() + " : " + why);
  }
  return ok;
}

}  // namespace app
