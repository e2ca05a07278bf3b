#include "state/content_files.h"

namespace game {

namespace {

// Set by the app (an installed copy, --content); the build's own folder otherwise.
std::string g_contentDir;

}  // namespace

std::string ContentError(const std::string& file, const std::string& field,
                         const std::string& what) {
  return file + ": " + field + ": " + what;
}

std::string ContentField(const std::string& list, size_t i, const std::string& name) {
  return list + "[" + std::to_string(i) + "]." + name;
}

std::string ContentDir() {
  return g_contentDir.empty() ? std::string(VOLTLIFT_CONTENT_DIR) : g_contentDir;
}

void SetContentDir(std::string dir) {
  g_contentDir = std::move(dir);
}

}  // namespace game
