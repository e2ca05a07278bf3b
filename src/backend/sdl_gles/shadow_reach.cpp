#include "backend/sdl_gles/shadow_reach.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace backend {

using engine::Matrix4;
using engine::PrimitiveMesh;
using engine::Vector3;
using engine::Vector4;

void PixelRect::Add(const PixelRect& other) {
  if (other.Empty()) return;
  if (Empty()) {
    *this = other;
    return;
  }
  x0 = std::min(x0, other.x0);
  y0 = std::min(y0, other.y0);
  x1 = std::max(x1, other.x1);
  y1 = std::max(y1, other.y1);
}

PixelRect PixelRect::Intersect(const PixelRect& other) const {
  PixelRect r{std::max(x0, other.x0), std::max(y0, other.y0), std::min(x1, other.x1),
              std::min(y1, other.y1)};
  return r.Empty() ? PixelRect{} : r;
}

bool PixelRect::Contains(const PixelRect& other) const {
  return other.Empty() ||
         (!Empty() && x0 <= other.x0 && y0 <= other.y0 && x1 >= other.x1 && y1 >= other.y1);
}

int Subtract(const PixelRect& whole, const PixelRect& cut, std::array<PixelRect, 4>& out) {
  int n = 0;
  const PixelRect inside = whole.Intersect(cut);
  if (inside.Empty()) {
    if (!whole.Empty()) out[n++] = whole;
    return n;
  }
  // Full-width bands below and above the cut, then the two sides within its rows.
  auto add = [&](PixelRect r) {
    if (!r.Empty()) out[n++] = r;
  };
  add({whole.x0, whole.y0, whole.x1, inside.y0});
  add({whole.x0, inside.y1, whole.x1, whole.y1});
  add({whole.x0, inside.y0, inside.x0, inside.y1});
  add({inside.x1, inside.y0, whole.x1, inside.y1});
  return n;
}

void MeshExtent(PrimitiveMesh mesh, Vector3& min, Vector3& max) {
  switch (mesh) {
    case PrimitiveMesh::Cylinder:
    case PrimitiveMesh::Capsule:
      min = {-0.5f, -1.0f, -0.5f};
      max = {0.5f, 1.0f, 0.5f};
      return;
    case PrimitiveMesh::Plane:
      min = {-5.0f, 0.0f, -5.0f};
      max = {5.0f, 0.0f, 5.0f};
      return;
    case PrimitiveMesh::Quad:
      min = {-0.5f, -0.5f, 0.0f};
      max = {0.5f, 0.5f, 0.0f};
      return;
    case PrimitiveMesh::Cube:
    case PrimitiveMesh::Sphere:
    case PrimitiveMesh::Cone:
      break;
  }
  min = Vector3(-0.5f);
  max = Vector3(0.5f);
}

namespace {

// Row r of a matrix, so that dot(Row(m, r), (p, 1)) is the r-th coordinate of m * (p, 1).
Vector4 Row(const Matrix4& m, int r) {
  return {m[0][r], m[1][r], m[2][r], m[3][r]};
}

float Side(const Vector4& plane, const Vector3& p) {
  return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
}

// The box's faces by corner index (corner i has x from bit 0, y from bit 1, z from bit 2).
constexpr int kFaces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                              {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};

}  // namespace

ShadowReach::Corners ShadowReach::CornersOf(PrimitiveMesh mesh, const Matrix4& world) {
  Vector3 lo, hi;
  MeshExtent(mesh, lo, hi);
  Corners corners;
  for (int i = 0; i < 8; ++i) {
    const Vector3 local((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
    corners[static_cast<size_t>(i)] = Vector3(world * Vector4(local, 1.0f));
  }
  return corners;
}

void ShadowReach::Begin(const Matrix4& lightMatrix, const Matrix4& viewProjection, int width,
                        int height) {
  light_ = lightMatrix;
  viewProjection_ = viewProjection;
  width_ = width;
  height_ = height;
  casters_ = 0;
  // In front of the near plane: clip z >= -w.
  planes_[0] = Row(viewProjection, 2) + Row(viewProjection, 3);
  planeCount_ = 1;
}

void ShadowReach::AddCaster(PrimitiveMesh mesh, const Matrix4& world) {
  Vector3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
  for (const Vector3& corner : CornersOf(mesh, world)) {
    const Vector3 p(light_ * Vector4(corner, 1.0f));
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return;
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  // Off the map (the shadow pass draws a whole level's casters) it shades nothing.
  if (hi.x < 0.0f || lo.x > 1.0f || hi.y < 0.0f || lo.y > 1.0f || lo.z > 1.0f) return;
  footMin_ = casters_ == 0 ? lo : glm::min(footMin_, lo);
  footMax_ = casters_ == 0 ? hi : glm::max(footMax_, hi);
  ++casters_;
}

void ShadowReach::Seal(float margin) {
  planeCount_ = 1;
  if (casters_ == 0) return;
  // Outside the map (x, y out of 0..1, depth past 1) the lookup finds no shadow, so the
  // footprint stops there.
  const float x0 = std::max(0.0f, footMin_.x - margin), x1 = std::min(1.0f, footMax_.x + margin);
  const float y0 = std::max(0.0f, footMin_.y - margin), y1 = std::min(1.0f, footMax_.y + margin);
  const Vector4 u = Row(light_, 0), v = Row(light_, 1), d = Row(light_, 2);
  const Vector4 one(0, 0, 0, 1);
  planes_[1] = u - one * x0;
  planes_[2] = one * x1 - u;
  planes_[3] = v - one * y0;
  planes_[4] = one * y1 - v;
  // Nearer the sun than every caster nothing is in shadow.
  planes_[5] = d - one * (footMin_.z - margin);
  planes_[6] = one - d;
  planeCount_ = 7;
}

void ShadowReach::Measure(PrimitiveMesh mesh, const Matrix4& world, bool shaded, PixelRect& whole,
                          PixelRect& reach) const {
  const Corners corners = CornersOf(mesh, world);
  whole = Bounds(corners, planes_.data(), 1);
  reach = {};
  if (shaded && planeCount_ > 1 && !whole.Empty())
    reach = Bounds(corners, planes_.data(), planeCount_);
}

PixelRect ShadowReach::Bounds(const Corners& corners, const Vector4* planes, int count) const {
  const PixelRect screen{0, 0, width_, height_};
  // Each corner against each plane: a box wholly outside one plane has nothing left.
  bool allInside = true;
  for (int k = 0; k < count; ++k) {
    int outside = 0;
    for (const Vector3& c : corners) {
      const float s = Side(planes[k], c);
      if (!std::isfinite(s)) return screen;  // a broken matrix: assume it may be anywhere
      if (s < 0.0f) ++outside;
    }
    if (outside == 8) return {};
    if (outside > 0) allInside = false;
  }
  float minX = std::numeric_limits<float>::max(), minY = minX;
  float maxX = -minX, maxY = -minX;
  auto project = [&](const Vector3& p) {
    const Vector4 clip = viewProjection_ * Vector4(p, 1.0f);
    const float w = std::max(clip.w, 1e-6f);
    const float x = (clip.x / w * 0.5f + 0.5f) * static_cast<float>(width_);
    const float y = (clip.y / w * 0.5f + 0.5f) * static_cast<float>(height_);
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  };
  if (allInside) {
    for (const Vector3& c : corners) project(c);
  } else {
    // Cut each face down to the planes; the pieces' corners are the clipped box's corners.
    // A convex face gains at most a corner a plane; the room to spare is for rounding.
    constexpr int kMax = 32;
    for (const auto& face : kFaces) {
      std::array<Vector3, kMax> polygon, next;
      int n = 4;
      for (int i = 0; i < 4; ++i) polygon[static_cast<size_t>(i)] = corners[face[i]];
      for (int k = 0; k < count && n > 0; ++k) {
        int m = 0;
        for (int i = 0; i < n; ++i) {
          const Vector3& a = polygon[static_cast<size_t>(i)];
          const Vector3& b = polygon[static_cast<size_t>((i + 1) % n)];
          const float sa = Side(planes[k], a), sb = Side(planes[k], b);
          if (sa >= 0.0f && m < kMax) next[static_cast<size_t>(m++)] = a;
          if ((sa >= 0.0f) != (sb >= 0.0f) && m < kMax)
            next[static_cast<size_t>(m++)] = a + (b - a) * (sa / (sa - sb));
        }
        polygon = next;
        n = m;
      }
      for (int i = 0; i < n; ++i) project(polygon[static_cast<size_t>(i)]);
    }
    if (minX > maxX) return {};
  }
  if (!std::isfinite(minX) || !std::isfinite(maxX) || !std::isfinite(minY) || !std::isfinite(maxY))
    return screen;
  // Outward to whole pixels, with one to spare for rounding in the rasteriser.
  const PixelRect r{
      static_cast<int>(std::floor(std::max(minX, -1.0f))) - 1,
      static_cast<int>(std::floor(std::max(minY, -1.0f))) - 1,
      static_cast<int>(std::ceil(std::min(maxX, static_cast<float>(width_) + 1))) + 1,
      static_cast<int>(std::ceil(std::min(maxY, static_cast<float>(height_) + 1))) + 1};
  return r.Intersect(screen);
}

}  // namespace backend
