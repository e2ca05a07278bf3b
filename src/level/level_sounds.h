// The sound effects the level pieces play. The sound manager registers how they are played
// (through its own clips, and only while sound is on); until one is registered they are silent.
// The registered player belongs to one launch (see level_sounds.cpp).
#pragma once

#include <functional>

#include "engine/launch_statics.h"

namespace game {

enum class LevelSound {
  NewCellAdd,   // a cell segment of a battery lights up
  Hurdle,       // an obstacle knocks batteries off
  BatteryJoin,  // a battery joins the chain (picked up, or a full one's new head)
  GateUp,       // the chain passes a gate that adds cells
  GateDown,     // ... or one that takes them
};

class LevelSounds {
 public:
  using Player = std::function<void(LevelSound)>;
  static void SetPlayer(Player player) { player_ = std::move(player); }
  static void Play(LevelSound sound) {
    if (player_) player_(sound);
  }

 private:
  static Player player_;
  static const engine::PerLaunch perLaunch_;
};

}  // namespace game
