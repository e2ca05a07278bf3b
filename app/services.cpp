#include "services.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/engine.h"
#include "engine/private_file.h"
#ifdef VOLTLIFT_WEB
#include "backend/web/web_preference_store.h"
#else
#include "engine/preference_store_sqlite.h"
#endif
#include "platform/haptics.h"
#include "platform/preference_store.h"
#include "progress_saver.h"
#include "scenes/save_notice.h"
#include "sdk/haptics_simulator.h"
#include "sdk/install_ad_sdks.h"
#include "sdk/install_sdks.h"
#include "state/content_files.h"
#include "state/save_data_progress.h"
#include "tuning.h"

namespace app {

namespace fs = std::filesystem;

namespace {

// The recorder is only read for what came since the last frame (a few events, a few dozen at
// most); the event log keeps everything.
constexpr size_t kRecentEvents = 256;
// Likewise the haptics device's history of plays (a few hundred a level).
constexpr size_t kRecentHaptics = 256;

void Say(const std::string& line) {
  std::fprintf(stderr, "voltlift: %s\n", line.c_str());
}

// Makes the folders of `dir` that are missing, each readable by the player alone. Folders that
// exist are left exactly as they are (a shared or home folder keeps its mode).
bool MakeMissingFolders(const fs::path& dir, std::string& why) {
  fs::path at;
  std::error_code ec;
  for (const fs::path& part : dir) {
    at /= part;
    // A folder that is there is not asked for again: the browser's file system answers a mkdir
    // of its root with EINVAL, not EEXIST.
    if (fs::is_directory(at, ec)) continue;
    if (::mkdir(at.c_str(), 0700) == 0 || errno == EEXIST) continue;
    why = std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

DataDirectoryLock::~DataDirectoryLock() {
  if (fd_ >= 0) ::close(fd_);
}

fs::path DataDirectoryPath(const Options& o) {
  fs::path dir = o.dataDir.empty() ? engine::DefaultDataDirectory() : fs::path(o.dataDir);
  dir = fs::absolute(dir).lexically_normal();
  // "dir/" names the same folder as "dir".
  return dir.has_filename() ? dir : dir.parent_path();
}

bool OpenDataDirectory(const Options& o, Services& out) {
  const fs::path dir = DataDirectoryPath(o);
  const std::string name = dir.string();
  std::error_code ec;
  std::string why;
  if (!fs::is_directory(dir, ec) && !MakeMissingFolders(dir, why)) {
    Say("cannot make the data directory " + name + ": " + why);
    return false;
  }
  if (!fs::is_directory(dir, ec)) {
    Say("cannot use the data directory " + name + ": it is not a directory");
    return false;
  }
  const fs::path lockFile = dir / "voltlift.lock";
  int fd = engine::OpenPrivateFile(lockFile, engine::PrivateOpen::Keep, why);
  if (fd < 0) {
    Say("cannot write in the data directory " + name + ": " + lockFile.string() + ": " + why);
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool taken = errno == EWOULDBLOCK;
    why = std::strerror(errno);
    ::close(fd);
    Say(taken ? "another voltlift is using the data directory " + name
              : "cannot lock the data directory " + name + ": " + why);
    return false;
  }
  out.lock = std::make_unique<DataDirectoryLock>(fd);
  // The lock file may be old; whether anything new can be made here is another question.
  std::string probe;
  int check = engine::CreatePrivateTemporary(dir / ".write-check", probe, why);
  if (check < 0) {
    out.lock.reset();
    Say("cannot write in the data directory " + name + ": " + why);
    return false;
  }
  ::close(check);
  ::unlink(probe.c_str());
  out.dataDirectory = name;
  return true;
}

bool InstallServices(const Options& o, Services& out) {
  engine::SetDataDirectory(out.dataDirectory);
  out.dataDirectory = engine::DataDirectory().string();
#ifdef VOLTLIFT_WEB
  // The page keeps the player's game in the browser's storage; a bot's campaign starts afresh
  // and keeps its game for the page's lifetime only, like a new data directory.
  if (o.headless)
    engine::Prefs::Install(std::make_shared<engine::MemoryPreferenceStore>());
  else
    backend::InstallWebPreferenceStore();
#else
  std::shared_ptr<engine::SqlitePreferenceStore> store = engine::InstallDefaultPreferenceStore();
  if (!store->persistent()) {
    // Playing on would keep nothing.
    Say("the saved game cannot be kept in " + store->path().string() + ": " + store->failure() +
        "; not starting");
    return false;
  }
#endif

  engine::Engine::Current().GetSystem<ProgressSaver>();
  // A save that fails later is said once where the user looks: here, and on the screen.
  engine::Engine::Current().GetSystem<scenes::SaveNotice>();
  game::SaveDataProgress::SetFailureListener([](const std::string& why) { Say(why); });

  out.recorder = std::make_shared<sdk::EventRecorder>(kRecentEvents);
  sdk::SimulatedSdkOptions sdkOptions;
  sdkOptions.dataDirectory = out.dataDirectory;
  sdkOptions.contentDirectory = game::ContentDir();
  sdkOptions.consent.geography =
      o.consent == "eea" ? sdk::ConsentGeography::Eea : sdk::ConsentGeography::None;
  sdkOptions.recorder = out.recorder;
  sdk::SimulatedSdks sdks = sdk::InstallSimulatedSdks(sdkOptions);
  // Said where the campaign log's trouble is said: the game plays on without it.
  if (sdks.eventLog && sdks.eventLog->failed())
    Say("cannot write the event log " + sdks.eventLog->path() + ": " + sdks.eventLog->failure() +
        "; events are not kept");
  if (sdks.devicePreferences && !sdks.devicePreferences->refused().empty())
    Say("cannot use the device preferences " + sdks.devicePreferences->refused() +
        "; they are kept for this launch only");
  ApplyConfig(o, *sdks.remoteConfig);
  // Nothing here reads the plays back; the counts still cover the launch.
  platform::Haptics::Install(
      std::make_shared<sdk::HapticsSimulator>(sdk::HapticsSimulator::Sink{}, kRecentHaptics));
  // The two ad networks draw from their own generators, seeded apart from each other.
  sdk::SimulatedAdSdkOptions ads;
  sdk::AdNetworkProfileNamed(o.ads, o.seed * 2 + 1, ads.primary);
  sdk::AdNetworkProfileNamed(o.ads, o.seed * 2 + 2, ads.secondary);
  sdk::InstallSimulatedAdSdks(ads);
  return true;
}

}  // namespace app
