// The device preferences file across launches that went wrong: a save cut short by a kill, and
// broken files found one launch after another.
#include "sdk/device_preferences_store.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/private_file.h"
#include "support/files.h"
#include "support/launch_fixture.h"
#include "support/other_user.h"

namespace {

namespace fs = std::filesystem;
using sdk::DevicePreferencesStore;
using testing_support::ReadFile;

class DevicePreferencesFileTest : public testing_support::LaunchFixture {
 protected:
  testing_support::ScratchDir scratch_{"voltlift-device-prefs"};
  const std::string path_ = (scratch_ / "device_preferences.json").string();

  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(scratch_.path()))
      names.insert(e.path().filename().string());
    return names;
  }
  std::set<std::string> Temporaries() const {
    std::set<std::string> found;
    for (const std::string& name : Names())
      if (name.starts_with("device_preferences.json.tmp-")) found.insert(name);
    return found;
  }
};

// Runs in the child: saves a rising count until killed, reporting each save once it returned.
[[noreturn]] void SaveForever(const std::string& path, int report) {
  DevicePreferencesStore store(path);
  for (int64_t n = store.GetInt("count") + 1;; ++n) {
    store.SetInt("count", n);
    if (::write(report, &n, sizeof n) != sizeof n) _exit(3);
  }
}

// Killed in the middle of its saves (most of a save's time is the fsync of its temporary), the
// writer leaves a temporary behind now and then; the next launch removes it and reads the last
// whole save.
TEST_F(DevicePreferencesFileTest, ASaveCutShortByAKillLeavesNoTemporaryForTheNextLaunch) {
  int64_t saved = 0;
  int leftBehind = 0;
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      SaveForever(path_, fds[1]);
    }
    ::close(fds[1]);
    // One save done, so the kill lands in a later one.
    pollfd ready{fds[0], POLLIN, 0};
    int64_t n = 0;
    const bool reported =
        ::poll(&ready, 1, 120'000) == 1 && ::read(fds[0], &n, sizeof n) == sizeof n;
    ::usleep(static_cast<useconds_t>(round % 4) * 700);
    ::kill(child, SIGKILL);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    ASSERT_TRUE(reported) << "the writer never saved";
    saved = n;
    while (::read(fds[0], &n, sizeof n) == sizeof n) saved = n;
    ::close(fds[0]);

    leftBehind += !Temporaries().empty();
    DevicePreferencesStore next(path_);
    EXPECT_TRUE(Temporaries().empty());
    // The last save that returned, or the one in flight.
    const int64_t count = next.GetInt("count");
    EXPECT_TRUE(count == saved || count == saved + 1) << count << " after " << saved;
    saved = count;
  }
  RecordProperty("roundsThatLeftATemporary", leftBehind);
  EXPECT_FALSE(log().Contains("is broken"));
}

// Only the store's own temporaries go: names of that exact pattern that are plain files of
// ours. Look-alikes, other files' temporaries, folders and links are left as they are.
TEST_F(DevicePreferencesFileTest, OnlyTheStoresOwnTemporariesAreRemovedAtOpen) {
  {
    DevicePreferencesStore first(path_);
    first.SetString("IABTCF_PurposeConsents", "1111011011");
  }
  std::string stray, why;
  const int fd = engine::CreatePrivateTemporary(path_, stray, why);  // as a save makes it
  ASSERT_GE(fd, 0) << why;
  ASSERT_TRUE(engine::WriteAll(fd, "{\"half\": "));
  ::close(fd);
  const fs::path victim = scratch_ / "victim";
  std::ofstream(victim) << "someone else's";
  const std::string kept[] = {"device_preferences.json.tmp-abc",      // too short
                              "device_preferences.json.tmp-abcdefg",  // too long
                              "device_preferences.json.tmp-ab_c.d",   // not letters and digits
                              "remote_config.json.tmp-Ab3dE9",        // another file's
                              "device_preferences.json.tmpAb3dE9"};
  for (const std::string& name : kept) std::ofstream(scratch_ / name) << "kept";
  fs::create_directory(scratch_ / "device_preferences.json.tmp-Dir123");
  fs::create_symlink(victim, scratch_ / "device_preferences.json.tmp-Lnk123");

  DevicePreferencesStore store(path_);
  EXPECT_FALSE(fs::exists(stray));
  EXPECT_TRUE(log().Contains("left by a save of the device preferences that was cut short"));
  EXPECT_EQ(store.GetString("IABTCF_PurposeConsents"), "1111011011");
  for (const std::string& name : kept) EXPECT_EQ(ReadFile(scratch_ / name), "kept") << name;
  EXPECT_TRUE(fs::is_directory(scratch_ / "device_preferences.json.tmp-Dir123"));
  EXPECT_TRUE(fs::is_symlink(scratch_ / "device_preferences.json.tmp-Lnk123"));
  EXPECT_EQ(ReadFile(victim), "someone else's");
}

// Each broken file found keeps its own copy, the first as ".broken"; with five kept, the newest
// copy gives way, so the first evidence is never lost and the folder holds five at most.
TEST_F(DevicePreferencesFileTest, EveryBrokenFileKeepsACopyUpToFiveAndTheFirstAreNeverLost) {
  const std::vector<std::string> copies = {path_ + ".broken", path_ + ".broken-2",
                                           path_ + ".broken-3", path_ + ".broken-4",
                                           path_ + ".broken-5"};
  for (int launch = 1; launch <= 7; ++launch) {
    SCOPED_TRACE("launch " + std::to_string(launch));
    const std::string broken = "{ broken at launch " + std::to_string(launch);
    std::ofstream(path_, std::ios::trunc) << broken;
    log().Clear();
    DevicePreferencesStore store(path_);
    EXPECT_EQ(store.size(), 0u);
    EXPECT_EQ(log().Count("is broken; it was set aside as"), 1);
    for (int c = 1; c <= 5; ++c) {
      // Launch k's copy is copy k; after the fifth, the last copy is the latest.
      const int from = c < 5 ? c : launch;
      if (c <= launch)
        EXPECT_EQ(ReadFile(copies[c - 1]), "{ broken at launch " + std::to_string(from)) << c;
      else
        EXPECT_FALSE(fs::exists(copies[c - 1])) << c;
    }
    // The store goes on: the value is saved and read back by the next launch.
    store.SetInt("IABTCF_gdprApplies", launch);
    EXPECT_EQ(DevicePreferencesStore(path_).GetInt("IABTCF_gdprApplies"), launch);
  }
  EXPECT_EQ(Names().size(), 1u + copies.size());  // the store and its five copies
}

// A broken file that cannot be set aside is left alone: nothing is saved over it, and this
// launch keeps the device preferences in memory.
TEST_F(DevicePreferencesFileTest, ABrokenFileThatCannotBeSetAsideIsNeverWrittenOver) {
  for (int c = 1; c <= 4; ++c)
    std::ofstream(path_ + ".broken" + (c == 1 ? "" : "-" + std::to_string(c))) << "earlier";
  fs::create_directory(path_ + ".broken-5");  // not one of our copies
  std::ofstream(path_) << "{ broken";
  DevicePreferencesStore store(path_);
  EXPECT_TRUE(log().Contains("could not be set aside"));
  store.SetInt("IABTCF_gdprApplies", 1);
  EXPECT_EQ(store.GetInt("IABTCF_gdprApplies"), 1);
  EXPECT_EQ(ReadFile(path_), "{ broken");
  EXPECT_EQ(ReadFile(path_ + ".broken-4"), "earlier");
  EXPECT_TRUE(Temporaries().empty());
}

}  // namespace

namespace {

// What is at the file's name and is not the player's own regular file is read as the other
// data files are: never waited on, never thrown over, never replaced; this launch keeps the
// preferences in memory. (A pipe with no writer used to hold the open for good, and a folder
// threw from the stream.)
TEST_F(DevicePreferencesFileTest, AnOddFileIsRefusedAtOnceAndLeftAsItIs) {
  const std::optional<testing_support::OtherUser> other = testing_support::AnotherUser();
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
    const char* why;
  };
  const Case cases[] = {
      {"a pipe", [](const std::string& p) { ::mkfifo(p.c_str(), 0600); }, "not a regular file"},
      {"a folder", [](const std::string& p) { fs::create_directory(p); }, "not a regular file"},
      {"a link",
       [&](const std::string& p) {
         std::ofstream(scratch_ / "elsewhere.json") << "{\"IABTCF_gdprApplies\": 1}";
         fs::create_symlink(scratch_ / "elsewhere.json", p);
       },
       "symbolic link"},
      {"a file too large",
       [](const std::string& p) {
         std::ofstream(p) << "{\"k\": \"" << std::string(DevicePreferencesStore::kMaxFileBytes, 'x')
                          << "\"}";
       },
       "larger than"},
      {"another user's file",
       [&](const std::string& p) {
         std::ofstream(p) << "{\"IABTCF_gdprApplies\": 1}";
         if (other) ::chown(p.c_str(), other->uid, other->gid);
       },
       "belongs to another user"},
  };
  for (const Case& c : cases) {
    if (std::string(c.what) == "another user's file" && !other) continue;  // root only
    fs::remove_all(path_);
    c.make(path_);
    const fs::file_status before = fs::symlink_status(path_);
    log().Clear();
    DevicePreferencesStore store(path_);
    EXPECT_TRUE(log().Contains(c.why)) << c.what;
    EXPECT_FALSE(store.HasKey("IABTCF_gdprApplies")) << c.what;
    store.SetInt("IABTCF_gdprApplies", 0);
    EXPECT_EQ(store.GetInt("IABTCF_gdprApplies", 7), 0) << c.what;
    EXPECT_EQ(fs::symlink_status(path_).type(), before.type()) << c.what;
    EXPECT_TRUE(Temporaries().empty()) << c.what;
  }
  EXPECT_EQ(ReadFile(scratch_ / "elsewhere.json"), "{\"IABTCF_gdprApplies\": 1}");
}

}  // namespace
