// The window's size is kept in the data directory between runs: what was written is read back,
// a file that holds anything else is said once and opens the default window, and the file is
// replaced whole, private to the player, never written through a link.
#include "window_size.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/files.h"
#include "support/launch_fixture.h"

namespace {

namespace fs = std::filesystem;

class WindowSizeTest : public testing_support::LaunchFixture {};

TEST_F(WindowSizeTest, ReadsBackWhatWasKeptAndOpensTheDefaultOnAnythingElse) {
  const testing_support::ScratchDir scratch("voltlift-window-size");
  EXPECT_FALSE(app::LoadWindowSize(scratch.path()));  // never kept: no line
  EXPECT_EQ(log().Count("window size"), 0);
  ASSERT_TRUE(app::SaveWindowSize(scratch.path(), {432, 768}));
  const std::optional<app::WindowSize> kept = app::LoadWindowSize(scratch.path());
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->width, 432);
  EXPECT_EQ(kept->height, 768);
  struct stat info {};
  ASSERT_EQ(stat((scratch / "window.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  const char* bad[] = {
      "",
      "not json",
      "[432, 768]",
      "{\"width\": 432}",
      "{\"width\": \"432\", \"height\": 768}",
      "{\"width\": 432.5, \"height\": 768}",
      "{\"width\": -432, \"height\": 768}",
      "{\"width\": 10, \"height\": 768}",
      "{\"width\": 432, \"height\": 99999999999}",
  };
  int lines = 0;
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    std::ofstream(scratch / "window.json", std::ios::trunc) << text;
    EXPECT_FALSE(app::LoadWindowSize(scratch.path()));
    EXPECT_EQ(log().Count("opens at its default size"), ++lines);
  }
  std::ofstream(scratch / "window.json", std::ios::trunc)
      << "{\"width\": 432, \"height\": 768}" << std::string(10000, ' ');
  EXPECT_FALSE(app::LoadWindowSize(scratch.path())) << "a long file is not read whole";
  // Out of range is not written.
  EXPECT_FALSE(app::SaveWindowSize(scratch.path(), {0, 768}));
}

TEST_F(WindowSizeTest, IsNeverWrittenThroughALink) {
  const testing_support::ScratchDir scratch("voltlift-window-size");
  std::ofstream(scratch / "elsewhere.txt") << "keep";
  fs::create_symlink(scratch / "elsewhere.txt", scratch / "window.json");
  ASSERT_TRUE(app::SaveWindowSize(scratch.path(), {540, 960}));
  EXPECT_FALSE(fs::is_symlink(scratch / "window.json"));
  std::ifstream kept(scratch / "elsewhere.txt");
  std::string text;
  kept >> text;
  EXPECT_EQ(text, "keep");
  ASSERT_TRUE(app::LoadWindowSize(scratch.path()));
  EXPECT_EQ(app::LoadWindowSize(scratch.path())->width, 540);
}

}  // namespace
