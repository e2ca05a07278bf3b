/*
 * Works out the content and assets folders from the running program's own path. LocateGameFiles
 * resolves that path, GameFilesOf chooses between the build's folders and an installed layout, and
 * the environment is applied last so it can replace either folder alone.
 */
#include "locate.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifndef VOLTLIFT_BUILD_APP_DIR
#define VOLTLIFT_BUILD_APP_DIR ""
#endif
#ifndef VOLTLIFT_SOURCE_CONTENT_DIR
#define VOLTLIFT_SOURCE_CONTENT_DIR ""
#endif
#ifndef VOLTLIFT_BUILD_ASSETS_DIR
#define VOLTLIFT_BUILD_ASSETS_DIR ""
#endif
#ifndef VOLTLIFT_DATA_FROM_BIN
#define VOLTLIFT_DATA_FROM_BIN "../share/voltlift"
#endif

namespace app {

namespace fs = std::filesystem;

namespace {

// Empty when both ways fail. A successful fs::absolute clears the error left by read_symlink, so
// one error code serves both.
fs::path Executable(const char* argv0) {
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error && argv0) self = fs::absolute(argv0, error);
  return error ? fs::path() : self;
}

std::string FromEnv(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : std::string();
}

// fs::equivalent compares what the paths resolve to, so symlinks and different spellings match; a
// missing folder counts as different.
bool SameFolder(const fs::path& a, const fs::path& b) {
  std::error_code error;
  return !a.empty() && !b.empty() && fs::equivalent(a, b, error) && !error;
}

}  // namespace

GameFiles GameFilesOf(const std::string& executable) {
  GameFiles files;
  const fs::path bin = fs::path(executable).parent_path();
  if (SameFolder(bin, VOLTLIFT_BUILD_APP_DIR)) {
    files.content = VOLTLIFT_SOURCE_CONTENT_DIR;  // the source tree this build was made from
    files.assets = VOLTLIFT_BUILD_ASSETS_DIR;
    return files;
  }
  files.installed = true;
  // From /opt/bin, "../share/voltlift" gives /opt/share/voltlift; this works on the text alone, so
  // the folder need not exist.
  const fs::path data = (bin / VOLTLIFT_DATA_FROM_BIN).lexically_normal();
  files.content = (data / "content").string();
  files.assets = (data / "assets").string();
  return files;
}

GameFiles LocateGameFiles(const char* argv0) {
  const fs::path self = Executable(argv0);
  GameFiles files = GameFilesOf(self.string());
  if (std::string dir = FromEnv("VOLTLIFT_CONTENT_DIR"); !dir.empty()) files.content = dir;
  if (std::string dir = FromEnv("VOLTLIFT_ASSETS_DIR"); !dir.empty()) files.assets = dir;
  return files;
}

}  // namespace app
