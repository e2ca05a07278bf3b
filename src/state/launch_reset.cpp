#include "state/launch_reset.h"

#include "state/game_constants.h"

namespace game {

void ResetLaunchStatics() {
  GameConstants::ResetStatics();
}

}  // namespace game
