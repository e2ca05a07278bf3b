// Every per-launch static of the game, back to its initial value. The app calls this when a
// launch starts, and the test fixture before each test, so each test is a fresh launch.
#pragma once

namespace game {
void ResetLaunchStatics();
}
