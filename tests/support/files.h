// Small file helpers for tests that look at what a run left behind.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace testing_support {

// The whole file, byte for byte; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A folder of one test's own, made fresh under the system's temporary folder by mkdtemp and
// removed with everything in it when the object goes. Two copies of the suite on one machine
// (two clones, parallel CI jobs) never meet in it, and nothing an earlier run left is read.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& prefix = "voltlift") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
      throw std::runtime_error("no temporary folder could be made from " + pattern);
    path_ = pattern;
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir() {
    std::error_code ec;
    // A test may have taken its own rights away from a folder in here; give them back first.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    for (auto it = std::filesystem::recursive_directory_iterator(
             path_, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      if (it->is_directory(ec) && !it->is_symlink(ec))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }

  const std::filesystem::path& path() const { return path_; }
  std::string string() const { return path_.string(); }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }
  // A path in here that holds nothing: whatever an earlier step of the test left under `name`
  // is removed. The folder itself is not made, for runs that must make it themselves.
  std::filesystem::path Fresh(const std::string& name) const {
    std::error_code ec;
    std::filesystem::remove_all(path_ / name, ec);
    return path_ / name;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace testing_support
