// What reaches the screen, measured through the main camera's own projection: where a scene
// object lands in pixels, and whether an opaque mesh stands on the sight line to a point.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/mesh_renderer.h"
#include "engine/render_list.h"

namespace testing_support {

// A rectangle in screen pixels (origin bottom-left); empty when nothing of it is in front of
// the camera.
struct ScreenRect {
  float minX = std::numeric_limits<float>::max(), minY = std::numeric_limits<float>::max();
  float maxX = std::numeric_limits<float>::lowest(), maxY = std::numeric_limits<float>::lowest();
  bool behind = false;  // some corner is behind the camera
  bool empty() const { return minX > maxX; }
  float height() const { return empty() ? 0 : maxY - minY; }
  void Add(const engine::Vector3& screen) {
    if (screen.z <= 0) behind = true;
    minX = std::min(minX, screen.x);
    maxX = std::max(maxX, screen.x);
    minY = std::min(minY, screen.y);
    maxY = std::max(maxY, screen.y);
  }
  std::string Describe() const {
    return "x " + std::to_string(minX) + ".." + std::to_string(maxX) + ", y " +
           std::to_string(minY) + ".." + std::to_string(maxY) + (behind ? " (behind)" : "");
  }
};

// The boxes measured are the engine's own primitive sizes, the geometry the renderer draws.
using engine::PrimitiveHalfSize;

inline bool Drawn(const engine::MeshRenderer& r) {
  return r.isActiveAndEnabled();
}

// The screen rectangle of every drawn mesh under `root` (root included).
inline ScreenRect ScreenRectOf(const engine::Camera& cam, engine::Transform& root) {
  ScreenRect rect;
  for (engine::MeshRenderer* r :
       root.gameObject().GetComponentsInChildren<engine::MeshRenderer>()) {
    if (!Drawn(*r)) continue;
    const engine::Matrix4 world = r->transform().localToWorldMatrix();
    const engine::Vector3 h = PrimitiveHalfSize(r->mesh);
    for (int corner = 0; corner < 8; ++corner) {
      engine::Vector3 local{corner & 1 ? h.x : -h.x, corner & 2 ? h.y : -h.y,
                            corner & 4 ? h.z : -h.z};
      rect.Add(cam.WorldToScreenPoint(engine::Vector3(world * engine::Vector4(local, 1))));
    }
  }
  return rect;
}

// Does the segment a..b pass through the mesh's box (in the mesh's own space, so turned and
// stretched meshes are measured as drawn)?
inline bool SegmentCrosses(const engine::MeshRenderer& r, engine::Vector3 a, engine::Vector3 b) {
  const engine::Matrix4 world = r.transform().localToWorldMatrix();
  if (std::abs(glm::determinant(world)) < 1e-9f) return false;  // squashed flat: nothing drawn
  const engine::Matrix4 toLocal = glm::inverse(world);
  const engine::Vector3 la(toLocal * engine::Vector4(a, 1)), lb(toLocal * engine::Vector4(b, 1));
  const engine::Vector3 h = PrimitiveHalfSize(r.mesh);
  float t0 = 0, t1 = 1;
  for (int axis = 0; axis < 3; ++axis) {
    const float d = lb[axis] - la[axis];
    if (std::abs(d) < 1e-7f) {
      if (la[axis] < -h[axis] || la[axis] > h[axis]) return false;
      continue;
    }
    float e0 = (-h[axis] - la[axis]) / d, e1 = (h[axis] - la[axis]) / d;
    if (e0 > e1) std::swap(e0, e1);
    t0 = std::max(t0, e0);
    t1 = std::min(t1, e1);
    if (t0 > t1) return false;
  }
  return true;
}

// Names of the drawn opaque meshes on the sight line from the camera to `target`, leaving out
// those `ignore` says are part of what is looked at.
inline std::vector<std::string> OpaqueOnSightLine(
    const engine::Camera& cam, engine::Vector3 target,
    const std::function<bool(const engine::MeshRenderer&)>& ignore) {
  std::vector<std::string> found;
  const engine::Vector3 eye = cam.viewPosition();  // where the picture is drawn from
  for (engine::MeshRenderer* r : engine::FindObjectsOfType<engine::MeshRenderer>()) {
    if (!Drawn(*r) || !r->material || r->material->transparent || r->material->color.a < 1)
      continue;
    if (ignore && ignore(*r)) continue;
    if (SegmentCrosses(*r, eye, target)) found.push_back(r->gameObject().name);
  }
  return found;
}

}  // namespace testing_support
