// The perspective camera and its mapping between the world and the screen.
//
// What callers may rely on:
//  - Camera::main() is the first enabled camera on an active object tagged "MainCamera", or,
//    when none is tagged, the first enabled camera on an active object (wake order); nullptr
//    when there is none. The render list's camera view is taken from it each frame.
//  - The camera looks along its Transform's +Z with +Y up (the world is left-handed). Screen
//    points are pixels of engine::Screen, origin bottom-left; viewport points are 0..1 over the
//    screen. The z of a screen or viewport point is the depth along the camera's forward axis
//    in world units, so WorldToScreenPoint and ScreenToWorldPoint are exact inverses.
//  - fieldOfView is vertical, in degrees; values outside (0, 179] are clamped where used, and
//    the aspect ratio is Screen::width() / Screen::height() at the moment of the call.
//  - A point exactly in the camera's plane (depth 0) maps far off screen rather than to NaN.
//  - The picture and every mapping above are taken from the view pose: the Transform's, unless
//    a component has set one of its own (SetViewPose, to smooth what the player sees). Rules
//    that move the camera keep moving the Transform; the view pose never changes it.
#pragma once

#include "engine/game_object.h"
#include "engine/render_list.h"

namespace engine {

struct Ray {
  Vector3 origin{0, 0, 0};
  Vector3 direction{0, 0, 1};  // unit length
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
 public:
  Camera() { SetNoUpdate(); }
  static Camera* main();

  float fieldOfView = 60.0f;
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  Color backgroundColor{0.45f, 0.7f, 0.95f, 1.0f};

  float aspect() const;
  int pixelWidth() const;
  int pixelHeight() const;

  Vector3 WorldToScreenPoint(const Vector3& world) const;
  Vector3 ScreenToWorldPoint(const Vector3& screen) const;
  Vector3 WorldToViewportPoint(const Vector3& world) const;
  Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
  Vector3 ScreenToViewportPoint(const Vector3& screen) const;
  Vector3 ViewportToScreenPoint(const Vector3& viewport) const;
  // Rays start on the near plane and point away from the camera.
  Ray ScreenPointToRay(const Vector3& screen) const;
  Ray ViewportPointToRay(const Vector3& viewport) const;

  // World to camera space (+Z forward, left-handed), and camera space to clip space (depth
  // mapped to -1..1 between the clip planes).
  Matrix4 worldToCameraMatrix() const;
  Matrix4 projectionMatrix() const;
  CameraView View() const;

  Vector3 viewPosition() const;
  Quaternion viewRotation() const;
  void SetViewPose(const Vector3& position, const Quaternion& rotation);
  void ClearViewPose() { hasViewPose_ = false; }
  bool hasViewPose() const { return hasViewPose_; }

  void Awake() override;
  void OnDestroy() override;

 private:
  float TanHalfFov() const;

  bool hasViewPose_ = false;
  Vector3 viewPosition_{0, 0, 0};
  Quaternion viewRotation_{1, 0, 0, 0};
};

}  // namespace engine
