// The idle scene (build index 4), built from content/idle_scene.json: the battery yard and the
// machine chain (relays, one or more of them fillers, the store and the final machine), the AI
// character, the idle rocket with its cash slots, the stations, the upgrade, more-batteries and
// exit pads, the player with its carry slots, the follow camera, and the screen: coin counter,
// joystick, exit button, quit panel, upgrade and more-batteries panels.
#pragma once

#include "platform/engine.h"
#include "scenes/idle_layout.h"

namespace scenes {

inline constexpr int kIdleScene = 4;

// Builds the scene into the current scene load (the registered builder of index 4).
void BuildIdleScene();
void BuildIdleScene(const IdleLayout& layout);

}  // namespace scenes
