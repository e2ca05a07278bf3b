// The tweening kind as game code sees it: moves, jumps, rotations, scalings, punch and shake,
// float animations, delays and sequences, with eases and callbacks. See engine/tween.h for what
// callers may rely on; engine/ease.h for the curves.
#pragma once

#include "engine/ease.h"
#include "engine/tween.h"
