// The program and its data directory: the folder's mode, the files' modes, links planted in the
// folder, two programs on one folder, a folder or report that cannot be written, and the log of
// a launch that had to move a damaged store aside.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#ifdef VOLTLIFT_HAS_SDL
#include "gallery.h"
#endif
#include "support/files.h"
#include "support/other_user.h"
#include "support/program.h"

namespace {

namespace fs = std::filesystem;

using testing_support::Outcome;

// Runs voltlift with `args` (shell words).
Outcome Voltlift(const std::string& args) {
  return testing_support::Shell(std::string("'") + VOLTLIFT_EXE + "' " + args);
}

// A short headless run on `dir`: a few frames, enough to open every file of the folder.
Outcome ShortRun(const fs::path& dir, const std::string& more = "") {
  return Voltlift("--headless --frames 30 --quiet --data-dir '" + dir.string() + "' " + more);
}

using testing_support::ReadFile;

unsigned Mode(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

int Lines(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

// Names, sizes and contents of a folder's files.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) files[e.path().filename()] = ReadFile(e.path());
  return files;
}

TEST(DataDirectory, AnExistingFolderKeepsItsModeAndAMissingOneIsMadeForThePlayerAlone) {
  const testing_support::ScratchDir scratch("voltlift-data");
  for (unsigned mode : {01777u, 0755u, 0750u, 0700u}) {
    const fs::path dir = scratch.Fresh("mode");
    fs::create_directories(dir);
    ::chmod(dir.c_str(), mode);
    Outcome run = ShortRun(dir);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Mode(dir), mode) << std::oct << mode;
  }
  const fs::path top = scratch.Fresh("missing");
  const fs::path dir = top / "games" / "voltlift";
  Outcome run = ShortRun(dir);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(Mode(top), 0700u);
  EXPECT_EQ(Mode(dir), 0700u);
}

TEST(DataDirectory, EveryFileIsThePlayersAloneOldOnesIncluded) {
  const testing_support::ScratchDir scratch("voltlift-data");
  const fs::path dir = scratch.Fresh("files");
  fs::create_directories(dir);
  for (const char* old : {"campaign.log", "events.jsonl", "device_preferences.json"}) {
    std::ofstream(dir / old) << (std::string(old) == "device_preferences.json" ? "{}\n" : "");
    ::chmod((dir / old).c_str(), 0644);
  }
  Outcome run = Voltlift("--headless --levels 1 --quiet --data-dir '" + dir.string() + "'");
  ASSERT_EQ(run.status, 0) << run.output;
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    ++files;
    EXPECT_TRUE(e.is_regular_file()) << e.path();
    EXPECT_EQ(Mode(e.path()), 0600u) << e.path();
  }
  EXPECT_GE(files, 5);  // the store, its lock, the two logs, the device preferences
}

// A link planted under the name of one of the folder's files never leads a write elsewhere.
TEST(DataDirectory, ALinkInPlaceOfAFileIsNotWrittenThrough) {
  const testing_support::ScratchDir scratch("voltlift-data");
  const char* names[] = {"campaign.log",  "events.jsonl",      "device_preferences.json",
                         "prefs.sqlite3", "prefs.sqlite3-wal", "voltlift.lock"};
  const fs::path victim = scratch / "victim";
  for (const char* name : names) {
    const fs::path dir = scratch.Fresh("link");
    fs::create_directories(dir);
    std::ofstream(victim, std::ios::trunc) << "someone else's\n";
    ::chmod(victim.c_str(), 0644);
    fs::create_symlink(victim, dir / name);
    Outcome run = Voltlift("--headless --levels 1 --quiet --data-dir '" + dir.string() + "'");
    EXPECT_EQ(ReadFile(victim), "someone else's\n") << name << "\n" << run.output;
    EXPECT_EQ(Mode(victim), 0644u) << name;
    // Either it plays on without that file, or it refuses in one line before playing.
    EXPECT_TRUE(run.status == 0 || (run.status == 1 && Lines(run.output) == 1)) << name << "\n"
                                                                                << run.output;
  }
}

// Many players have a linked home or data folder: a link on the way to the folder is followed,
// whether the folder comes from XDG_DATA_HOME or --data-dir.
TEST(DataDirectory, AFolderReachedThroughALinkIsUsedWhereItIs) {
  const testing_support::ScratchDir scratch("voltlift-data");
  fs::create_directories(scratch / "x" / "real");
  fs::create_symlink("real", scratch / "x" / "share");
  const fs::path linked = scratch / "x" / "share";
  Outcome byEnvironment = testing_support::Shell("XDG_DATA_HOME='" + linked.string() + "' '" +
                                                 VOLTLIFT_EXE + "' --headless --levels 1 --quiet");
  EXPECT_EQ(byEnvironment.status, 0) << byEnvironment.output;
  EXPECT_TRUE(testing_support::StoredGameData(scratch / "x" / "real" / "voltlift"));
  Outcome byOption = ShortRun(linked / "other");
  EXPECT_EQ(byOption.status, 0) << byOption.output;
  EXPECT_TRUE(testing_support::StoredGameData(scratch / "x" / "real" / "other"));
}

// A store that is another user's is neither written nor moved, and the one line says why.
TEST(DataDirectory, AStoreOfAnotherUserIsRefusedInOneLineSayingWhy) {
  const std::optional<testing_support::OtherUser> other = testing_support::AnotherUser();
  if (!other) GTEST_SKIP() << testing_support::kNoOtherUser;
  const testing_support::ScratchDir scratch("voltlift-data");
  const fs::path dir = scratch.Fresh("foreign");
  ASSERT_EQ(ShortRun(dir).status, 0);
  ::chown((dir / "prefs.sqlite3").c_str(), other->uid, other->gid);
  const std::string before = ReadFile(dir / "prefs.sqlite3");
  Outcome run = ShortRun(dir);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(Lines(run.output), 1) << run.output;
  EXPECT_NE(run.output.find("prefs.sqlite3: it belongs to another user; not starting"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(ReadFile(dir / "prefs.sqlite3"), before);
}

// A pipe or a folder at the device preferences' name neither holds the launch nor ends it: the
// game plays, the preferences last this launch, and the odd file stays as it was.
TEST(DataDirectory, AnOddFileAtTheDevicePreferencesNeitherHangsNorStopsALaunch) {
  const testing_support::ScratchDir scratch("voltlift-data");
  for (const char* kind : {"pipe", "folder"}) {
    const fs::path dir = scratch.Fresh(kind);
    fs::create_directories(dir);
    const fs::path odd = dir / "device_preferences.json";
    if (std::string(kind) == "pipe")
      ::mkfifo(odd.c_str(), 0600);
    else
      fs::create_directory(odd);
    Outcome run = testing_support::Shell("timeout -s KILL 60 '" + std::string(VOLTLIFT_EXE) +
                                         "' --headless --frames 30 --quiet --data-dir '" +
                                         dir.string() + "'");
    EXPECT_EQ(run.status, 0) << kind << "\n" << run.output;
    EXPECT_NE(ReadFile(dir / "campaign.log").find("device preferences file"), std::string::npos)
        << kind;
    EXPECT_NE(run.output.find("cannot use the device preferences " + odd.string() +
                              ": it is not a regular file"),
              std::string::npos)
        << kind << "\n"
        << run.output;
    EXPECT_EQ(fs::symlink_status(odd).type(),
              std::string(kind) == "pipe" ? fs::file_type::fifo : fs::file_type::directory);
  }
}

// An event log that cannot be written is said on stderr, as the campaign log's is, and the game
// plays on without it.
TEST(DataDirectory, AnEventLogThatCannotBeWrittenIsSaidOnStderr) {
  const testing_support::ScratchDir scratch("voltlift-data");
  const std::optional<testing_support::OtherUser> other = testing_support::AnotherUser();
  const std::pair<const char*, const char*> kinds[] = {{"link", "it is a symbolic link"},
                                                       {"pipe", "it is not a regular file"},
                                                       {"folder", "Is a directory"},
                                                       {"foreign", "it belongs to another user"}};
  for (const auto& [kind, why] : kinds) {
    if (std::string(kind) == "foreign" && !other) continue;  // root only
    const fs::path dir = scratch.Fresh(kind);
    fs::create_directories(dir);
    const fs::path log = dir / "events.jsonl";
    const std::string k = kind;
    if (k == "link") fs::create_symlink(scratch / "elsewhere", log);
    if (k == "pipe") ::mkfifo(log.c_str(), 0600);
    if (k == "folder") fs::create_directory(log);
    if (k == "foreign") {
      std::ofstream(log) << "";
      ::chown(log.c_str(), other->uid, other->gid);
    }
    Outcome run = ShortRun(dir);
    EXPECT_EQ(run.status, 0) << kind << "\n" << run.output;
    EXPECT_NE(run.output.find("cannot write the event log " + log.string() + ": " + why),
              std::string::npos)
        << kind << "\n"
        << run.output;
  }
}

TEST(DataDirectory, ASecondProgramOnTheFolderSaysSoAndWritesNothing) {
  const testing_support::ScratchDir scratch("voltlift-data");
  const fs::path dir = scratch.Fresh("two");
  const std::string args = "--headless --levels 100 --quiet --data-dir '" + dir.string() + "'";
  pid_t first = fork();
  if (first == 0) {
    freopen("/dev/null", "w", stderr);
    execl(VOLTLIFT_EXE, VOLTLIFT_EXE, "--headless", "--levels", "100", "--quiet", "--data-dir",
          dir.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // Until the first is playing: a loaded machine (two cores under a sanitizer) takes a while.
  for (int i = 0; i < 6000 && !fs::exists(dir / "events.jsonl"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!fs::exists(dir / "events.jsonl")) {
    ::kill(first, SIGKILL);
    waitpid(first, nullptr, 0);
    FAIL() << "the first program did not start playing within 60 s";
  }
  // Held still, so whatever changes in the folder is the second program's doing.
  ::kill(first, SIGSTOP);
  const auto before = Snapshot(dir);
  Outcome second = Voltlift(args);
  const auto after = Snapshot(dir);
  ::kill(first, SIGCONT);
  ::kill(first, SIGTERM);
  int status = 0;
  waitpid(first, &status, 0);
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(Lines(second.output), 1) << second.output;
  EXPECT_NE(second.output.find("another voltlift is using the data directory"), std::string::npos)
      << second.output;
  EXPECT_TRUE(before == after) << "the second program wrote into the folder";
  // Once the first has gone, the folder is free again.
  EXPECT_EQ(ShortRun(dir).status, 0);
}

TEST(DataDirectory, AFolderThatCannotBeWrittenIsRefusedBeforeTheFirstFrame) {
  const testing_support::ScratchDir scratch("voltlift-data");
  std::vector<fs::path> folders = {"/proc"};  // not writable, not even for root
  const fs::path locked = scratch.Fresh("readonly");
  fs::create_directories(locked);
  ::chmod(locked.c_str(), 0500);
  if (::access(locked.c_str(), W_OK) != 0) folders.push_back(locked);  // unless we are root
  for (const fs::path& dir : folders) {
    Outcome run = ShortRun(dir);
    EXPECT_EQ(run.status, 1) << dir;
    EXPECT_EQ(Lines(run.output), 1) << run.output;
    EXPECT_NE(run.output.find("cannot write in the data directory " + dir.string()),
              std::string::npos)
        << run.output;
  }
  ::chmod(locked.c_str(), 0700);
}

TEST(DataDirectory, AReportIntoAMissingFolderIsRefusedBeforeAnythingIsWritten) {
  const testing_support::ScratchDir scratch("voltlift-data");
  const fs::path dir = scratch.Fresh("report");
  Outcome run = Voltlift("--headless --levels 1 --quiet --data-dir '" + dir.string() +
                         "' --report '" + (dir.string() + "_nowhere/report.json") + "'");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(Lines(run.output), 1) << run.output;
  EXPECT_NE(run.output.find("its folder does not exist"), std::string::npos) << run.output;
  EXPECT_FALSE(fs::exists(dir));
  // Into the data directory itself, which the run makes, is fine.
  Outcome into = ShortRun(dir, "--report '" + (dir / "report.json").string() + "'");
  EXPECT_EQ(into.status, 0) << into.output;
  EXPECT_TRUE(fs::exists(dir / "report.json"));
}

// A disk that fills during a run (here: a file size limit the store's log soon reaches) fails
// the payout's save: that is said once on stderr, the campaign stops there and exits with 1.
TEST(DataDirectory, ASaveThatFailsDuringARunIsSaidOnceAndEndsTheCampaignWithOne) {
  const testing_support::ScratchDir scratch("voltlift-data");
  const fs::path dir = scratch.Fresh("full");
  // sh counts the limit in blocks of 512 bytes: room for the store, not for many saves.
  Outcome run = testing_support::Shell(
      "trap '' XFSZ; ulimit -f 100; '" + std::string(VOLTLIFT_EXE) +
      "' --headless --levels 3 --seed 1 --quiet --data-dir '" + dir.string() + "'");
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_EQ(Lines(run.output), 1) << run.output;
  EXPECT_NE(run.output.find("the saved game could not be written (level 1"), std::string::npos)
      << run.output;
}

// A report the run could not write at its end is refused before the first frame, saying why.
// Inside the data directory it is written as the data files are (the player's alone, never
// through a link); elsewhere it is an ordinary file of the user's.
TEST(DataDirectory, AReportIsCheckedBeforeTheFirstFrameAndWrittenLikeTheDataFiles) {
  const testing_support::ScratchDir scratch("voltlift-data");
  const fs::path dir = scratch.Fresh("report");
  ASSERT_EQ(ShortRun(dir).status, 0);
  const fs::path victim = scratch / "victim";
  std::ofstream(victim) << "someone else's\n";
  fs::create_directory(scratch / "folder");
  fs::create_symlink(victim, dir / "linked.json");
  ::mkfifo((scratch / "pipe").c_str(), 0600);
  const std::pair<fs::path, const char*> refused[] = {
      {scratch / "folder", "it is a folder"},
      {dir / "linked.json", "it is a symbolic link in the data directory"},
      {scratch / "pipe", "it is not a regular file"},
  };
  for (const auto& [report, why] : refused) {
    const auto before = Snapshot(dir);
    Outcome run = ShortRun(dir, "--report '" + report.string() + "'");
    EXPECT_EQ(run.status, 1) << report;
    EXPECT_EQ(Lines(run.output), 1) << run.output;
    EXPECT_NE(run.output.find(std::string(": ") + why), std::string::npos) << run.output;
    EXPECT_TRUE(Snapshot(dir) == before) << report << ": the run went on";
  }
  EXPECT_EQ(ReadFile(victim), "someone else's\n");

  ::umask(022);
  for (const fs::path& report : {dir / "report.json", scratch / "elsewhere.json"}) {
    Outcome run = ShortRun(dir, "--report '" + report.string() + "'");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Mode(report), report.parent_path() == dir ? 0600u : 0644u) << report;
    EXPECT_NE(ReadFile(report).find("\"levels\""), std::string::npos) << report;
  }
}

TEST(DataDirectory, ADamagedStoreMovedAsideIsInTheLogAndTheSummary) {
  const testing_support::ScratchDir scratch("voltlift-data");
  const fs::path dir = scratch.Fresh("damaged");
  fs::create_directories(dir);
  std::ofstream(dir / "prefs.sqlite3") << "not a database, not at all, but not empty either\n";
  Outcome run = Voltlift("--headless --frames 30 --data-dir '" + dir.string() + "'");
  EXPECT_EQ(run.status, 0) << run.output;
  const std::string log = ReadFile(dir / "campaign.log");
  EXPECT_NE(log.find("moved aside"), std::string::npos) << log;
  EXPECT_NE(run.output.find("warnings and errors in the campaign log"), std::string::npos)
      << run.output;
}

#ifdef VOLTLIFT_HAS_SDL
// The gallery and the text check play the first level in a folder of their own: the player's
// saved game in the default data directory is neither read nor written.
TEST(DataDirectory, TheFirstLevelPlayedForPicturesKeepsToAFolderOfItsOwn) {
  const testing_support::ScratchDir scratch("voltlift-pictures");
  const fs::path home = scratch.Fresh("pictures_home");
  const char* before = std::getenv("XDG_DATA_HOME");
  const std::string saved = before ? before : "";
  setenv("XDG_DATA_HOME", home.c_str(), 1);
  int frames = 0;
  const std::string failure = app::PlayFirstLevel(app::Options{}, [&] { return ++frames < 30; });
  if (before)
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(failure, "");  // stopped after 30 frames, as asked
  EXPECT_EQ(frames, 30);
  EXPECT_FALSE(fs::exists(home / "voltlift")) << "the default data directory was used";
}
#endif

}  // namespace
