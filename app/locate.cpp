#include "locate.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "state/content_files.h"

namespace app {

namespace fs = std::filesystem;

namespace {

fs::path ExecutableDir(const char* argv0) {
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error && argv0) self = fs::absolute(argv0, error);
  return error ? fs::path() : self.parent_path();
}

bool IsDir(const fs::path& p) {
  std::error_code error;
  return !p.empty() && fs::is_directory(p, error);
}

std::string FromEnv(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : std::string();
}

}  // namespace

GameFiles LocateGameFiles(const char* argv0) {
  GameFiles files;
  const fs::path bin = ExecutableDir(argv0);
  const fs::path share = bin.empty() ? fs::path() : bin.parent_path() / "share" / "voltlift";
  files.content = FromEnv("VOLTLIFT_CONTENT_DIR");
  if (files.content.empty() && IsDir(share / "content"))
    files.content = (share / "content").string();
  if (files.content.empty()) files.content = game::ContentDir();  // the source tree of this build
  files.assets = FromEnv("VOLTLIFT_ASSETS_DIR");
  if (files.assets.empty() && IsDir(share / "assets")) files.assets = (share / "assets").string();
  return files;
}

}  // namespace app
