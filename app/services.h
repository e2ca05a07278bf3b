// What a launch of the game needs around it: the data directory, the persistent preference
// store, and our simulated SDKs (analytics and event log, remote config, consent, ad networks,
// haptics). Shared by the window and the headless campaign.
#pragma once

#include <memory>
#include <string>

#include "options.h"
#include "sdk/event_log.h"

namespace app {

struct Services {
  std::shared_ptr<sdk::EventRecorder> recorder;  // every analytics event, as written to the log
  std::string dataDirectory;                     // where the saved game and the event log are
};

// Call right after the launch has started. False (with a message) when the data directory
// cannot be used.
bool InstallServices(const Options& options, Services& out);

}  // namespace app
