// How every run of the game starts, the same way for the window, the bot's campaign, the
// gallery and the browser:
//   open the data directory -> every launch static back to its launch value -> start the engine
//   -> install the preference store and the SDKs -> register the scenes -> load the first one.
// What differs between the runs are the options below; nothing else may.
#pragma once

#include <functional>

#include "engine/engine.h"
#include "options.h"
#include "services.h"

namespace app {

struct LaunchOptions {
  engine::LaunchConfig config;
  // The renderer showcase runs with no data directory and no services.
  bool services = true;
  // Between opening the data directory and starting the engine: the campaign opens its log
  // here, so whatever the store says while it opens (a damaged file moved aside) is in it.
  std::function<void(const Services&)> dataDirectoryOpened;
  // Right after the engine starts, before the services.
  std::function<void(engine::Engine&)> engineStarted;
  // Right after the services are installed.
  std::function<void(engine::Engine&)> servicesInstalled;
  // The bot's runs wait for the app analytics SDK's dependency check before the first scene, so
  // the answer lands in the same frame every time (see SettleDependencyCheck).
  bool settleDependencyCheck = false;
  // Scenes of its own, registered before the game's.
  std::function<void()> registerScenes;
  // After the scenes are registered, before the first one loads (the bot takes its seat).
  std::function<void(engine::Engine&)> beforeFirstScene;
  // The first scene: -1 is the launch scene (the game scene while the game has none).
  int scene = -1;
  // A first scene that is not registered: the launch scene instead (the browser's query string
  // may name anything) rather than no launch.
  bool unknownSceneStartsLaunchScene = false;
};

enum class LaunchFailure {
  None,
  DataDirectory,  // it cannot be made, written or locked (OpenDataDirectory said why)
  Services,       // the saved game could not be kept (InstallServices said why)
  NoScene,        // the first scene is not registered (said on stderr)
};

struct Launched {
  engine::Engine* engine = nullptr;  // null on failure, with no launch left running
  LaunchFailure failure = LaunchFailure::None;
};

// `services` must outlive the launch: its last save happens under the data directory's lock.
Launched Launch(const LaunchOptions& launch, const Options& options, Services& services);

// Ends the launch (its quitting and unloading events save the game) and forgets its statics.
void EndLaunch();

// Waits (a few seconds at most) for the app analytics SDK's dependency check to answer. False
// when it did not.
bool SettleDependencyCheck();

}  // namespace app
