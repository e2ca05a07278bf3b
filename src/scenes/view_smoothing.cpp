/*
 * Lets the camera's view lag behind the transform's turns while the level runs, then blends it
 * back to the transform's own rotation over `release` seconds and gives up the view pose.
 */
#include "scenes/view_smoothing.h"

#include <algorithm>
#include <cmath>

#include "state/game_constants.h"

namespace scenes {

void ViewSmoothing::LateUpdate() {
  engine::Camera* cam = gameObject().GetComponent<engine::Camera>();
  if (!cam) return;
  const bool running = game::GameConstants::LevelStarted && !game::GameConstants::reachEnd;
  const engine::Quaternion r = transform().rotation();
  if (!active_) {
    if (!running) return;  // the view is the camera's own, or the pour's framing (PourFraming)
    active_ = true;
    weight_ = 1;
    rotation_ = r;
  }
  const float dt = engine::Time::deltaTime();
  if (dt > 0) {
    // The same settling at any frame rate: with turnSettle 0.2, a 0.1 s frame closes about 39% of
    // the gap.
    rotation_ = glm::slerp(rotation_, r, turnSettle > 1e-4f ? 1 - std::exp(-dt / turnSettle) : 1);
    if (!running) weight_ = std::max(0.0f, weight_ - dt / std::max(release, 1e-3f));
  }
  if (weight_ <= 0) {
    active_ = false;
    cam->ClearViewPose();
    return;
  }
  cam->SetViewPose(transform().position(), glm::slerp(r, rotation_, weight_));
}

}  // namespace scenes
