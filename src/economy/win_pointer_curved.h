// The win multiplier's pointer. Its sweep animation reports each zone's multiplier as the
// pointer enters it, and the pointer passes it on to the screen with the zone's text colour.
#pragma once

#include "platform/engine.h"

namespace game {

class WinMultiplier;

class WinPointerCurved : public engine::Component {
 public:
  engine::Ref<WinMultiplier> _Pannel;

  void Muptiplier(int a);

  // Zone colours of the multiplied-coins text: 2 red, 3 and 4 orange, the top zone white.
  static engine::Color ColorFor(int a);
};

// The pointer's sweep: a ping-pong clip that carries the pointer's rect from `fromX` to `toX`
// (anchored x) along an arc that sags by `sag` units at the ends and tilts it by up to `tilt`
// degrees, over `seconds` each way. Each time the pointer enters a new zone of the bar (the
// rule of WinMultiplier::ZoneOf) the clip reports that zone's multiplier to `pointer`.
engine::AnimationClip MakePointerSweep(engine::Ref<WinPointerCurved> pointer, float fromX,
                                       float toX, float baseY, float sag, float tilt,
                                       float seconds);

}  // namespace game
