// Headless campaigns played in-process by the bot, checked through what they leave in the data
// directory: the saved record in prefs.sqlite3 (read with SQLite and a JSON parser of its own),
// the event log line by line, and the JSON report.
#include "campaign.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "level/level_content.h"
#include "options.h"
#include "platform/json.h"
#include "state/game_constants.h"
#include "support/files.h"
#include "support/program.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

app::Options Campaign(const fs::path& dir, int levels, uint64_t seed) {
  app::Options o;
  o.headless = true;
  o.levels = levels;
  o.seed = seed;
  o.dataDir = dir.string();
  o.quiet = true;
  o.report = (dir / "report.json").string();
  return o;
}

// The "GameData" value of the prefs table, parsed.
std::optional<json> SavedRecord(const fs::path& dir) {
  std::optional<json> record;
  if (std::optional<std::string> text = testing_support::StoredGameData(dir))
    record = json::parse(*text, nullptr, false);
  if (record && record->is_discarded()) record.reset();
  return record;
}

std::vector<std::string> Lines(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

json ReadJson(const fs::path& file) {
  std::ifstream in(file);
  return json::parse(in, nullptr, false);
}

// What the event log says happened, in order: "start N", "complete N", "idle start N",
// "idle end N", "advert" (a full-screen or rewarded advert shown).
std::vector<std::string> Story(const fs::path& dir) {
  std::vector<std::string> story;
  for (const std::string& line : Lines(dir / "events.jsonl")) {
    json e = json::parse(line, nullptr, false);
    if (e.is_discarded() || e.value("sdk", "") != "game_analytics") continue;
    const std::string kind = e.value("kind", "");
    const std::string text = e.value("text", "");
    if (kind == "progression") {
      const std::string status = e.value("status", "");
      const std::string n = text.substr(text.find('_') + 1);
      if (status == "Start") story.push_back("start " + n);
      if (status == "Complete") story.push_back("complete " + n);
    } else if (kind == "design" && text.rfind("Idle_Start: Level: ", 0) == 0) {
      story.push_back("idle start " + text.substr(19));
    } else if (kind == "design" && text.rfind("Idle_End: Level: ", 0) == 0) {
      story.push_back("idle end " + text.substr(17));
    } else if (kind == "ad" && e.value("action", "") == "Show") {
      story.push_back("advert");
    }
  }
  return story;
}

TEST(Campaign, ThreeLevelsFromAFreshDataDirectoryLeaveAConsistentSaveLogAndReport) {
  const testing_support::ScratchDir scratch("voltlift-campaign");
  const fs::path dir = scratch.Fresh("three");
  ASSERT_EQ(app::RunCampaign(Campaign(dir, 3, 11)), 0);
  const game::GameConstants fresh;  // what a first launch starts from

  const json report = ReadJson(dir / "report.json");
  ASSERT_FALSE(report.is_discarded());
  ASSERT_TRUE(report.value("finished", false));
  EXPECT_EQ(report["startLevel"], fresh.currentLevelNo);
  EXPECT_EQ(report["startCoins"], fresh.Coins);
  ASSERT_EQ(report["levels"].size(), 3u);

  // Each level started and completed in order, each idle visit between a completion and the next
  // start, for the level just played.
  std::vector<std::string> events = Story(dir);
  std::vector<std::string> flow;
  for (const std::string& e : events)
    // The unlock screen's way to a new rocket completes the level a second time.
    if (e != "advert" && (flow.empty() || flow.back() != e)) flow.push_back(e);
  std::vector<std::string> expected;
  for (int level = 1; level <= 3; ++level) {
    const std::string n = std::to_string(level);
    expected.insert(expected.end(), {"start " + n, "complete " + n});
    if (report["levels"][level - 1].value("idleVisit", false))
      expected.insert(expected.end(), {"idle start " + n, "idle end " + n});
  }
  EXPECT_EQ(flow, expected);
  EXPECT_TRUE(report["levels"][0].value("idleVisit", false))
      << "the shipped game visits the idle scene";

  // The coins: the saved balance is the start plus every payout and idle cash, minus every
  // purchase; each row's balance follows from the one before.
  std::optional<json> saved = SavedRecord(dir);
  ASSERT_TRUE(saved) << "no readable GameData in prefs.sqlite3";
  int balance = report["startCoins"];
  int adverts = 0;
  for (const json& row : report["levels"]) {
    balance +=
        row["coinsPaid"].get<int>() + row["idleCash"].get<int>() - row["coinsSpent"].get<int>();
    EXPECT_EQ(row["coinsBalance"], balance) << row.dump();
    EXPECT_GT(row["batteries"].get<int>(), 0) << row.dump();
    EXPECT_GE(row["batteries"].get<int>(), row["chainAtFinish"].get<int>()) << row.dump();
    EXPECT_GT(row["heightKm"].get<int>(), 0) << row.dump();
    // Paid plain or multiplied by one of the bar's zones.
    const int plain = row["plainCoins"], paid = row["coinsPaid"];
    EXPECT_TRUE(paid == plain ||
                (plain > 0 && paid % plain == 0 && paid / plain >= 2 && paid / plain <= 5))
        << row.dump();
    adverts += row["adsShown"].get<int>();
  }
  EXPECT_EQ((*saved)["Coins"], balance);
  EXPECT_EQ(adverts, std::count(events.begin(), events.end(), "advert"));
  // One level up per level played, and the rows name them in order.
  EXPECT_EQ((*saved)["currentLevelNo"], fresh.currentLevelNo + 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(report["levels"][i]["level"], fresh.currentLevelNo + i);
}

// A launch that ends after a level's payout and before the level moves on (a quit in the idle
// visit, a kill, a stop signal) used to replay that level with its coins already in the
// balance. The save says the level is paid, and the next launch goes on at the next one.
TEST(Campaign, ALevelPaidBeforeTheLaunchEndedIsNotPaidAgain) {
  const testing_support::ScratchDir scratch("voltlift-campaign");
  fs::path dir;
  std::optional<json> saved;
  // Somewhere in level 1's idle visit (it lasts some seconds whatever the content).
  for (uint64_t frames = 2000; frames <= 12000 && !saved; frames += 500) {
    dir = scratch.Fresh("paid");
    app::Options o = Campaign(dir, 30, 52);
    o.ads = "flaky";
    o.frames = frames;
    app::PlayCampaign(o);
    saved = SavedRecord(dir);
    if (saved && !(saved->value("paidLevelNo", 0) == 1 && saved->value("currentLevelNo", 0) == 1))
      saved.reset();
  }
  ASSERT_TRUE(saved) << "no run stopped between level 1's payout and the level moving on";
  const int coins = saved->value("Coins", 0);
  EXPECT_GT(coins, 100);

  const app::CampaignResult next = app::PlayCampaign(Campaign(dir, 1, 53));
  EXPECT_EQ(next.startLevel, 2);
  ASSERT_EQ(next.rows.size(), 1u);
  EXPECT_EQ(next.rows[0].level, 2);
  EXPECT_EQ(next.startCoins, coins);
}

TEST(Campaign, TheSameSeedAndOptionsGiveTheSameEventLogGameTimeIncluded) {
  const testing_support::ScratchDir scratch("voltlift-campaign");
  std::vector<std::string> logs[2];
  for (int run = 0; run < 2; ++run) {
    const fs::path dir = scratch.Fresh("same_" + std::to_string(run));
    app::CampaignResult r = app::PlayCampaign(Campaign(dir, 1, 23));
    ASSERT_TRUE(r.finished) << r.failure;
    logs[run] = Lines(dir / "events.jsonl");
  }
  ASSERT_GT(logs[0].size(), 20u);
  EXPECT_EQ(logs[0], logs[1]);
  // A different seed shows in the log (the ad networks' revenues at least), so the comparison
  // above is not between two empty or fixed logs.
  const fs::path other = scratch.Fresh("same_other");
  ASSERT_TRUE(app::PlayCampaign(Campaign(other, 1, 24)).finished);
  EXPECT_NE(Lines(other / "events.jsonl"), logs[0]);
}

TEST(Campaign, WithoutAdvertsEveryLevelCompletesAndPaysThePlainCoins) {
  const testing_support::ScratchDir scratch("voltlift-campaign");
  const fs::path dir = scratch.Fresh("never");
  app::Options o = Campaign(dir, 2, 5);
  o.ads = "never";
  app::CampaignResult r = app::PlayCampaign(o);
  ASSERT_TRUE(r.finished) << r.failure;
  ASSERT_EQ(r.rows.size(), 2u);
  for (const app::LevelRow& row : r.rows) {
    EXPECT_GT(row.plainCoins, 0);
    EXPECT_EQ(row.coinsPaid, row.plainCoins) << "level " << row.level;
    EXPECT_EQ(row.adsShown, 0);
  }
  std::vector<std::string> story = Story(dir);
  EXPECT_EQ(std::count(story.begin(), story.end(), "advert"), 0);
  EXPECT_GE(std::count(story.begin(), story.end(), "complete 2"), 1);
  std::optional<json> saved = SavedRecord(dir);
  ASSERT_TRUE(saved);
  EXPECT_EQ((*saved)["currentLevelNo"], 3);
  EXPECT_EQ((*saved)["Coins"], r.rows.back().coinsBalance);
}

// A data directory whose saved game stands at `level`, as a player's would after playing up to it.
fs::path DirSavedAtLevel(const fs::path& dir, int level) {
  fs::create_directories(dir);
  game::GameConstants state;
  state.currentLevelNo = level;
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open((dir / "prefs.sqlite3").c_str(), &db), SQLITE_OK);
  sqlite3_stmt* q = nullptr;
  sqlite3_exec(db, "CREATE TABLE prefs(key TEXT PRIMARY KEY, value)", nullptr, nullptr, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO prefs VALUES('GameData', ?)", -1, &q, nullptr);
  const std::string text = engine::Json::ToJson(state);
  sqlite3_bind_text(q, 1, text.c_str(), -1, SQLITE_TRANSIENT);
  EXPECT_EQ(sqlite3_step(q), SQLITE_DONE);
  sqlite3_finalize(q);
  sqlite3_close(db);
  return dir;
}

// The finale's extras offer comes on even levels; a bot that takes offers takes it there, on a
// level after a shop visit as on the first even level it meets.
TEST(Campaign, TheBotTakesTheExtrasOfferOnEveryEvenLevel) {
  const testing_support::ScratchDir scratch("voltlift-campaign");
  const fs::path dir = DirSavedAtLevel(scratch.Fresh("extras"), 3);
  app::Options o = Campaign(dir, 2, 3);
  o.ads = "always";
  app::CampaignResult r = app::PlayCampaign(o);
  ASSERT_TRUE(r.finished) << r.failure;
  ASSERT_EQ(r.startLevel, 3) << "the saved level was not picked up";
  std::vector<int> extrasOn;
  int level = 0;
  for (const std::string& line : Lines(dir / "events.jsonl")) {
    json e = json::parse(line, nullptr, false);
    if (e.is_discarded() || e.value("sdk", "") != "app_analytics") continue;
    if (e.value("name", "") == "Level_Start") level = e["params"].value("Level", 0);
    if (e.value("name", "") == "Battery_Add") extrasOn.push_back(level);
  }
  EXPECT_EQ(extrasOn, std::vector<int>{4});
}

// A designer's overrides hold from the first level on: no idle visits without Show_Meta, and the
// level-complete interstitial only from StartInter on.
TEST(Campaign, RemoteValuesGivenForTheRunHoldFromTheFirstLevel) {
  const testing_support::ScratchDir scratch("voltlift-campaign");
  const fs::path dir = scratch.Fresh("config");
  app::Options o = Campaign(dir, 3, 7);
  o.config = {{"Show_Meta", "false"}, {"StartInter", "3"}};
  app::CampaignResult r = app::PlayCampaign(o);
  ASSERT_TRUE(r.finished) << r.failure;
  ASSERT_EQ(r.rows.size(), 3u);
  for (const app::LevelRow& row : r.rows) {
    EXPECT_FALSE(row.idleVisit) << "level " << row.level;
    const auto inter = row.adsByFormat.find("Interstitial");
    const int shown = inter == row.adsByFormat.end() ? 0 : inter->second;
    if (row.level < 3) {
      EXPECT_EQ(shown, 0) << "level " << row.level;
    } else {
      EXPECT_GE(shown, 1) << "level " << row.level;
    }
  }
  const json report = json::parse(app::ReportJson(o, r));
  EXPECT_EQ(report["config"], json({{"Show_Meta", "false"}, {"StartInter", "3"}}));
  // The shipped values, for contrast: the idle scene comes after every level.
  const fs::path plain = scratch.Fresh("config_plain");
  app::CampaignResult shipped = app::PlayCampaign(Campaign(plain, 1, 7));
  ASSERT_TRUE(shipped.finished) << shipped.failure;
  EXPECT_TRUE(shipped.rows[0].idleVisit);
}

// --content plays a folder of its own: here the second rocket costs one coin, so the bot buys it
// on its first visit to the shop.
TEST(Campaign, AContentFolderOfItsOwnIsPlayed) {
  const testing_support::ScratchDir scratch("voltlift-campaign");
  const fs::path content = scratch.Fresh("content_folder");
  fs::copy(game::ContentDir(), content, fs::copy_options::recursive);
  json rockets = ReadJson(content / "rockets.json");
  ASSERT_GE(rockets["rockets"].size(), 2u);
  rockets["rockets"][1]["rocket"]["price"] = 1;
  std::ofstream(content / "rockets.json") << rockets.dump(2);

  const fs::path dir = scratch.Fresh("content_run");
  app::Options o = Campaign(dir, 2, 3);
  o.content = content.string();
  app::CampaignResult r = app::PlayCampaign(o);
  ASSERT_TRUE(r.finished) << r.failure;
  ASSERT_EQ(r.rows.size(), 2u);
  const std::vector<std::string>& bought = r.rows[1].purchases;
  EXPECT_NE(std::find(bought.begin(), bought.end(), "Unlock_Rocket: With_Cash: Rocket_1"),
            bought.end());
  EXPECT_EQ(r.rows[1].rockets.at(1).price, 1);
  EXPECT_TRUE(r.rows[1].rockets.at(1).unlocked);
  // The next run without --content plays the shipped folder again.
  app::CampaignResult again = app::PlayCampaign(Campaign(scratch.Fresh("content_again"), 1, 3));
  ASSERT_TRUE(again.finished) << again.failure;
  EXPECT_GT(again.rows[0].rockets.at(1).price, 1);
}

// The program itself: a bad option or value is refused with exit code 2 before anything is
// written, neither the data directory nor the report.
TEST(CampaignOptions, BadOptionsExitWithTwoAndWriteNothing) {
  const testing_support::ScratchDir scratch("voltlift-campaign");
  const fs::path dir = scratch.Fresh("refused");
  const fs::path report = scratch / "refused_report.json";
  const char* cases[] = {"--levels 0",
                         "--levels three",
                         "--levels",
                         "--seed -4",
                         "--ads sometimes",
                         "--bot-ads maybe",
                         "--consent us",
                         "--frames -1",
                         "--unknown-option",
                         "--report",
                         "--bot-skill sloppy",
                         "--bot-skill 1.5",
                         "--bot-skill -0.1",
                         "--config StartInter=soon",
                         "--config StartInter=-2",
                         "--config Show_Meta=yes",
                         "--config NoSuchKey=1",
                         "--config StartInter",
                         "--config =3",
                         "--content /no/such/folder"};
  for (const char* bad : cases) {
    std::string command = std::string("'") + VOLTLIFT_EXE + "' --headless --data-dir '" +
                          dir.string() + "' --report '" + report.string() + "' " + bad +
                          " > /dev/null 2>&1";
    // "--report" last, without its value, is the bad one there.
    if (std::string(bad) == "--report")
      command = std::string("'") + VOLTLIFT_EXE + "' --headless --data-dir '" + dir.string() +
                "' --report > /dev/null 2>&1";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw)) << bad;
    EXPECT_EQ(WEXITSTATUS(raw), 2) << bad;
    EXPECT_FALSE(fs::exists(dir)) << bad;
    EXPECT_FALSE(fs::exists(report)) << bad;
  }
}

// Nothing draws a campaign, so it builds only the parts of the render list the engine reads
// itself. Building them whole must not change what happens, event for event.
TEST(Campaign, SkippingTheUnreadRenderListsChangesNothingInTheEventLog) {
  const testing_support::ScratchDir scratch("voltlift-campaign");
  std::vector<std::string> logs[2];
  json reports[2];
  for (int full = 0; full < 2; ++full) {
    const fs::path dir = scratch.Fresh("lists_" + std::to_string(full));
    app::Options o = Campaign(dir, 2, 29);
    o.ads = "flaky";
    app::CampaignResult r = app::PlayCampaign(o, {}, full == 1);
    ASSERT_TRUE(r.finished) << r.failure;
    logs[full] = Lines(dir / "events.jsonl");
    reports[full] = json::parse(app::ReportJson(o, r));
  }
  ASSERT_GT(logs[0].size(), 20u);
  EXPECT_EQ(logs[0], logs[1]);
  EXPECT_EQ(reports[0], reports[1]);
}

}  // namespace
