// An axis-aligned box in world space: a centre and half-sizes (extents).
//
// Callers may rely on: min() = center - extents and max() = center + extents; every test is
// inclusive (a point on a face is contained, boxes that share a face intersect); Encapsulate only
// ever grows the box. Extents are kept as given (a negative extent describes an empty box).
#pragma once

#include "engine/mathf.h"

namespace engine {

struct Bounds {
  Vector3 center{0, 0, 0};
  Vector3 extents{0, 0, 0};

  constexpr Bounds() = default;
  // `size` is the full size, the way scenes describe boxes.
  constexpr Bounds(const Vector3& c, const Vector3& size) : center(c), extents(size * 0.5f) {}
  static Bounds FromMinMax(const Vector3& min, const Vector3& max) {
    Bounds b;
    b.SetMinMax(min, max);
    return b;
  }

  Vector3 size() const { return extents * 2.0f; }
  void SetSize(const Vector3& s) { extents = s * 0.5f; }
  Vector3 min() const { return center - extents; }
  Vector3 max() const { return center + extents; }
  void SetMinMax(const Vector3& min, const Vector3& max) {
    extents = (max - min) * 0.5f;
    center = min + extents;
  }

  bool Contains(const Vector3& p) const {
    Vector3 lo = min(), hi = max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
  }
  bool Intersects(const Bounds& o) const {
    Vector3 lo = min(), hi = max(), olo = o.min(), ohi = o.max();
    return lo.x <= ohi.x && hi.x >= olo.x && lo.y <= ohi.y && hi.y >= olo.y && lo.z <= ohi.z &&
           hi.z >= olo.z;
  }
  void Encapsulate(const Vector3& p) { SetMinMax(glm::min(min(), p), glm::max(max(), p)); }
  void Encapsulate(const Bounds& o) {
    SetMinMax(glm::min(min(), o.min()), glm::max(max(), o.max()));
  }
  // Grows every side by amount / 2 (the size by `amount`).
  void Expand(float amount) { extents += Vector3(amount * 0.5f); }
  // The point of the box nearest to `p` (p itself when inside).
  Vector3 ClosestPoint(const Vector3& p) const { return glm::clamp(p, min(), max()); }
  float SqrDistance(const Vector3& p) const {
    Vector3 d = p - ClosestPoint(p);
    return glm::dot(d, d);
  }

  friend bool operator==(const Bounds& a, const Bounds& b) {
    return a.center == b.center && a.extents == b.extents;
  }
};

}  // namespace engine
