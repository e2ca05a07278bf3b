// What the player sees of the follow camera during a run. The camera's own rule (the follow
// camera, in the physics step) stays as it is: it places the camera and turns it to look at the
// head. A knock-back brings the head back under the camera for a moment, again and again, and
// the look would swing steeply down and up with every bounce, taking the track ahead off the
// top of the screen. This smooths the turn of the pose the picture is drawn from
// (engine::Camera::SetViewPose); the position stays the camera's, so the head never slips out of
// the picture. Outside the run (the start screen, the finale and the flight) the view eases
// back to the camera's own turn and then is the camera's (the finale frames it again, see
// PourFraming in scenes/finale_dressing.h).
#pragma once

#include "platform/engine.h"

namespace scenes {

class ViewSmoothing : public engine::Component {
 public:
  float turnSettle = 0.4f;  // seconds the view takes to turn after the camera
  float release = 0.5f;     // seconds to hand the view back at the end of the run
  void LateUpdate() override;
  // True while this step drew the view from a pose of its own.
  bool posing() const { return active_; }

 private:
  bool active_ = false;
  float weight_ = 0;  // 1 while running, easing to 0 after
  engine::Quaternion rotation_{1, 0, 0, 0};
};

}  // namespace scenes
