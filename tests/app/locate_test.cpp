// Where the program looks for its content and assets: a build reads its own assets and its
// source tree's content; any other copy is an installed one, whose data folder is found from
// the program's own folder, so a moved prefix still works and the source tree is never read.
#include "locate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

bool Under(const std::string& path, const fs::path& folder) {
  const std::string prefix = folder.lexically_normal().string() + "/";
  return path.rfind(prefix, 0) == 0;
}

TEST(LocateGameFiles, ABuildReadsItsTreeAndAnyOtherCopyItsOwnInstalledDataFolder) {
  const app::GameFiles build = app::GameFilesOf(VOLTLIFT_EXE);
  EXPECT_FALSE(build.installed);
  EXPECT_TRUE(fs::is_directory(fs::path(build.content) / "levels")) << build.content;
  EXPECT_TRUE(fs::is_directory(build.assets)) << build.assets;

  const fs::path sourceContent = build.content;
  for (const char* prefix : {"/usr", "/opt/voltlift", "/home/player/.local", "/moved/elsewhere"}) {
    SCOPED_TRACE(prefix);
    for (const char* bin : {"bin", "games"}) {
      const app::GameFiles copy = app::GameFilesOf(std::string(prefix) + "/" + bin + "/voltlift");
      EXPECT_TRUE(copy.installed);
      EXPECT_TRUE(Under(copy.content, prefix)) << copy.content;
      EXPECT_TRUE(Under(copy.assets, prefix)) << copy.assets;
      EXPECT_EQ(fs::path(copy.content).filename(), "content");
      EXPECT_EQ(fs::path(copy.assets).parent_path(), fs::path(copy.content).parent_path());
      EXPECT_NE(fs::path(copy.content), sourceContent);
    }
  }
  // The same layout under two prefixes differs by the prefix alone.
  const app::GameFiles a = app::GameFilesOf("/a/games/voltlift");
  const app::GameFiles b = app::GameFilesOf("/b/c/games/voltlift");
  EXPECT_EQ(a.content.substr(2), b.content.substr(4));
}

}  // namespace
