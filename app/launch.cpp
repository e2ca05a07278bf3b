#include "launch.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "engine/launch_statics.h"
#include "platform/app_analytics.h"
#include "platform/engine.h"
#include "scenes/game_scene.h"
#include "scenes/launch_scene.h"
#include "scenes/scenes.h"

namespace app {

namespace {

Launched Failed(LaunchFailure why) {
  EndLaunch();
  return {nullptr, why};
}

}  // namespace

// The simulated app analytics SDK answers its dependency check from a worker thread after a
// delay in real time. Headless frames take microseconds, so the frame in which the answer lands
// would differ from run to run; the bot's runs ask first and wait for the answer, so the game
// finds it settled on its first frame every time.
bool SettleDependencyCheck() {
  engine::Task<platform::DependencyStatus> check =
      platform::AppAnalytics::Get().CheckDependenciesAsync();
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!check.IsDone()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

Launched Launch(const LaunchOptions& launch, const Options& options, Services& services) {
  if (launch.services && !OpenDataDirectory(options, services))
    return {nullptr, LaunchFailure::DataDirectory};
  if (launch.dataDirectoryOpened) launch.dataDirectoryOpened(services);

  engine::LaunchStatics::ResetAll();
  engine::Engine& eng = engine::Engine::StartLaunch(launch.config);
  if (launch.engineStarted) launch.engineStarted(eng);
  if (launch.services && !InstallServices(options, services))
    return Failed(LaunchFailure::Services);
  if (launch.servicesInstalled) launch.servicesInstalled(eng);
  if (launch.settleDependencyCheck && !SettleDependencyCheck())
    engine::Debug::LogWarning("The app analytics SDK did not answer its dependency check.");

  if (launch.registerScenes) launch.registerScenes();
  scenes::RegisterScenes();
  if (launch.beforeFirstScene) launch.beforeFirstScene(eng);
  int scene = launch.scene;
  if (scene >= 0 && !engine::SceneManager::HasScene(scene) && launch.unknownSceneStartsLaunchScene)
    scene = -1;
  if (scene < 0)
    scene = engine::SceneManager::HasScene(scenes::kLaunchScene) ? scenes::kLaunchScene
                                                                 : scenes::kGameScene;
  if (!engine::SceneManager::HasScene(scene)) {
    std::fprintf(stderr, "voltlift: there is no scene %d\n", scene);
    return Failed(LaunchFailure::NoScene);
  }
  eng.LoadSceneNow(scene);
  return {&eng, LaunchFailure::None};
}

void EndLaunch() {
  engine::Engine::EndLaunch();
  engine::LaunchStatics::ResetAll();
}

}  // namespace app
