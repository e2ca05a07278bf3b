/*
 * Hands the engine's scene manager a build index, a name and a builder for each of the five
 * scenes. The builders are wrapped in lambdas, so passing them on does not build anything by
 * itself.
 */
#include "scenes/scenes.h"

#include "platform/engine.h"
#include "scenes/game_scene.h"
#include "scenes/idle_scene.h"
#include "scenes/launch_scene.h"
#include "scenes/loading_scene.h"
#include "scenes/restart_scene.h"

namespace scenes {

void RegisterScenes() {
  engine::SceneManager::RegisterScene(kLaunchScene, "Launch", [] { BuildLaunchScene(); });
  engine::SceneManager::RegisterScene(kLoadingScene, "Loading", [] { BuildLoadingScene(); });
  engine::SceneManager::RegisterScene(kGameScene, "Game", [] { BuildGameScene(); });
  engine::SceneManager::RegisterScene(kRestartScene, "Restart", [] { BuildRestartScene(); });
  engine::SceneManager::RegisterScene(kIdleScene, "Idle", [] { BuildIdleScene(); });
}

}  // namespace scenes
