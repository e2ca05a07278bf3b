// The game scene (build index 2): the level container from content/levels, the rocket group from
// content/rockets.json, the player, the follow camera, the light, the level manager and the
// screen's canvas.
#pragma once

#include <string>

#include "platform/engine.h"

namespace scenes {

inline constexpr int kGameScene = 2;

// Builds the scene into the current scene load (the registered builder of index 2).
void BuildGameScene();

// Reads the game scene's content files ahead of its build, one part a call (the levels, then
// the rockets), while the loading bar runs; true once all are read. The next BuildGameScene
// takes what was read, so the scene comes up as soon as the bar lets it in; a build with
// nothing read ahead reads the files itself.
bool ReadGameSceneContentAhead();

// Reads and checks every shipped content file the game scene needs; false with `error` naming
// the file and the field when one is broken.
bool CheckGameContent(std::string& error);

}  // namespace scenes
