/*
 * Eases the camera towards a fixed offset from one target and animates the main camera's field of
 * view. SetTarget works out the offset and the other state that Update reads, so Awake stores the
 * default position before calling it. Zooming runs beside this as a tween and shares no state with
 * the following.
 */
#include "camera/camera_follower.h"

#include "platform/tween.h"

namespace game::camera {

using engine::Vector3;

void CameraFollower::Awake() {
  _defaultPosition = transform().position();
  SetTarget(player.get());
}

void CameraFollower::SetTarget(engine::GameObject* target) {
  SetEnabled(target != nullptr);
  if (!target) return;
  engine::Transform& tr = transform();
  tr.SetPosition(_defaultPosition);
  player = target;
  _transform = &tr;
  _clampedPosition = tr.position();
  // The target's position cancels out of difference, leaving minus the default position: a default
  // of (0, 5, -10) gives (0, -5, 10) wherever the target stands.
  startPos = tr.position() + target->transform().position();
  tr.SetPosition(startPos);
  difference = target->transform().position() - tr.position();
}

void CameraFollower::ResetToDefaultPosition() {
  transform().SetPosition(_defaultPosition);
}

// The easing is per frame, not per second.
void CameraFollower::Update() {
  engine::GameObject* target = player.get();
  if (!target || !_transform) return;
  float t = engine::Mathf::Clamp01(lerpFactor);
  Vector3 d = target->transform().position() - difference;
  Vector3 p = _transform->position();
  Vector3 q = p + (d - p) * t;
  float r2 = Radius * Radius;
  float len2 = glm::dot(q, q);
  // Only the share t of an overshoot is taken back per frame: 60 out with Radius 50 and t 0.1
  // lands at 59.
  _clampedPosition = len2 > r2 ? q * (Radius / std::sqrt(len2)) : q;
  _transform->SetPosition(q + (_clampedPosition - q) * t);
}

float CameraFollower::Zoom() const {
  engine::Camera* cam = engine::Camera::main();
  return cam ? cam->fieldOfView : 0.0f;
}

void CameraFollower::SetZoom(float value) {
  if (engine::Camera* cam = engine::Camera::main()) cam->fieldOfView = value;
}

void CameraFollower::ZoomTo(float zoom, float duration) {
  engine::tween::KillTweensOf(*this);
  engine::Ref<CameraFollower> self = this;
  engine::tween::Float(Zoom(), zoom, ZoomDuration * duration, [self](float v) {
    if (CameraFollower* me = self.get()) me->SetZoom(v);
  }).SetTarget(*this);
  if (engine::Mathf::Approximately(duration, 0.0f)) SetZoom(zoom);
}

}  // namespace game::camera
