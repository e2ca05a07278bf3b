// A simple follow camera: keeps the offset it was placed at from one target, eases towards it
// every frame, stays within a sphere around the world origin, and can animate the main camera's
// field of view.
#pragma once

#include "platform/engine.h"

namespace game::camera {

class CameraFollower : public engine::Component {
 public:
  engine::Ref<engine::GameObject> player;
  float lerpFactor = 0.1f;
  float Radius = 50;
  float ZoomDuration = 1;

  // Follows `target`; with no target the component switches itself off.
  void SetTarget(engine::GameObject* target);
  void ResetToDefaultPosition();
  void ZoomTo(float zoom, float duration);

  void Awake() override;
  void Update() override;

 private:
  float Zoom() const;
  void SetZoom(float value);

  engine::Vector3 difference{0, 0, 0};
  engine::Vector3 startPos{0, 0, 0};
  engine::Vector3 _clampedPosition{0, 0, 0};
  engine::Transform* _transform = nullptr;
  engine::Vector3 _defaultPosition{0, 0, 0};
};

}  // namespace game::camera
