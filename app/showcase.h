// A built-in scene that shows what the renderer can draw while the game's own scenes are not
// there yet: a track with batteries, charging and discharging zones, gates with their values,
// coins, a robot, confetti, and a UI panel with text, icons and fill bars. It also plays a
// tone on every click and a looping tune, to hear the audio path.
#pragma once

#include "engine/engine.h"

namespace app {

// Registers the showcase as scene `buildIndex`.
void RegisterShowcaseScene(int buildIndex);

}  // namespace app
