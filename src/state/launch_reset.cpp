#include "state/launch_reset.h"

#include "state/game_constants.h"
#include "state/save_data_progress.h"

namespace game {

// Every per-launch static of the game, in one place.
void ResetLaunchStatics() {
  GameConstants::ResetStatics();
  SaveDataProgress::ResetStatics();
}

}  // namespace game
