// The data directory's files: never written through a link, a pipe or another user's file, and
// the player's alone; temporary files with fresh names.
#include "engine/private_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using engine::PrivateOpen;

// A fresh, existing folder `name` in `scratch`.
fs::path FreshDir(const testing_support::ScratchDir& scratch, const std::string& name) {
  fs::path dir = scratch.Fresh(name);
  fs::create_directories(dir);
  return dir;
}

using testing_support::ReadFile;

// The mask 07777 strips the file type from st_mode and keeps the permission, set-id and sticky
// bits. A path that stat can't read gives 0, so a missing file fails a comparison with 0600
// instead of passing by accident. stat follows links, so a link reports the mode of its target.
unsigned Mode(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Writes `text` through a fresh open of `path`; false when the open was refused.
bool WriteThrough(const fs::path& path, PrivateOpen how, const std::string& text,
                  std::string& why) {
  int fd = engine::OpenPrivateFile(path, how, why);
  if (fd < 0) return false;
  // The result is held in a variable so that the descriptor is closed after a failed write too.
  const bool ok = engine::WriteAll(fd, text);
  ::close(fd);
  return ok;
}

TEST(PrivateFile, WritesFromTheStartOrAtTheEndInAFileOfThePlayerAlone) {
  const testing_support::ScratchDir scratch("voltlift-private");
  const fs::path dir = FreshDir(scratch, "write");
  std::string why;
  ASSERT_TRUE(WriteThrough(dir / "log", PrivateOpen::Append, "one\n", why)) << why;
  ASSERT_TRUE(WriteThrough(dir / "log", PrivateOpen::Append, "two\n", why)) << why;
  EXPECT_EQ(ReadFile(dir / "log"), "one\ntwo\n");
  EXPECT_EQ(Mode(dir / "log"), 0600u);
  // An older file that others could read is tightened, and Truncate drops what it held.
  std::ofstream(dir / "old") << "a long old text";
  ::chmod((dir / "old").c_str(), 0644);
  // "new" is shorter than the 15 characters already there. Without truncation the old tail would
  // stay and the file would read "newong old text".
  ASSERT_TRUE(WriteThrough(dir / "old", PrivateOpen::Truncate, "new", why)) << why;
  EXPECT_EQ(ReadFile(dir / "old"), "new");
  EXPECT_EQ(Mode(dir / "old"), 0600u);
}

TEST(PrivateFile, ALinkOrAPipeInThePlaceOfTheFileIsRefusedAndLeftAlone) {
  const testing_support::ScratchDir scratch("voltlift-private");
  const fs::path dir = FreshDir(scratch, "refuse");
  const fs::path victim = dir / "victim";
  std::ofstream(victim) << "kept";
  ::chmod(victim.c_str(), 0644);
  fs::create_symlink(victim, dir / "link");
  // Opening a pipe for writing normally waits until someone reads from it, so an open that didn't
  // refuse in time could hang the test here.
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  fs::create_directory(dir / "folder");
  for (const char* name : {"link", "pipe", "folder"})
    for (PrivateOpen how : {PrivateOpen::Truncate, PrivateOpen::Append, PrivateOpen::Keep}) {
      // Declared inside the loop, so a reason left by an earlier refusal can't satisfy the check
      // on this one.
      std::string why;
      EXPECT_FALSE(WriteThrough(dir / name, how, "written", why)) << name;
      EXPECT_FALSE(why.empty()) << name;
    }
  EXPECT_EQ(ReadFile(victim), "kept");
  // The mode is checked as well as the text, because tightening the permissions through the link
  // would change the victim without writing a byte.
  EXPECT_EQ(Mode(victim), 0644u);
  std::string why;
  engine::OpenPrivateFile(dir / "link", PrivateOpen::Append, why);
  EXPECT_EQ(why, "it is a symbolic link");
}

TEST(PrivateFile, TemporaryFilesAreNewEachTimeAndThePlayersAlone) {
  const testing_support::ScratchDir scratch("voltlift-private");
  const fs::path dir = FreshDir(scratch, "temporary");
  std::set<std::string> names;
  for (int i = 0; i < 3; ++i) {
    std::string name, why;
    int fd = engine::CreatePrivateTemporary(dir / "prefs.json", name, why);
    ASSERT_GE(fd, 0) << why;
    ::close(fd);
    // rfind with position 0 can match only at the very start, which makes this a starts-with test.
    EXPECT_EQ(name.rfind((dir / "prefs.json.tmp-").string(), 0), 0u) << name;
    EXPECT_EQ(Mode(name), 0600u);
    names.insert(name);
  }
  // The three files stay on disk after they are closed, so each later call has to find a name
  // beside the earlier ones.
  EXPECT_EQ(names.size(), 3u);
}

}  // namespace
