/*
 * Maps points between world, viewport and screen, and gives the renderer the same pose and lens as
 * a CameraView. The mappings all rest on the view pose and TanHalfFov, and the screen versions
 * only add pixel scaling to the viewport ones. Cameras list themselves with the media system in
 * Awake and leave in OnDestroy; main() searches that list.
 */
#include "engine/camera.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/application.h"
#include "engine/media_system.h"

namespace engine {

Camera* Camera::main() {
  MediaSystem* media = MediaSystem::Find();
  if (!media) return nullptr;
  Camera* first = nullptr;
  for (Camera* c : media->cameras) {
    if (!c->isActiveAndEnabled() || c->isDestroying()) continue;
    if (c->CompareTag("MainCamera")) return c;
    // Only remembered, because a tagged camera may still come later in the list.
    if (!first) first = c;
  }
  return first;
}

void Camera::Awake() {
  MediaSystem::Get().cameras.push_back(this);
}

void Camera::OnDestroy() {
  if (MediaSystem* m = MediaSystem::Find()) MediaSystem::Unlist(m->cameras, this);
}

int Camera::pixelWidth() const {
  // At least one pixel, so the aspect ratio and ScreenToViewportPoint never divide by zero.
  return std::max(1, Screen::width());
}
int Camera::pixelHeight() const {
  return std::max(1, Screen::height());
}

float Camera::aspect() const {
  return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight());
}

float Camera::TanHalfFov() const {
  // NaN is tested first because std::clamp would let it through. The upper limit keeps the tangent
  // finite.
  float fov = std::isnan(fieldOfView) ? 60.0f : std::clamp(fieldOfView, 0.001f, 179.0f);
  return std::tan(fov * Mathf::Deg2Rad * 0.5f);
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
  Vector3 c = glm::inverse(viewRotation()) * (world - viewPosition());
  float z = c.z;
  // Only the divisor is nudged off zero, keeping its sign; the z returned is the true depth. At 60
  // degrees t is about 0.577, so a point 10 ahead and 5.77 up gives ny = 1, the top edge.
  float safe = std::abs(z) < 1e-6f ? std::copysign(1e-6f, z) : z;
  float t = TanHalfFov();
  float nx = c.x / (safe * t * aspect());
  float ny = c.y / (safe * t);
  return {(nx + 1.0f) * 0.5f, (ny + 1.0f) * 0.5f, z};
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& v) const {
  float t = TanHalfFov();
  float z = v.z;
  Vector3 c((v.x * 2.0f - 1.0f) * z * t * aspect(), (v.y * 2.0f - 1.0f) * z * t, z);
  return viewPosition() + viewRotation() * c;
}

Vector3 Camera::ScreenToViewportPoint(const Vector3& s) const {
  return {s.x / static_cast<float>(pixelWidth()), s.y / static_cast<float>(pixelHeight()), s.z};
}

Vector3 Camera::ViewportToScreenPoint(const Vector3& v) const {
  return {v.x * static_cast<float>(pixelWidth()), v.y * static_cast<float>(pixelHeight()), v.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
  return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
  return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ViewportPointToRay(const Vector3& v) const {
  float nearZ = std::max(nearClipPlane, 1e-4f);
  Ray r;
  r.origin = ViewportToWorldPoint({v.x, v.y, nearZ});
  // The near distance is kept above zero, so this difference has a length to normalise.
  r.direction = glm::normalize(r.origin - viewPosition());
  return r;
}

Ray Camera::ScreenPointToRay(const Vector3& s) const {
  return ViewportPointToRay(ScreenToViewportPoint(s));
}

Matrix4 Camera::worldToCameraMatrix() const {
  Matrix4 m = glm::translate(Matrix4(1.0f), viewPosition()) * glm::mat4_cast(viewRotation());
  return glm::inverse(m);
}

Matrix4 Camera::projectionMatrix() const {
  float fovRad = 2.0f * std::atan(TanHalfFov());
  float nearZ = std::max(nearClipPlane, 1e-4f);
  // The projection divides by far minus near, so far must stay beyond near.
  float farZ = std::max(farClipPlane, nearZ * 1.001f);
  return glm::perspectiveLH_NO(fovRad, aspect(), nearZ, farZ);
}

Vector3 Camera::viewPosition() const {
  return hasViewPose_ ? viewPosition_ : transform().position();
}

Quaternion Camera::viewRotation() const {
  return hasViewPose_ ? viewRotation_ : transform().rotation();
}

void Camera::SetViewPose(const Vector3& position, const Quaternion& rotation) {
  // A pose that is not a number would hide the whole picture: keep the transform's then.
  if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z) ||
      !std::isfinite(glm::length(rotation)) || glm::length(rotation) < 1e-6f) {
    // A refused pose also drops the one set before it.
    hasViewPose_ = false;
    return;
  }
  hasViewPose_ = true;
  viewPosition_ = position;
  // Rotating a vector by a quaternion assumes unit length; a scaled one would distort the view.
  viewRotation_ = glm::normalize(rotation);
}

CameraView Camera::View() const {
  CameraView v;
  v.position = viewPosition();
  v.rotation = viewRotation();
  // Worked back from the tangent, so the renderer gets the clamped angle and not the raw field.
  v.fieldOfView = 2.0f * std::atan(TanHalfFov()) * Mathf::Rad2Deg;
  v.nearClip = nearClipPlane;
  v.farClip = farClipPlane;
  v.background = backgroundColor;
  v.valid = true;
  return v;
}

}  // namespace engine
