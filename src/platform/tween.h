// The tweening kind as game code sees it: moves, jumps, rotations, scalings, punch and shake,
// float animations, delays and sequences, with eases and callbacks, all under engine::tween.
//
//   tween::Jump(battery, slot.position(), 2, 1, 1.0f);
//   tween::PunchScale(battery, Vector3(0.1f), 0.3f, 10, 1).OnComplete([this] { ResetScale(); });
//   tween::To(*this, fromVal, endVal, rocketReachTime).OnUpdate([this] { ShowHeight(); });
//   tween::KillTweensOf(icon, /*complete=*/true);
//
// engine/tween.h says what callers may rely on (timing, ends, targets, callbacks, cost);
// engine/ease.h lists the curves. The default ease is tween::SetDefaultEase (OutQuad per launch).
#pragma once

#include "engine/ease.h"
#include "engine/tween.h"
