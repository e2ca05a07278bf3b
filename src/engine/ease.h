// Easing curves for tweens: each maps progress t in [0, 1] to an eased fraction.
// Callers may rely on:
//  - Evaluate(e, 0) == 0 and Evaluate(e, 1) == 1 exactly for every curve, so a tween always
//    starts at its start value and lands exactly on its end value;
//  - t outside [0, 1] is clamped first;
//  - Back and Elastic curves leave [0, 1] on the way (overshoot), the others stay inside;
//  - the formulas are the standard closed forms (quad = t^2, out-back overshoot 1.70158, ...).
#pragma once

#include <cstdint>

namespace engine {

enum class Ease : uint8_t {
  Linear,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InQuint,
  OutQuint,
  InOutQuint,
  InExpo,
  OutExpo,
  InOutExpo,
  InCirc,
  OutCirc,
  InOutCirc,
  InBack,
  OutBack,
  InOutBack,
  InElastic,
  OutElastic,
  InOutElastic,
  InBounce,
  OutBounce,
  InOutBounce,
};

inline constexpr int kEaseCount = static_cast<int>(Ease::InOutBounce) + 1;

float Evaluate(Ease ease, float t);
// "OutQuad", ...; "Unknown" for a value outside the enum (e.g. a corrupt number in data).
const char* ToString(Ease ease);

}  // namespace engine
