/*
 * Lays out one caption over a backdrop, then adds the restart component beside them.
 */
#include "scenes/restart_scene.h"

#include "scenes/scene_kit.h"
#include "startup/smooth_restart.h"

namespace scenes {

void BuildRestartScene() {
  GameObject* canvas = MakeCanvas("RestartCanvas");
  Transform* root = &canvas->transform();
  Backdrop(root, "Background", Color{0.05f, 0.07f, 0.16f, 1});
  Label(root, "NextLevel", {0.5f, 0.5f}, {0, 0}, {1000, 120}, "Next level...", 72, palette::Accent);
  // Its own object, outside the canvas; it is handed no reference to the caption.
  GameObject::Create("SmoothRestart")->AddComponent<game::SmoothRestart>();
}

}  // namespace scenes
