// Every shipped level played by the careful bot in one campaign, as a player meets them: each
// finished in 20 to 45 s with three batteries or more, and the same seed giving the same event
// log over all of them. And the way the level tool plays one level of a folder under the number
// it stands for.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "campaign.h"
#include "level/level_content.h"
#include "options.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;

app::Options Careful(const fs::path& dir, int levels) {
  app::Options o;
  o.headless = true;
  o.quiet = true;
  o.levels = levels;
  o.seed = 11;
  o.botAds = "decline";
  o.dataDir = dir.string();
  return o;
}

std::string Text(const fs::path& file) {
  std::ifstream in(file);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ShippedLevelsCampaign,
     ACarefulPlayerFinishesEveryLevelInTimeWithThreeBatteriesTheSameEachTime) {
  std::string error;
  const auto levels = game::LoadAllLevels(game::ContentDir() + "/levels", error);
  ASSERT_TRUE(error.empty()) << error;
  ASSERT_GE(levels.size(), 100u);
  const int count = static_cast<int>(levels.size());
  const testing_support::ScratchDir scratch("voltlift-shipped-levels");
  // The twin that checks the event log is left to the plain builds: under a sanitizer one
  // campaign of every level already takes a minute.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  constexpr int kRuns = 1;
#else
  constexpr int kRuns = 2;
#endif
  std::string logs[2];
  for (int run = 0; run < kRuns; ++run) {
    const fs::path dir = scratch.Fresh("run_" + std::to_string(run));
    app::CampaignResult r = app::PlayCampaign(Careful(dir, count));
    ASSERT_TRUE(r.finished) << r.failure;
    ASSERT_EQ(r.rows.size(), levels.size());
    if (run == 0)
      for (int i = 0; i < count; ++i) {
        const app::LevelRow& row = r.rows[static_cast<size_t>(i)];
        const std::string name = "level " + std::to_string(i + 1) + " '" + levels[i].name + "'";
        EXPECT_EQ(row.level, i + 1);
        EXPECT_GE(row.batteries, 3) << name;
        EXPECT_GE(row.runSeconds, 20) << name;
        EXPECT_LE(row.runSeconds, 45) << name;
      }
    logs[run] = Text(dir / "events.jsonl");
  }
  ASSERT_FALSE(logs[0].empty());
  if (kRuns == 2) {
    EXPECT_TRUE(logs[0] == logs[1]) << "the same seed gave two event logs";
  }
}

// A folder holding one level, played as level 57: the level manager plays it (past the last
// level it picks one of those there are), and the row, the energy offer and the bot's mistakes
// are level 57's.
TEST(ShippedLevelsCampaign, OneLevelOfAFolderIsPlayedUnderTheNumberGiven) {
  const testing_support::ScratchDir scratch("voltlift-shipped-levels");
  const fs::path content = scratch.Fresh("one_level");
  fs::create_directories(content);
  for (const auto& entry : fs::directory_iterator(game::ContentDir()))
    if (entry.is_regular_file()) fs::copy(entry.path(), content / entry.path().filename());
  fs::create_directory(content / "levels");
  fs::copy(fs::path(game::ContentDir()) / "levels" / "level_57.json",
           content / "levels" / "level_01.json");
  app::Options o = Careful(scratch.Fresh("one_level_run"), 1);
  o.content = content.string();
  o.config = {{"currentLevelNo", "57"}};
  app::CampaignResult r = app::PlayCampaign(o);
  ASSERT_TRUE(r.finished) << r.failure;
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.rows[0].level, 57);
  EXPECT_EQ(r.startLevel, 57);
  EXPECT_GE(r.rows[0].batteries, 3);
}

}  // namespace
