/*
 * Places a camera at a fixed pitch so that the box around the board and the player fits inside the
 * screen's insets, as near as possible. LateUpdate searches for a new goal when the box or the
 * screen size changes, and otherwise only glides towards the one it has. The search tries
 * positions on the real camera and then puts it back.
 */
#include "camera/board_framing.h"

#include <algorithm>

namespace game::camera {

using engine::Vector3;

// The bounds may be given in either order. The player's position is the bottom of its box:
// playerExtent counts to both sides in x and z, but only upwards in y.
void BoardFraming::Box(Vector3& lo, Vector3& hi) const {
  lo = glm::min(boundsMin, boundsMax);
  hi = glm::max(boundsMin, boundsMax);
  if (engine::Transform* t = player.get()) {
    const Vector3 at = t->position();
    lo = glm::min(lo, at - Vector3(playerExtent.x, 0, playerExtent.z));
    hi = glm::max(hi, at + playerExtent);
  }
}

// Moves the camera to `position` and leaves it there; FramedPosition restores it. The insets are
// shares of the screen: at width 1000, insets of 0.1 left and 0.2 right allow x from 100 to 800.
bool BoardFraming::Fits(const std::array<Vector3, 8>& corners, const Vector3& position) {
  engine::Camera* cam = camera_.get();
  const float w = static_cast<float>(engine::Screen::width());
  const float h = static_cast<float>(engine::Screen::height());
  cam->transform().SetPosition(position);
  for (const Vector3& corner : corners) {
    const Vector3 s = cam->WorldToScreenPoint(corner);
    if (s.z <= cam->nearClipPlane || s.x < w * insetLeft || s.x > w * (1 - insetRight) ||
        s.y < h * insetBottom || s.y > h * (1 - insetTop))
      return false;
  }
  return true;
}

bool BoardFraming::FramedPosition(const Vector3& lo, const Vector3& hi, Vector3& position) {
  engine::Camera* cam = camera_.get();
  if (!cam) return false;
  std::array<Vector3, 8> corners;
  // The bits of c choose the corner: 5 is binary 101, so hi.x, lo.y, hi.z.
  for (int c = 0; c < 8; ++c)
    corners[c] = {c & 1 ? hi.x : lo.x, c & 2 ? hi.y : lo.y, c & 4 ? hi.z : lo.z};
  // Aimed at the box's centre from some way back along the view. Backing away only widens what
  // the camera sees, so the nearest place that fits is found by halving.
  const Vector3 was = cam->transform().position();
  cam->transform().SetEulerAngles({pitch, 0, 0});
  const Vector3 aim = 0.5f * (lo + hi);
  const Vector3 back = -cam->transform().forward();
  // The + 1 keeps the distance above zero for a box without size. With a diagonal of 10 the search
  // starts at 41 and tries 20.5 next; `fits` only ever takes distances that passed.
  float fits = 4 * glm::length(hi - lo) + 1, fails = 0;
  const bool any = Fits(corners, aim + back * fits);
  if (any)
    for (int i = 0; i < 40; ++i) {
      const float mid = 0.5f * (fits + fails);
      (Fits(corners, aim + back * mid) ? fits : fails) = mid;
    }
  cam->transform().SetPosition(was);
  if (any) position = aim + back * fits;
  return any;
}

void BoardFraming::Start() {
  camera_ = GetComponent<engine::Camera>();
  if (!camera_) {
    engine::Debug::LogWarning("Board framing on '" + gameObject().name +
                              "' has no camera to place; it does nothing.");
    SetEnabled(false);
    return;
  }
  LateUpdate();
  // The first view is the framed one, not a glide into it.
  if (framed_) transform().SetPosition(goal_);
}

void BoardFraming::LateUpdate() {
  if (!camera_) return;
  Vector3 lo, hi;
  Box(lo, hi);
  const bool same = attempted_ && lo == framedLo_ && hi == framedHi_ &&
                    engine::Screen::width() == framedWidth_ &&
                    engine::Screen::height() == framedHeight_;
  if (!same) {
    // Noted before the search, so a box that does not fit is not tried again until something
    // changes.
    attempted_ = true;
    framedLo_ = lo;
    framedHi_ = hi;
    framedWidth_ = engine::Screen::width();
    framedHeight_ = engine::Screen::height();
    if (FramedPosition(lo, hi, goal_)) {
      framed_ = true;
    } else if (!warned_) {
      // The camera keeps its last place; said once, not every time.
      engine::Debug::LogWarning("The board does not fit on this screen; the camera stays put.");
      warned_ = true;
    }
  }
  // framed_ stays set after a later failure, and goal_ then still holds the last place that
  // fitted.
  if (!framed_) return;
  const Vector3 p = transform().position();
  // Each call covers the same share of what is left: at 0.25, a gap of 8 shrinks to 6, then 4.5.
  transform().SetPosition(p + (goal_ - p) * engine::Mathf::Clamp01(lerpFactor));
}

}  // namespace game::camera
