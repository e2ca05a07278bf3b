// Whole campaigns that end badly: the voltlift program is killed (SIGKILL) at random moments, or
// stopped by SIGTERM, SIGINT or SIGHUP, and what it leaves in its data directory is checked
// against a twin: the same seeded campaign played in this process to the end, with every save
// it made recorded together with how much of the event log had been written by then. A seeded
// campaign is the same run event for event, so the killed run's event log is a prefix of the
// twin's, which tells how far the killed run got.
//
// After a kill the save must be whole (one of the twin's saves, byte for byte), never ahead of
// what was played (that save was made before the log got as far as it did), and never more than
// the level in progress behind (it is at least at the level of the last level start in the
// log); the program relaunched on the folder must start from it. After a stop signal the run
// must end as a run cut short by --frames does: the summary, everything saved, exit 128 + the
// signal.
//
// Slow for a unit test (a minute or so), so CI runs it once, in the ci build (see .ci/run).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "campaign.h"
#include "engine/preference_store.h"
#include "options.h"
#include "support/files.h"
#include "support/program.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

using testing_support::ReadFile;

struct Config {
  const char* name;
  uint64_t seed;
  int levels;
  const char* ads;
};

app::Options CampaignOptions(const Config& c, const fs::path& dir) {
  app::Options o;
  o.headless = true;
  o.seed = c.seed;
  o.levels = c.levels;
  o.ads = c.ads;
  o.dataDir = dir.string();
  o.quiet = true;
  return o;
}

std::vector<std::string> CommandLine(const app::Options& o) {
  std::vector<std::string> args = {VOLTLIFT_EXE, "--headless",
                                   "--seed",     std::to_string(o.seed),
                                   "--levels",   std::to_string(o.levels),
                                   "--ads",      o.ads,
                                   "--data-dir", o.dataDir};
  if (o.quiet) args.push_back("--quiet");
  if (!o.report.empty()) args.insert(args.end(), {"--report", o.report});
  return args;
}

// Starts the program with stdout and stderr into files of `dir`'s parent.
pid_t Start(const std::vector<std::string>& args, const fs::path& out, const fs::path& err) {
  pid_t pid = fork();
  if (pid == 0) {
    int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (o >= 0) dup2(o, 1);
    if (e >= 0) dup2(e, 2);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// The exit code, or 1000 + the signal that ended it.
int Wait(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  if (WIFSIGNALED(status)) return 1000 + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunToEnd(const std::vector<std::string>& args, const fs::path& logs) {
  return Wait(Start(args, logs.string() + ".out", logs.string() + ".err"));
}

// The level of the last level start in an event log's text (0 before the first).
int LastLevelStarted(const std::string& log) {
  int level = 0;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    json e = json::parse(line, nullptr, false);
    if (e.is_discarded() || e.value("kind", "") != "progression" ||
        e.value("status", "") != "Start")
      continue;
    const std::string text = e.value("text", "");
    level = std::stoi(text.substr(text.find('_') + 1));
  }
  return level;
}

// The error lines of a campaign log other than the simulated ad networks' failures to fill or
// show an advert, which are part of the game's play.
std::string UnexpectedErrors(const std::string& log) {
  std::string errors;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("[error]", 0) == 0 && line.find("ad failed to ") == std::string::npos &&
        line.find("ad is not ready yet") == std::string::npos)
      errors += line + "\n";
  return errors;
}

struct SaveMade {
  std::string text;
  uintmax_t logBytes = 0;  // of events.jsonl when it was made
};

// The preference store of the twin, noting every save of the game as it is made.
class RecordingStore final : public engine::PreferenceStore {
 public:
  RecordingStore(std::shared_ptr<engine::PreferenceStore> inner, fs::path log,
                 std::vector<SaveMade>& saves)
      : inner_(std::move(inner)), log_(std::move(log)), saves_(saves) {}
  std::optional<engine::PrefValue> Get(std::string_view key) override { return inner_->Get(key); }
  bool Set(std::string_view key, const engine::PrefValue& value) override {
    const bool ok = inner_->Set(key, value);
    if (ok && key == "GameData") {
      std::error_code ec;
      uintmax_t bytes = fs::file_size(log_, ec);
      saves_.push_back({std::get<std::string>(value), ec ? 0 : bytes});
    }
    return ok;
  }
  bool Delete(std::string_view key) override { return inner_->Delete(key); }
  bool Has(std::string_view key) override { return inner_->Has(key); }
  bool Save() override { return inner_->Save(); }

 private:
  std::shared_ptr<engine::PreferenceStore> inner_;
  fs::path log_;
  std::vector<SaveMade>& saves_;
};

struct Twin {
  std::vector<SaveMade> saves;
  std::string log;  // events.jsonl
  app::CampaignResult result;
};

Twin PlayTwin(const app::Options& o) {
  Twin twin;
  app::CampaignHooks hooks;
  const fs::path log = fs::path(o.dataDir) / "events.jsonl";
  hooks.started = [&] {
    engine::Prefs::Install(
        std::make_shared<RecordingStore>(engine::Prefs::shared(), log, twin.saves));
  };
  twin.result = app::PlayCampaign(o, hooks);
  twin.log = ReadFile(log);
  return twin;
}

json Parse(const std::string& text) {
  return json::parse(text, nullptr, false);
}

class CampaignKill : public ::testing::TestWithParam<Config> {};

TEST_P(CampaignKill, TheSaveIsWholeNeverAheadAndAtMostTheLevelInProgressBehind) {
  const testing_support::ScratchDir scratch("voltlift-kill");
  const Config c = GetParam();
  const Twin twin = PlayTwin(CampaignOptions(c, scratch.Fresh(std::string(c.name) + "_twin")));
  ASSERT_TRUE(twin.result.finished) << twin.result.failure;
  ASSERT_GE(twin.saves.size(), static_cast<size_t>(c.levels));

  // The program plays the same campaign as this process, and takes this long for it.
  const fs::path whole = scratch.Fresh(std::string(c.name) + "_whole");
  const auto started = Clock::now();
  ASSERT_EQ(RunToEnd(CommandLine(CampaignOptions(c, whole)), whole.string() + "_run"), 0);
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  ASSERT_EQ(ReadFile(whole / "events.jsonl"), twin.log) << "the program's run is not the twin's";
  ASSERT_EQ(testing_support::StoredGameData(whole), twin.saves.back().text);

  constexpr int kKills = 8;
  std::mt19937 random(static_cast<uint32_t>(c.seed * 7919 + 17));
  // The first tenth is mostly the program starting up.
  std::uniform_real_distribution<double> moment(0.1 * seconds, 0.9 * seconds);
  int killed = 0;
  for (int i = 0; killed < kKills && i < 2 * kKills; ++i) {
    const fs::path dir = scratch.Fresh(std::string(c.name) + "_" + std::to_string(i));
    const double at = moment(random);
    pid_t pid = Start(CommandLine(CampaignOptions(c, dir)), dir.string() + "_run.out",
                      dir.string() + "_run.err");
    std::this_thread::sleep_for(std::chrono::duration<double>(at));
    ::kill(pid, SIGKILL);
    const int status = Wait(pid);
    SCOPED_TRACE(std::string(c.name) + " kill " + std::to_string(i) + " at " + std::to_string(at) +
                 " s");
    if (status != 1000 + SIGKILL) {
      // A machine faster than a moment ago: the run finished whole.
      EXPECT_EQ(status, 0);
      EXPECT_EQ(testing_support::StoredGameData(dir), twin.saves.back().text);
      std::printf("  %s run %d finished before its kill at %.2f s\n", c.name, i, at);
      continue;
    }
    ++killed;

    const std::string log = ReadFile(dir / "events.jsonl");
    ASSERT_EQ(twin.log.compare(0, log.size(), log), 0) << "the killed run's log is not the twin's";
    ASSERT_TRUE(log.empty() || log.back() == '\n') << "a line of the event log was cut";
    const int inProgress = LastLevelStarted(log);

    const std::optional<std::string> stored = testing_support::StoredGameData(dir);
    int savedAt = -1;
    if (stored)
      for (size_t k = 0; k < twin.saves.size(); ++k)
        if (twin.saves[k].text == *stored && twin.saves[k].logBytes <= log.size())
          savedAt = static_cast<int>(k);
    int level = 0;
    if (!stored) {
      EXPECT_EQ(inProgress, 0) << "no save, yet level " << inProgress << " had started";
    } else {
      ASSERT_GE(savedAt, 0) << "the save is not one the twin made by then:\n" << *stored;
      level = Parse(*stored).value("currentLevelNo", 0);
      EXPECT_GE(level, inProgress) << "more than the level in progress was lost";
    }
    if (stored)
      std::printf(
          "  %s kill %d at %.2f s: %zu log bytes, level %d in progress, saved at level %d "
          "(save %d of the twin's %zu)\n",
          c.name, i, at, log.size(), inProgress, level, savedAt + 1, twin.saves.size());
    else
      std::printf("  %s kill %d at %.2f s: before the first save\n", c.name, i, at);

    // The next launch starts from that save, without complaint.
    app::Options again = CampaignOptions(c, dir);
    again.levels = 1;
    again.report = (dir / "again.json").string();
    ASSERT_EQ(RunToEnd(CommandLine(again), dir.string() + "_again"), 0)
        << ReadFile(dir.string() + "_again.err");
    const json report = Parse(ReadFile(dir / "again.json"));
    if (stored) {
      // A level whose payout the save holds already goes on at the next one; it is never paid
      // twice.
      const bool paid = Parse(*stored).value("paidLevelNo", 0) == level;
      EXPECT_EQ(report.value("startLevel", -1), paid ? level + 1 : level);
      EXPECT_EQ(report.value("startCoins", -1), Parse(*stored).value("Coins", 0));
    }
    EXPECT_EQ(UnexpectedErrors(ReadFile(dir / "campaign.log")), "");
    fs::remove_all(dir);
  }
  std::printf("  %s: %d runs killed (a %d-level campaign takes %.2f s)\n", c.name, killed, c.levels,
              seconds);
  EXPECT_EQ(killed, kKills);
}

INSTANTIATE_TEST_SUITE_P(Campaigns, CampaignKill,
                         ::testing::Values(Config{"always", 1, 4, "always"},
                                           Config{"flaky", 2, 4, "flaky"},
                                           Config{"never", 3, 4, "never"}),
                         [](const auto& p) { return std::string(p.param.name); });

struct Stop {
  int signal;
  const char* name;
  int afterMs;  // when it is sent
};

class CampaignStop : public ::testing::TestWithParam<Stop> {};

TEST_P(CampaignStop, EndsTheRunWithTheSummaryAndEverythingSaved) {
  const testing_support::ScratchDir scratch("voltlift-kill");
  const Stop s = GetParam();
  // Longer than the wait before the signal, on any machine.
  const Config c{s.name, 4, 50, "flaky"};
  const fs::path dir = scratch.Fresh(std::string("stop_") + s.name);
  app::Options o = CampaignOptions(c, dir);
  o.quiet = false;
  o.report = dir.string() + "_report.json";
  fs::remove(o.report);
  const std::string out = dir.string() + "_run.out", err = dir.string() + "_run.err";
  pid_t pid = Start(CommandLine(o), out, err);
  std::this_thread::sleep_for(std::chrono::milliseconds(s.afterMs));
  ::kill(pid, s.signal);
  ASSERT_EQ(Wait(pid), 128 + s.signal) << ReadFile(err);
  EXPECT_NE(ReadFile(out).find(" levels in "), std::string::npos) << "no summary";
  EXPECT_NE(ReadFile(err).find(std::string("stopped by ") + s.name), std::string::npos)
      << ReadFile(err);

  // The twin played as many frames and quit: the same log, the same save.
  const json report = Parse(ReadFile(o.report));
  ASSERT_FALSE(report.is_discarded());
  EXPECT_FALSE(report.value("finished", true));
  app::Options same = CampaignOptions(c, scratch.Fresh(std::string("stop_twin_") + s.name));
  same.frames = report.value("frames", uint64_t{0});
  const Twin twin = PlayTwin(same);
  EXPECT_EQ(ReadFile(dir / "events.jsonl"), twin.log);
  ASSERT_FALSE(twin.saves.empty());
  EXPECT_EQ(testing_support::StoredGameData(dir), twin.saves.back().text);
  std::printf("  %s after %llu frames: summary printed, save as the twin's\n", s.name,
              static_cast<unsigned long long>(*same.frames));
}

INSTANTIATE_TEST_SUITE_P(Signals, CampaignStop,
                         ::testing::Values(Stop{SIGTERM, "SIGTERM", 300},
                                           Stop{SIGINT, "SIGINT", 700},
                                           Stop{SIGHUP, "SIGHUP", 1100}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
