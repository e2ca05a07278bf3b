#include "scenes/scenes.h"

#include "platform/engine.h"
#include "scenes/game_scene.h"
#include "scenes/idle_scene.h"

namespace scenes {

void RegisterScenes() {
  engine::SceneManager::RegisterScene(kGameScene, "Game", [] { BuildGameScene(); });
  engine::SceneManager::RegisterScene(kIdleScene, "Idle", [] { BuildIdleScene(); });
}

}  // namespace scenes
