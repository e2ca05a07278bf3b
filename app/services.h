// What a launch of the game needs around it: the data directory, the persistent preference
// store, and our simulated SDKs (analytics and event log, remote config, consent, ad networks,
// haptics). Shared by the window and the headless campaign.
//
// A launch first opens its data directory (OpenDataDirectory), then installs the rest
// (InstallServices); the headless campaign opens its log in between, so whatever the store
// says while it opens (a damaged file moved aside) is in the log.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "options.h"
#include "sdk/event_log.h"

namespace app {

// Holds the data directory's lock file ("voltlift.lock", flock) while alive: one process at a
// time plays from one data directory. The kernel lets go of it when the process ends, however.
class DataDirectoryLock {
 public:
  explicit DataDirectoryLock(int fd) : fd_(fd) {}
  ~DataDirectoryLock();
  DataDirectoryLock(const DataDirectoryLock&) = delete;
  DataDirectoryLock& operator=(const DataDirectoryLock&) = delete;

 private:
  int fd_;
};

struct Services {
  // The most recent analytics events, as written to the log (the campaign reads them as they
  // come; the log file has them all).
  std::shared_ptr<sdk::EventRecorder> recorder;
  std::string dataDirectory;  // where the saved game and the event log are
  // Keep the Services until the launch has ended: its last save happens under the lock.
  std::unique_ptr<DataDirectoryLock> lock;
};

// The data directory of `options`, absolute.
std::filesystem::path DataDirectoryPath(const Options& options);

// Makes the data directory when it is missing (mode 0700; an existing one keeps its mode), locks
// it, and checks that it can be written, before anything is written in it. False with one line
// on stderr: the directory cannot be made or written, or another voltlift is using it.
bool OpenDataDirectory(const Options& options, Services& out);

// Then, right after the launch has started: the preference store and the SDKs. False (with one
// line on stderr) when the saved game could not be kept in the data directory.
bool InstallServices(const Options& options, Services& out);

}  // namespace app
