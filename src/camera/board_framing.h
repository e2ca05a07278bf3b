// Frames a board from above: its camera looks down at a fixed pitch and stands where a box of
// the world (everything on the board) and the player's own small box both land inside the
// clear part of the screen (the screen less the strips the interface takes at its edges), as
// large as the screen allows. While the player walks among the board's things the camera holds
// still, so nothing on the board is ever cut; a player who walks beyond them is followed by the
// camera backing off just enough, eased as a follow camera eases. Framed again whenever the
// screen changes size (a turned phone, a resized window).
#pragma once

#include <array>

#include "platform/engine.h"

namespace game::camera {

class BoardFraming : public engine::Component {
 public:
  engine::Vector3 boundsMin{-1, 0, -1};  // the box of everything on the board
  engine::Vector3 boundsMax{1, 1, 1};
  engine::Ref<engine::Transform> player;
  engine::Vector3 playerExtent{0.5f, 2.0f, 0.5f};  // half width, height and half depth
  float pitch = 52;                                // degrees below the horizon
  // Fractions of the screen's width (left, right) and height (bottom, top) kept clear.
  float insetLeft = 0.03f, insetRight = 0.03f, insetBottom = 0.1f, insetTop = 0.11f;
  float lerpFactor = 0.1f;  // share of the way to the framed place covered per frame

  // Where the camera frames the box from `lo` to `hi` on this screen; false when no place
  // fits (a screen whose clear part is too small).
  bool FramedPosition(const engine::Vector3& lo, const engine::Vector3& hi,
                      engine::Vector3& position);

  void Start() override;
  void LateUpdate() override;

 private:
  void Box(engine::Vector3& lo, engine::Vector3& hi) const;
  bool Fits(const std::array<engine::Vector3, 8>& corners, const engine::Vector3& position);

  engine::Ref<engine::Camera> camera_;
  engine::Vector3 goal_{0, 0, 0};
  engine::Vector3 framedLo_{0, 0, 0}, framedHi_{0, 0, 0};
  int framedWidth_ = 0, framedHeight_ = 0;
  bool attempted_ = false, framed_ = false, warned_ = false;
};

}  // namespace game::camera
