/*
 * Builds and probes asset file paths. AssetPath checks a name purely as text and does not touch
 * the disk, so a returned path may not exist; FileExists asks the file system. FindFont uses
 * FileExists to try candidates in order of preference and returns the first hit.
 */
#include "backend/gles/assets.h"

#include <sys/stat.h>

#include <cstdlib>

#include "engine/log.h"

namespace backend {

namespace {
bool PlainPart(std::string_view part) {
  if (part.empty() || part == "." || part == "..") return false;
  for (char c : part) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == ' ' || c == '_' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}
}  // namespace

std::string AssetPath(const std::string& root, std::string_view folder, std::string_view name,
                      std::string_view extension) {
  if (name.empty() || name.size() > 128) return {};
  size_t start = 0;
  while (true) {
    // Each part between slashes is checked alone, so "/a", "a//b" and "a/" fail on their empty
    // part and "a/../b" on its dots.
    size_t slash = name.find('/', start);
    std::string_view part =
        name.substr(start, slash == std::string_view::npos ? slash : slash - start);
    if (!PlainPart(part)) return {};
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  std::string path = root;
  if (!path.empty() && path.back() != '/') path += '/';
  // Only `name` has been checked by now; `folder` and `extension` are joined as given.
  path.append(folder).append("/").append(name).append(extension);
  return path;
}

bool FileExists(const std::string& path) {
  struct stat info {};
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string FindFont(const std::string& assetsDir) {
  const char* faces[] = {"DejaVuSans-Bold.ttf", "DejaVuSans.ttf"};
  for (const char* face : faces)
    if (std::string path = assetsDir + "/fonts/" + face; FileExists(path)) return path;
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  const std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
  // Faces are the outer loop, so a bold face in the last folder wins over a regular one in the
  // first.
  for (const char* face : faces)
    for (size_t start = 0; start <= list.size();) {
      size_t end = list.find(':', start);
      if (end == std::string::npos) end = list.size();
      const std::string dir = list.substr(start, end - start);
      // Advances before the skip below, or a relative folder would be tried forever. After the
      // last folder `end` is list.size(), so `start` passes it and the loop ends.
      start = end + 1;
      if (dir.empty() || dir[0] != '/') continue;  // a relative folder would depend on where we run
      if (std::string path = dir + "/fonts/truetype/dejavu/" + face; FileExists(path)) {
        engine::Debug::Log("The game's own font is not in " + assetsDir +
                           "/fonts; drawing text with the system's " + path + ".");
        return path;
      }
    }
  engine::Debug::LogError("No font in " + assetsDir +
                          "/fonts nor among the system's DejaVu fonts (fonts-dejavu-core, "
                          "fonts/truetype/dejavu/ under $XDG_DATA_DIRS); text will not be drawn.");
  return "";
}

}  // namespace backend
