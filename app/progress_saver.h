// Saves the game as soon as a level's result is booked, so a process that is killed at any
// moment (the system reclaiming memory, a crash, a kill) loses at most the level in progress:
//  - when a payout has reached the coins in the game scene (once the balance has been still for
//    half a second, so the coins flying into the counter make one save, not six);
//  - when the level number moves on (after the next-level step or the idle visit).
// The game's own saves (focus changes, quitting, the skipped battery offer) go on as before.
#pragma once

#include "engine/engine.h"

namespace app {

class ProgressSaver final : public engine::System {
 public:
  static constexpr double kStillSeconds = 0.5;

  void OnLateFrame() override;

 private:
  bool watching_ = false;
  int level_ = 0;
  int coins_ = 0;
  double paidAt_ = -1;  // real seconds of the last unsaved rise of the coins, or -1
};

}  // namespace app
