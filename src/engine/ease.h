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

namespace detail {
// The curve itself, for 0 < t < 1.
float EvaluateCurve(Ease ease, float t);
}  // namespace detail

// Inline because every running tween calls it each frame; the default curve and the linear one
// are worked out here, the others in ease.cpp.
inline float Evaluate(Ease ease, float t) {
  // Exact ends for every curve, whatever the rounding of its closed form.
  if (!(t > 0.0f)) return 0.0f;  // also NaN
  if (t >= 1.0f) return 1.0f;
  if (ease == Ease::OutQuad) {
    const float u = 1.0f - t;  // the same arithmetic as the out-power curves in ease.cpp
    return 1.0f - u * u;
  }
  if (ease == Ease::Linear) return t;
  return detail::EvaluateCurve(ease, t);
}
// "OutQuad", ...; "Unknown" for a value outside the enum (e.g. a corrupt number in data).
const char* ToString(Ease ease);

}  // namespace engine
