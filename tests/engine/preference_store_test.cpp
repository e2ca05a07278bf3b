#include "platform/preference_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/log.h"
#include "engine/preference_store_sqlite.h"
#include "support/files.h"
#include "support/launch_fixture.h"
#include "support/other_user.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// A private directory under the system's temporary one, removed with everything in it.
struct TempDir : testing_support::ScratchDir {
  TempDir() : ScratchDir("voltlift-prefs") {}
};

unsigned ModeOf(const fs::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return 0;
  return st.st_mode & 0777;
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteAll(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Files next to the store whose name says they were moved aside.
std::vector<fs::path> MovedAside(const fs::path& dir) {
  std::vector<fs::path> found;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().starts_with("prefs.sqlite3.corrupt-") &&
        !e.path().filename().string().ends_with("-wal") &&
        !e.path().filename().string().ends_with("-shm"))
      found.push_back(e.path());
  return found;
}

// ---------------------------------------------------------------- both backends

// Each backend as a "device": Open() gives the store a launch would see, the same data each time.
struct MemoryDevice {
  std::shared_ptr<MemoryPreferenceStore> store = std::make_shared<MemoryPreferenceStore>();
  std::shared_ptr<PreferenceStore> Open() { return store; }
};

struct SqliteDevice {
  TempDir dir;
  std::shared_ptr<PreferenceStore> Open() {
    return std::make_shared<SqlitePreferenceStore>(dir.path() / "data");
  }
};

template <class Device>
class PreferenceStoreTest : public ::testing::Test {
 protected:
  Device device;
};

using Devices = ::testing::Types<MemoryDevice, SqliteDevice>;
TYPED_TEST_SUITE(PreferenceStoreTest, Devices);

TYPED_TEST(PreferenceStoreTest, ValuesSurviveAReopenWithTheirKind) {
  LogCapture log;
  const std::string record = "{\n  \"Coins\": 100,\n  \"name\": \"\xc3\xa9\"\n}";
  const std::string withNul("a\0b", 3);
  {
    auto store = this->device.Open();
    EXPECT_FALSE(store->Has("GameData"));
    EXPECT_EQ(store->GetString("GameData", "none"), "none");
    EXPECT_EQ(store->GetInt("Coins", -5), -5);

    EXPECT_TRUE(store->SetString("GameData", record));
    EXPECT_TRUE(store->SetInt("Coins", 100));
    EXPECT_TRUE(store->SetInt("Coins", INT32_MIN));  // overwrite
    EXPECT_TRUE(store->SetString("", "empty key"));
    EXPECT_TRUE(store->SetString("empty", ""));
    EXPECT_TRUE(store->SetString("nul", withNul));
    // Looks like SQL; must be stored as the plain text it is.
    EXPECT_TRUE(store->SetString("x'); DROP TABLE prefs;--", "'; DELETE FROM prefs;--"));
    EXPECT_TRUE(store->SetInt("kind", 7));
    EXPECT_TRUE(store->SetString("kind", "now text"));
    EXPECT_TRUE(store->SetInt("gone", 1));
    EXPECT_TRUE(store->Delete("gone"));
    EXPECT_FALSE(store->Delete("gone"));
    EXPECT_TRUE(store->Save());
  }
  auto store = this->device.Open();
  EXPECT_EQ(store->GetString("GameData"), record);
  EXPECT_EQ(store->GetInt("Coins"), INT32_MIN);
  EXPECT_EQ(store->GetString(""), "empty key");
  EXPECT_TRUE(store->Has("empty"));
  EXPECT_EQ(store->GetString("empty", "default"), "");
  EXPECT_EQ(store->GetString("nul"), withNul);
  EXPECT_EQ(store->GetString("x'); DROP TABLE prefs;--"), "'; DELETE FROM prefs;--");
  // One key, one value of one kind: reading it as the other kind gives the default.
  EXPECT_EQ(store->GetString("kind"), "now text");
  EXPECT_EQ(store->GetInt("kind", 42), 42);
  EXPECT_EQ(store->GetString("Coins", "dflt"), "dflt");
  EXPECT_FALSE(store->Has("gone"));
  EXPECT_FALSE(log.Contains("cannot")) << (log.lines().empty() ? "" : log.lines()[0].text);
}

TYPED_TEST(PreferenceStoreTest, CopyKeepsTheKindAndReplacesTheTarget) {
  LogCapture log;
  const std::string withNul("{\0\xff}", 4);
  {
    auto store = this->device.Open();
    ASSERT_TRUE(store->SetString("text", withNul));
    ASSERT_TRUE(store->SetInt("number", -9));
    ASSERT_TRUE(store->SetString("target", "old"));
    EXPECT_TRUE(store->Copy("text", "target"));
    EXPECT_TRUE(store->Copy("number", "number copy"));
    EXPECT_FALSE(store->Copy("absent", "nowhere"));
    EXPECT_TRUE(store->Copy("text", "text"));
  }
  auto store = this->device.Open();
  EXPECT_EQ(store->GetString("target"), withNul);
  EXPECT_EQ(store->GetString("text"), withNul);
  EXPECT_EQ(store->GetInt("number copy"), -9);
  EXPECT_EQ(store->GetString("number copy", "not a text"), "not a text");
  EXPECT_FALSE(store->Has("nowhere"));
}

// ---------------------------------------------------------------- the facade, per launch

class PrefsTest : public testing_support::LaunchFixture {};

TEST_F(PrefsTest, FacadeUsesTheInstalledStoreAndARelaunchCanShareIt) {
  auto disk = std::make_shared<MemoryPreferenceStore>();
  Prefs::Install(disk);
  Prefs::SetInt("Coins", 250);
  Prefs::SetString("GameData", "{}");
  Prefs::Save();
  EXPECT_EQ(&Prefs::store(), disk.get());
  EXPECT_TRUE(Prefs::HasKey("Coins"));
  Prefs::DeleteKey("Coins");
  EXPECT_FALSE(Prefs::HasKey("Coins"));
  Prefs::SetInt("Coins", 260);

  Relaunch();
  // A new launch starts unbound: nothing leaks from the last one by accident.
  EXPECT_FALSE(Prefs::HasKey("Coins"));
  EXPECT_TRUE(log().Contains("No preference store was installed"));
  Prefs::Install(disk);
  EXPECT_EQ(Prefs::GetInt("Coins"), 260);
  EXPECT_EQ(Prefs::GetString("GameData"), "{}");

  // Even the in-memory fallback can be carried over, as the next launch on the same device.
  Relaunch();
  Prefs::SetInt("Level", 3);
  auto carried = Prefs::shared();
  Relaunch();
  Prefs::Install(carried);
  EXPECT_EQ(Prefs::GetInt("Level"), 3);
}

TEST(DataDirectoryTest, FollowsTheEnvironmentUnlessOverridden) {
  struct Env {
    const char* name;
    std::string old;
    bool had;
    explicit Env(const char* n) : name(n), had(std::getenv(n) != nullptr) {
      if (had) old = std::getenv(n);
    }
    ~Env() { had ? ::setenv(name, old.c_str(), 1) : ::unsetenv(name); }
  } xdg("XDG_DATA_HOME"), home("HOME");

  ::setenv("HOME", "/home/player", 1);
  struct Case {
    const char* xdg;  // nullptr: unset
    const char* expected;
  };
  const Case cases[] = {
      {"/srv/xdg", "/srv/xdg/voltlift"},
      {nullptr, "/home/player/.local/share/voltlift"},
      {"", "/home/player/.local/share/voltlift"},
      {"relative/dir", "/home/player/.local/share/voltlift"},  // relative values are ignored
  };
  for (const Case& c : cases) {
    c.xdg ? ::setenv("XDG_DATA_HOME", c.xdg, 1) : ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(DefaultDataDirectory(), fs::path(c.expected)) << (c.xdg ? c.xdg : "(unset)");
    EXPECT_EQ(DataDirectory(), fs::path(c.expected));
  }
  SetDataDirectory("/tmp/elsewhere/../chosen");
  EXPECT_EQ(DataDirectory(), fs::path("/tmp/chosen"));
  SetDataDirectory("rel");
  EXPECT_EQ(DataDirectory(), fs::current_path() / "rel");
  SetDataDirectory({});
  EXPECT_EQ(DataDirectory(), fs::path("/home/player/.local/share/voltlift"));
}

// ---------------------------------------------------------------- the SQLite file

TEST(SqlitePreferenceStoreTest, FileIsOwnerOnlyAndHoldsIntegersAndTexts) {
  TempDir tmp;
  const fs::path dir = tmp.path() / "nested" / "voltlift";
  SqlitePreferenceStore store(dir);
  ASSERT_TRUE(store.persistent());
  ASSERT_TRUE(store.SetInt("Coins", 100));
  ASSERT_TRUE(store.SetString("GameData", "{}"));
  EXPECT_EQ(store.path(), dir / "prefs.sqlite3");
  EXPECT_EQ(ModeOf(dir), 0700u);
  EXPECT_EQ(ModeOf(store.path()), 0600u);
  for (const char* journal : {"-wal", "-shm"}) {
    fs::path p = store.path().string() + journal;
    if (fs::exists(p)) {
      EXPECT_EQ(ModeOf(p), 0600u) << journal;
    }
  }

  // Anyone reading the file with SQLite sees the documented table.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(store.path().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  ASSERT_EQ(
      sqlite3_prepare_v2(db, "SELECT key, typeof(value) FROM prefs ORDER BY key", -1, &s, nullptr),
      SQLITE_OK);
  std::vector<std::string> rows;
  while (sqlite3_step(s) == SQLITE_ROW)
    rows.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))) + "=" +
                   reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
  sqlite3_finalize(s);
  sqlite3_close(db);
  EXPECT_EQ(rows, (std::vector<std::string>{"Coins=integer", "GameData=text"}));
}

TEST(SqlitePreferenceStoreTest, AnExistingFileReadableByOthersIsTightened) {
  TempDir tmp;
  { SqlitePreferenceStore(tmp.path()).SetInt("a", 1); }
  ::chmod((tmp.path() / "prefs.sqlite3").c_str(), 0644);
  SqlitePreferenceStore store(tmp.path());
  EXPECT_EQ(store.GetInt("a"), 1);
  EXPECT_EQ(ModeOf(store.path()), 0600u);
}

TEST(SqlitePreferenceStoreTest, UnreadableFileIsKeptAsideAndAFreshStoreUsed) {
  std::string validButWrongTable;
  {
    TempDir tmp;
    sqlite3* db = nullptr;
    fs::path p = tmp.path() / "other.db";
    sqlite3_open(p.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE prefs(k INTEGER, v BLOB); INSERT INTO prefs VALUES(1, x'00')",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    validButWrongTable = ReadAll(p);
  }
  std::string truncatedDb, unsupportedFormat, readOnlyFormat;
  {
    TempDir tmp;
    SqlitePreferenceStore s(tmp.path());
    for (int i = 0; i < 200; ++i) s.SetString("k" + std::to_string(i), std::string(500, 'x'));
    s.Save();
    truncatedDb = ReadAll(s.path()).substr(0, 5000);
    // A schema format number (bytes 44..47) this SQLite does not know: it refuses the file.
    unsupportedFormat = ReadAll(s.path());
    unsupportedFormat[47] = 9;
    // A write version (byte 18) above 2: SQLite reads the file but will not write it.
    readOnlyFormat = ReadAll(s.path());
    readOnlyFormat[18] = 3;
  }
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"zero-length file", ""},
      {"not a database", "this is not a database, just some text someone left here\n"},
      {"damaged header", std::string("SQLite format 3\0", 16) + std::string(4080, '\x7f')},
      {"truncated database", truncatedDb},
      {"another table layout", validButWrongTable},
      {"unsupported file format", unsupportedFormat},
      {"a format SQLite only reads", readOnlyFormat},
      // A header whose check asks for so much memory that an allocator which refuses large
      // requests (a phone's, or the address sanitizer's) runs out; elsewhere it reads as damaged.
      // Found by fuzzing the store's file.
      {"a check that runs out of memory",
       std::string("\x53\x51\x4c\x69\x74\x65\x20\x66\x6f\x72\x6d\x61\x74\x20\x33\x00\x02\x00\x02"
                   "\x02\x00\x40\x20\x20"
                   "\x01\x00\x00\x00\x00\x00\x00\x00\x00\x01\xff\xff\xff\xff\xff\xff\xff\x3a\x00"
                   "\x01\x00\x00\x00\x04"
                   "\x00\x00\x00\x00\x00\x00\x64\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x10"
                   "\x8a\x0d\x00\x40\x60"
                   "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
                   "\x00\x00\x00\x00\x02"
                   "\x00\x2e\x63\x01\x0d\x00\x00\x00\x0b\x03\x65\x00\x61\xff\xff\xff\xff\xff\xff"
                   "\xff\xff\xff\xff\x65"
                   "\x70\x72\x61",
                   123)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    const fs::path file = tmp.path() / "prefs.sqlite3";
    WriteAll(file, c.bytes);
    LogCapture log;
    {
      SqlitePreferenceStore store(tmp.path());
      EXPECT_TRUE(store.persistent());
      EXPECT_FALSE(store.Has("k1"));
      EXPECT_TRUE(store.SetInt("Coins", 5));
      EXPECT_EQ(store.GetInt("Coins"), 5);
    }
    ASSERT_EQ(log.Count("moved aside"), 1);
    EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
    auto aside = MovedAside(tmp.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(ReadAll(aside[0]) == c.bytes);  // kept exactly as it was (bytes: not printed)
    // The fresh store persists, and a second open finds nothing wrong.
    log.Clear();
    SqlitePreferenceStore again(tmp.path());
    EXPECT_EQ(again.GetInt("Coins"), 5);
    EXPECT_EQ(log.lines().size(), 0u);
    EXPECT_EQ(MovedAside(tmp.path()).size(), 1u);
  }
}

TEST(SqlitePreferenceStoreTest, AJournalLeftWithoutItsFileIsNotPlayedIntoANewStore) {
  TempDir tmp;
  // Another database's live log, as a kill between moving a store and its log aside leaves it.
  std::string foreignLog;
  {
    sqlite3* db = nullptr;
    fs::path p = tmp.path() / "other.db";
    sqlite3_open(p.c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                 "CREATE TABLE prefs(key TEXT PRIMARY KEY, value);"
                 "INSERT INTO prefs VALUES('Coins', 999999)",
                 nullptr, nullptr, nullptr);
    foreignLog = ReadAll(p.string() + "-wal");
    sqlite3_close(db);
  }
  ASSERT_FALSE(foreignLog.empty());
  const fs::path dir = tmp.path() / "store";
  fs::create_directory(dir);
  WriteAll(dir / "prefs.sqlite3-wal", foreignLog);

  LogCapture log;
  SqlitePreferenceStore store(dir);
  ASSERT_TRUE(store.persistent());
  EXPECT_FALSE(store.Has("Coins"));
  EXPECT_TRUE(store.SetInt("Level", 2));
  EXPECT_TRUE(log.Contains("A journal without its preference store was moved aside"));
  bool kept = false;
  for (const auto& e : fs::directory_iterator(dir))
    kept |= e.path().filename().string().starts_with("prefs.sqlite3.orphan-") &&
            ReadAll(e.path()) == foreignLog;
  EXPECT_TRUE(kept);
}

// A linked home or data folder is common: the store lives in the folder the link leads to, and
// only a link in the store's own place is refused.
TEST(SqlitePreferenceStoreTest, AFolderReachedThroughALinkIsUsedWhereItIs) {
  TempDir tmp;
  fs::create_directories(tmp.path() / "x" / "real");
  fs::create_symlink("real", tmp.path() / "x" / "share");
  const fs::path linked = tmp.path() / "x" / "share" / "voltlift";
  {
    SqlitePreferenceStore store(linked);
    ASSERT_TRUE(store.persistent()) << store.failure();
    ASSERT_TRUE(store.SetInt("Coins", 744));
  }
  SqlitePreferenceStore again(linked);
  EXPECT_TRUE(again.persistent());
  EXPECT_EQ(again.GetInt("Coins"), 744);
  EXPECT_TRUE(fs::is_regular_file(tmp.path() / "x" / "real" / "voltlift" / "prefs.sqlite3"));
}

// What can be known at the open is said at the open: a store the player cannot write, or one
// that is another user's, leaves this launch in memory (so the program refuses to start), and
// the file is not touched.
TEST(SqlitePreferenceStoreTest, AStoreThatIsReadOnlyOrAnotherUsersIsRefusedAtTheOpen) {
  TempDir tmp;
  const std::optional<testing_support::OtherUser> other = testing_support::AnotherUser();
  {
    SqlitePreferenceStore(tmp.path() / "readonly").SetInt("Coins", 5);
    SqlitePreferenceStore(tmp.path() / "foreign").SetInt("Coins", 5);
  }
  const fs::path readOnly = tmp.path() / "readonly" / "prefs.sqlite3";
  ::chmod(readOnly.c_str(), 0400);
  const std::string bytes = ReadAll(readOnly);
  if (::geteuid() != 0) {
    SqlitePreferenceStore store(readOnly.parent_path());
    EXPECT_FALSE(store.persistent());
    EXPECT_EQ(store.failure(), "it can be read but not written");
  } else if (other) {
    // Root writes any file: the player whose file is read-only is played by another user.
    ::chmod(tmp.path().c_str(), 0755);
    ::chown(readOnly.parent_path().c_str(), other->uid, other->gid);
    ::chown(readOnly.c_str(), other->uid, other->gid);
    const int refused = testing_support::RunAs(*other, [&] {
      SqlitePreferenceStore store(readOnly.parent_path());
      return !store.persistent() && store.failure() == "it can be read but not written" ? 0 : 1;
    });
    EXPECT_EQ(refused, 0);
  }
  EXPECT_EQ(ReadAll(readOnly), bytes);

  if (!other) GTEST_SKIP() << testing_support::kNoOtherUser;
  const fs::path foreign = tmp.path() / "foreign" / "prefs.sqlite3";
  ::chown(foreign.c_str(), other->uid, other->gid);
  const std::string foreignBytes = ReadAll(foreign);
  LogCapture log;
  SqlitePreferenceStore store(foreign.parent_path());
  EXPECT_FALSE(store.persistent());
  EXPECT_EQ(store.failure(), "it belongs to another user");
  EXPECT_TRUE(log.Contains("belongs to another user"));
  EXPECT_TRUE(store.SetInt("Coins", 6));
  EXPECT_EQ(ReadAll(foreign), foreignBytes);
  EXPECT_TRUE(MovedAside(foreign.parent_path()).empty());
}

// SQLite opens no name past 511 characters (a fresh store's journal is the longest name it
// needs): a folder up to that works, one a character deeper is refused saying so.
TEST(SqlitePreferenceStoreTest, APathTooLongForTheStoreIsRefusedSayingSo) {
  TempDir tmp;
  const size_t fixed = tmp.path().string().size() + std::string("/prefs.sqlite3").size();
  for (size_t total : {size_t{499}, size_t{500}}) {
    fs::path dir = tmp.path();
    for (size_t left = total - fixed; left > 0;) {
      const size_t part = std::min<size_t>(left - 1, 200);  // the slash counts as well
      dir /= std::string(part, total == 499 ? 'a' : 'b');
      left -= part + 1;
    }
    ASSERT_EQ((dir / "prefs.sqlite3").string().size(), total);
    SqlitePreferenceStore store(dir);
    EXPECT_EQ(store.persistent(), total == 499) << total << ": " << store.failure();
    if (total == 500) {
      EXPECT_EQ(store.failure(),
                "its path is 500 characters long, more than the 499 the store can open");
    }
  }
}

TEST(SqlitePreferenceStoreTest, AStoreThatCannotBeCreatedKeepsValuesInMemory) {
  TempDir tmp;
  const fs::path blocker = tmp.path() / "file";
  WriteAll(blocker, "x");
  LogCapture log;
  SqlitePreferenceStore store(blocker / "voltlift");  // its parent is a file
  EXPECT_FALSE(store.persistent());
  EXPECT_TRUE(log.Contains("kept in memory"));
  EXPECT_TRUE(store.SetInt("a", 3));
  EXPECT_EQ(store.GetInt("a"), 3);
}

// ---------------------------------------------------------------- kill safety

// The value the writer stores under key `k` in generation `g`: long, and different every time,
// so a torn write could not pass for a whole one.
std::string ValueFor(int k, long g) {
  std::string v = std::to_string(g) + ":";
  size_t length = 200 + static_cast<size_t>((g * 131 + k * 17) % 2500);
  for (size_t i = 0; i < length; ++i) v += static_cast<char>('a' + (g + k + i) % 26);
  return v + ":end";
}

long GenerationOf(const std::string& value, int k) {
  size_t colon = value.find(':');
  if (colon == std::string::npos) return -1;
  long g = std::strtol(value.substr(0, colon).c_str(), nullptr, 10);
  return value == ValueFor(k, g) ? g : -1;
}

constexpr int kKeys = 4;

// Runs in the child: writes generation after generation until killed, reporting each finished
// generation on `report` only after every write of it has returned.
[[noreturn]] void WriteForever(const fs::path& dir, int report) {
  Debug::SetSink([](LogLevel, std::string_view) {});
  SqlitePreferenceStore store(dir);
  long g = store.GetInt("generation", 0);
  for (;;) {
    ++g;
    for (int k = 0; k < kKeys; ++k) store.SetString("key" + std::to_string(k), ValueFor(k, g));
    store.SetInt("generation", static_cast<int>(g));
    if (::write(report, &g, sizeof g) != sizeof g) _exit(3);
  }
}

// Reads the writer's reports from `fd` until one says generation `target` is done; false when
// the writer ends first, or says nothing for two minutes (a writer stuck for good).
bool AwaitGeneration(int fd, long target, long& reported) {
  while (reported < target) {
    pollfd ready{fd, POLLIN, 0};
    long g = 0;
    if (::poll(&ready, 1, 120'000) != 1 || ::read(fd, &g, sizeof g) != sizeof g) return false;
    reported = g;
  }
  return true;
}

TEST(SqlitePreferenceStoreTest, KilledWriterNeverLeavesATornOrLostValue) {
  TempDir tmp;
  const fs::path dir = tmp.path() / "voltlift";
  std::mt19937 rng(77);
  std::uniform_int_distribution<int> delayMs(0, 60);
  std::uniform_int_distribution<int> moreGenerations(2, 4);
  long reportedBefore = 0;
  int rounds = 0;
  for (; rounds < 50; ++rounds) {
    SCOPED_TRACE("round " + std::to_string(rounds));
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      WriteForever(dir, fds[1]);
    }
    ::close(fds[1]);
    long reported = reportedBefore, g = 0;
    // The kill lands at a random moment, but only once the writer has finished a few more
    // generations, however slowly a loaded machine lets it run; every tenth round it lands
    // while the writer may still be opening (or, in the first, making) the store.
    if (rounds % 10 != 0) {
      const bool wrote = AwaitGeneration(fds[0], reportedBefore + moreGenerations(rng), reported);
      if (!wrote) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
      }
      ASSERT_TRUE(wrote) << "the writer stopped reporting at generation " << reported;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(rng)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself";
    // Everything reported before the kill was written completely.
    while (::read(fds[0], &g, sizeof g) == sizeof g) reported = g;
    ::close(fds[0]);

    LogCapture log;
    SqlitePreferenceStore store(dir);
    ASSERT_TRUE(store.persistent());
    long stored = store.GetInt("generation", 0);
    // A write that returned survives the kill; at most the one in progress is missing.
    EXPECT_GE(stored, reported);
    EXPECT_LE(stored, reported + 1);
    for (int k = 0; k < kKeys; ++k) {
      std::string key = "key" + std::to_string(k);
      if (stored == 0 && !store.Has(key)) continue;  // killed before the first value
      long held = GenerationOf(store.GetString(key), k);
      // Whole, and either the generation last completed or the one being written.
      EXPECT_TRUE(held == stored || held == stored + 1)
          << key << " holds generation " << held << ", completed " << stored;
    }
    EXPECT_EQ(log.lines().size(), 0u) << log.lines()[0].text;
    EXPECT_TRUE(MovedAside(dir).empty());
    reportedBefore = stored;
    if (HasFailure()) break;
  }
  EXPECT_EQ(rounds, 50);
  EXPECT_GT(reportedBefore, 50) << "the writer hardly wrote anything";
}

}  // namespace
