#include "backend/gles/assets.h"

#include <sys/stat.h>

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
    size_t slash = name.find('/', start);
    std::string_view part =
        name.substr(start, slash == std::string_view::npos ? slash : slash - start);
    if (!PlainPart(part)) return {};
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  std::string path = root;
  if (!path.empty() && path.back() != '/') path += '/';
  path.append(folder).append("/").append(name).append(extension);
  return path;
}

bool FileExists(const std::string& path) {
  struct stat info {};
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace backend
