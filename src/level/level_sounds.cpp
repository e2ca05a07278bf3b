#include "level/level_sounds.h"

namespace game {

LevelSounds::Player LevelSounds::player_;
// Silent again at every launch, until the sound manager registers itself.
const engine::PerLaunch LevelSounds::perLaunch_{
    [] { engine::LaunchStatics::Keep("LevelSounds::player", player_); }};

}  // namespace game
