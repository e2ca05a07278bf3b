/*
 * Builds the clip that swings the pointer along its arc and turns the pointer's position into a
 * multiplier. Each sample computes x, poses the object and looks up the zone; a change of zone
 * passes through the pointer component to the panel, which gets the multiplier and colour first
 * and the notification last.
 */
#include "economy/win_pointer_curved.h"

#include <cmath>
#include <memory>

#include "economy/win_multiplier.h"

namespace game {

engine::Color WinPointerCurved::ColorFor(int a) {
  switch (a) {
    case 2:
      return {1, 0, 0, 1};
    case 3:
    case 4:
      return {1, 0.75f, 0, 1};
    default:
      return {1, 1, 1, 1};
  }
}

void WinPointerCurved::Muptiplier(int a) {
  WinMultiplier* panel = _Pannel.get();
  if (!panel) return;
  panel->multiplyVal = a;
  panel->textColor = ColorFor(a);
  panel->ZoneReported();
}

engine::AnimationClip MakePointerSweep(engine::Ref<WinPointerCurved> pointer, float fromX,
                                       float toX, float baseY, float sag, float tilt,
                                       float seconds) {
  engine::AnimationClip clip;
  clip.name = "PointerSweep";
  // A zero, negative or NaN duration becomes one second, so the sampler's t / length stays finite.
  clip.length = seconds > 0 ? seconds : 1.0f;
  clip.wrapMode = engine::WrapMode::PingPong;
  // The zone last reported, shared by the clip's copies; -1: none yet.
  auto lastZone = std::make_shared<int>(-1);
  float length = clip.length;
  clip.sample = [=](engine::GameObject& go, float t) {
    float u = t / length;
    // Ease in and out at the ends of the bar, like a needle swinging.
    float s = 0.5f - 0.5f * std::cos(u * 3.14159265f);
    float x = fromX + (toX - fromX) * s;
    float mid = 0.5f * (fromX + toX), half = 0.5f * std::abs(toX - fromX);
    // For a bar from -450 to 450, x = 225 gives k = 0.5: a quarter of the sag, half the tilt.
    float k = half > 0 ? (x - mid) / half : 0.0f;  // -1 .. 1 across the bar
    auto& rt = engine::RectTransform::Of(go);
    rt.SetAnchoredPosition({x, baseY - sag * k * k});
    go.transform().SetLocalEulerAngles({0, 0, -tilt * k});
    int zone = WinMultiplier::ZoneOf(x);
    if (zone != *lastZone) {
      *lastZone = zone;
      if (WinPointerCurved* p = pointer.get()) p->Muptiplier(WinMultiplier::MultiplierOfZone(zone));
    }
  };
  return clip;
}

}  // namespace game
