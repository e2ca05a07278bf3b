// Which font the text is drawn with: the game's own (the bold face first) in its assets folder,
// else the system's DejaVu fonts in fonts/truetype/dejavu/ under the folders of $XDG_DATA_DIRS
// (/usr/local/share:/usr/share when unset), else none, which is said.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "backend/gles/assets.h"
#include "engine/log.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one scope, and puts back what was there.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

void Touch(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "font";
}

TEST(FindFont, TheGamesOwnBoldFaceFirstThenTheSystemsThenNoneWithALine) {
  const testing_support::ScratchDir scratch("voltlift-fonts");
  const fs::path both = scratch / "both", regular = scratch / "regular", none = scratch / "none";
  Touch(both / "fonts/DejaVuSans-Bold.ttf");
  Touch(both / "fonts/DejaVuSans.ttf");
  Touch(regular / "fonts/DejaVuSans.ttf");
  fs::create_directories(none);
  const fs::path system = scratch / "system", other = scratch / "other";
  Touch(system / "fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
  Touch(other / "fonts/truetype/dejavu/DejaVuSans.ttf");
  const std::string dirs =
      (scratch / "missing").string() + ":relative:" + other.string() + ":" + system.string();
  struct Case {
    fs::path assets;
    std::optional<std::string> dataDirs;
    std::string expected;
    const char* line;  // said in the log, or nothing
  };
  const Case cases[] = {
      {both, dirs, (both / "fonts/DejaVuSans-Bold.ttf").string(), nullptr},
      {regular, dirs, (regular / "fonts/DejaVuSans.ttf").string(), nullptr},
      // Bold before regular across the system's folders, and only absolute folders count.
      {none, dirs, (system / "fonts/truetype/dejavu/DejaVuSans-Bold.ttf").string(),
       "drawing text with the system's"},
      {none, other.string(), (other / "fonts/truetype/dejavu/DejaVuSans.ttf").string(),
       "drawing text with the system's"},
      {none, (scratch / "missing").string(), "", "text will not be drawn"},
      {none, "relative", "", "text will not be drawn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.assets.string() + " with " + c.dataDirs.value_or("(unset)"));
    const ScopedEnv env("XDG_DATA_DIRS", c.dataDirs);
    engine::LogCapture log;
    EXPECT_EQ(backend::FindFont(c.assets.string()), c.expected);
    EXPECT_EQ(log.Count(c.line ? c.line : "font"), c.line ? 1 : 0);
  }
  // Unset, the system's usual folders are looked in: this machine's DejaVu, where it has them.
  if (fs::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf")) {
    const ScopedEnv unset("XDG_DATA_DIRS", std::nullopt);
    const std::string found = backend::FindFont(none.string());
    EXPECT_NE(found.find("/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"), std::string::npos)
        << found;
  }
}

}  // namespace
