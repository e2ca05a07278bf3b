// The touch-input kind as game code sees it: engine::FingerDrag, a component that moves its
// object's x with the horizontal drag of a finger or the mouse, and TouchInput's hook for
// telling whether a press started over UI. See engine/touch_input.h.
#pragma once

#include "engine/touch_input.h"
