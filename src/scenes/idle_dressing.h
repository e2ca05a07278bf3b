// Small pieces of life for the idle scene's board. They only change how things look: positions,
// colours and visibility of their own objects.
#pragma once

#include <vector>

#include "platform/engine.h"

namespace game {
class IdleRocket;
}

namespace scenes {

// Keeps a screen element over a point of the world, and shows its first child only while
// `shownWhile` is active (the locked look of a station) and the point is in front of the camera.
// It never lies over the character: while the character's screen rectangle would reach under it,
// it stands just above the character's head instead.
class ScreenAnchor : public engine::Component {
 public:
  engine::Ref<engine::Transform> target;
  engine::Vector3 worldOffset{0, 0, 0};
  engine::Ref<engine::GameObject> shownWhile;
  engine::Ref<engine::Transform> avoid;  // the character
  float avoidHeight = 2.0f;              // world units from its feet to the top of its head
  float avoidHalfWidth = 0.6f;           // world units
  // The most it stands over the board, in world units upright at its point: where the board is
  // framed small (a landscape screen) it shrinks to that, down to `smallest` of its size, so it
  // keeps to the room between the signs as they do. 0 keeps its own size everywhere.
  float worldHeight = 0;
  float smallest = 0.4f;
  void LateUpdate() override;

 private:
  engine::Ref<engine::Camera> camera_;
};

// Shows where the idle rocket's cash is collected: while bundles wait, its first child (a glow
// on the rocket's pad and a "COLLECT" sign) is shown, pulsing.
class CashHint : public engine::Component {
 public:
  engine::Ref<game::IdleRocket> rocket;
  void Update() override;
};

// Keeps the board's words readable under the floating stick: while its knob lies over a sign's
// board or a price tag, the knob and the base fade to a faint trace, and come back once clear.
// The stick is drawn over the world, so it cannot go under the signs; it stays where the finger
// is, as the player expects.
class StickOverSigns : public engine::Component {
 public:
  engine::Ref<engine::Image> base, knob;
  std::vector<engine::Ref<engine::Transform>> boards;  // the signs' boards, as drawn meshes
  std::vector<engine::Ref<engine::Transform>> tags;    // screen items (price tags) kept readable
  float faded = 0.25f;                                 // share of their alpha left over a sign
  void Start() override;
  void LateUpdate() override;
  // Whether the knob now lies over a sign or a tag (screen pixels).
  bool OverSign() const;

 private:
  float fade_ = 0;  // 0: as drawn, 1: faded
  float baseAlpha_ = 1, knobAlpha_ = 1;
  bool shown_ = false;
  engine::Ref<engine::Camera> camera_;
};

// The screen rectangle (pixels) of a standing figure `height` tall and `halfWidth` from its
// middle to every side, standing at `feet`.
engine::Rect FigureOnScreen(const engine::Camera& cam, engine::Vector3 feet, float height,
                            float halfWidth);

}  // namespace scenes
