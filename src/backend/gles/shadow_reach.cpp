#include "backend/gles/shadow_reach.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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

void BatchReach::Clear() {
  whole_ = {};
  shaded_.clear();
  bandCount_ = 0;
  pieces_.clear();
}

bool BatchReach::Gather(int cell) {
  pieces_.clear();
  cell = std::max(1, cell);
  // Outward to the grid (from the whole's corner), within the whole.
  auto down = [cell](int v, int origin) { return origin + (v - origin) / cell * cell; };
  auto up = [cell](int v, int origin) { return origin + (v - origin + cell - 1) / cell * cell; };
  edges_.clear();
  for (PixelRect& r : shaded_) {
    r = r.Intersect(whole_);
    if (r.Empty()) continue;
    r = PixelRect{down(r.x0, whole_.x0), down(r.y0, whole_.y0), up(r.x1, whole_.x0),
                  up(r.y1, whole_.y0)}
            .Intersect(whole_);
    edges_.push_back(r.y0);
    edges_.push_back(r.y1);
  }
  std::sort(edges_.begin(), edges_.end());
  edges_.erase(std::unique(edges_.begin(), edges_.end()), edges_.end());
  // Row slab by row slab, bottom to top: the spans of x the rectangles cover there; a span that
  // goes on unchanged from the slab below lengthens its piece, any other starts one.
  open_.clear();  // the pieces that reach the top of the last slab
  for (size_t k = 0; k + 1 < edges_.size(); ++k) {
    const int y0 = edges_[k], y1 = edges_[k + 1];
    spans_.clear();
    for (const PixelRect& r : shaded_)
      if (!r.Empty() && r.y0 <= y0 && r.y1 >= y1) spans_.emplace_back(r.x0, r.x1);
    std::sort(spans_.begin(), spans_.end());
    size_t n = 0;
    for (const auto& span : spans_) {
      if (n > 0 && span.first <= spans_[n - 1].second)
        spans_[n - 1].second = std::max(spans_[n - 1].second, span.second);
      else
        spans_[n++] = span;
    }
    spans_.resize(n);
    size_t kept = open_.size();
    for (const auto& [x0, x1] : spans_) {
      bool lengthened = false;
      for (size_t i = 0; i < kept && !lengthened; ++i) {
        PixelRect& below = pieces_[static_cast<size_t>(open_[i])];
        if (below.x0 == x0 && below.x1 == x1 && below.y1 == y0) {
          below.y1 = y1;
          lengthened = true;
        }
      }
      if (lengthened) continue;
      if (pieces_.size() >= static_cast<size_t>(kMaxPieces)) {
        pieces_.clear();
        return false;
      }
      pieces_.push_back({x0, y0, x1, y1});
      open_.push_back(pieces_.size() - 1);
    }
    // Only the pieces that reached this slab's top can grow on.
    open_.erase(
        std::remove_if(open_.begin(), open_.end(), [&](size_t i) { return pieces_[i].y1 != y1; }),
        open_.end());
  }
  return true;
}

long BatchReach::PiecesArea() const {
  long area = 0;
  for (const PixelRect& r : pieces_) area += r.Area();
  return area;
}

void BatchReach::Finish(int maxBands, int gap) {
  maxBands = std::clamp(maxBands, 1, kMaxBands);
  std::sort(shaded_.begin(), shaded_.end(),
            [](const PixelRect& a, const PixelRect& b) { return a.y0 < b.y0; });
  // Bottom to top: a rectangle that starts within a band's rows (or `gap` above) joins it. The
  // bands are gathered in place at the front of the list.
  size_t n = 0;
  for (const PixelRect& r : shaded_) {
    if (n > 0 && r.y0 <= shaded_[n - 1].y1 + gap)
      shaded_[n - 1].Add(r);
    else
      shaded_[n++] = r;
  }
  // Too many: join the two with the fewest rows between them, until few enough.
  while (n > static_cast<size_t>(maxBands)) {
    size_t join = 0;
    for (size_t i = 1; i + 1 < n; ++i)
      if (shaded_[i + 1].y0 - shaded_[i].y1 < shaded_[join + 1].y0 - shaded_[join].y1) join = i;
    shaded_[join].Add(shaded_[join + 1]);
    std::copy(shaded_.begin() + static_cast<long>(join) + 2, shaded_.begin() + static_cast<long>(n),
              shaded_.begin() + static_cast<long>(join) + 1);
    --n;
  }
  bandCount_ = 0;
  for (size_t i = 0; i < n; ++i) {
    const PixelRect r = shaded_[i].Intersect(whole_);
    if (!r.Empty()) bands_[static_cast<size_t>(bandCount_++)] = r;
  }
}

long BatchReach::ShadedArea() const {
  long area = 0;
  for (int i = 0; i < bandCount_; ++i) area += bands_[static_cast<size_t>(i)].Area();
  return area;
}

int BatchReach::Rest(std::array<PixelRect, kMaxRest>& out) const {
  int n = 0;
  auto add = [&](PixelRect r) {
    if (!r.Empty()) out[static_cast<size_t>(n++)] = r;
  };
  // Full-width strips between the bands, and each band's two sides.
  int y = whole_.y0;
  for (int i = 0; i < bandCount_; ++i) {
    const PixelRect& b = bands_[static_cast<size_t>(i)];
    add({whole_.x0, y, whole_.x1, b.y0});
    add({whole_.x0, b.y0, b.x0, b.y1});
    add({b.x1, b.y0, whole_.x1, b.y1});
    y = b.y1;
  }
  add({whole_.x0, y, whole_.x1, whole_.y1});
  return n;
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
  const Vector3 h = engine::PrimitiveHalfSize(mesh);
  Corners corners;
  for (int i = 0; i < 8; ++i) {
    const Vector3 local((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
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
  feet_.clear();
  footPlanes_.clear();
  // In front of the near plane: clip z >= -w.
  planes_[0] = Row(viewProjection, 2) + Row(viewProjection, 3);
  planeCount_ = 1;
}

void ShadowReach::AddCaster(PrimitiveMesh mesh, const Matrix4& world) {
  Vector3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
  std::array<engine::Vector2, 8> across;
  size_t n = 0;
  for (const Vector3& corner : CornersOf(mesh, world)) {
    const Vector3 p(light_ * Vector4(corner, 1.0f));
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return;
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
    across[n++] = {p.x, p.y};
  }
  // Off the map (the shadow pass draws a whole level's casters) it shades nothing.
  if (hi.x < 0.0f || lo.x > 1.0f || hi.y < 0.0f || lo.y > 1.0f || lo.z > 1.0f) return;
  footMin_ = casters_ == 0 ? lo : glm::min(footMin_, lo);
  footMax_ = casters_ == 0 ? hi : glm::max(footMax_, hi);
  Foot foot{lo, hi, {}, 0};
  // The outline of the caster as the sun sees it (a long wall seen slantwise is a thin
  // parallelogram, far less than its bounding square): the convex hull of its corners, counter-
  // clockwise, by the monotone chain.
  std::sort(across.begin(), across.end(), [](const engine::Vector2& a, const engine::Vector2& b) {
    return a.x < b.x || (a.x == b.x && a.y < b.y);
  });
  auto turn = [](engine::Vector2 o, engine::Vector2 a, engine::Vector2 b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
  };
  for (int pass = 0; pass < 2; ++pass) {
    const size_t start = foot.hullSize;
    for (size_t k = 0; k < across.size(); ++k) {
      const engine::Vector2 q = across[pass == 0 ? k : across.size() - 1 - k];
      while (foot.hullSize >= start + 2 &&
             turn(foot.hull[foot.hullSize - 2], foot.hull[foot.hullSize - 1], q) <= 0.0f)
        --foot.hullSize;
      foot.hull[foot.hullSize++] = q;
    }
    --foot.hullSize;  // each chain's last point starts the other
  }
  feet_.push_back(foot);
  ++casters_;
}

ShadowReach::Planes ShadowReach::PlanesAround(Vector3 lo, Vector3 hi, float margin) const {
  // Outside the map (x, y out of 0..1, depth past 1) the lookup finds no shadow, so a footprint
  // stops there; nearer the sun than the caster, nothing is in its shadow.
  const float x0 = std::max(0.0f, lo.x - margin), x1 = std::min(1.0f, hi.x + margin);
  const float y0 = std::max(0.0f, lo.y - margin), y1 = std::min(1.0f, hi.y + margin);
  const Vector4 u = Row(light_, 0), v = Row(light_, 1), d = Row(light_, 2);
  const Vector4 one(0, 0, 0, 1);
  return {planes_[0],   u - one * x0, one * x1 - u,
          v - one * y0, one * y1 - v, d - one * (lo.z - margin),
          one - d};
}

void ShadowReach::Seal(float margin) {
  planeCount_ = 1;
  if (casters_ == 0) return;
  planes_ = PlanesAround(footMin_, footMax_, margin);
  planeCount_ = static_cast<int>(planes_.size());
  const Vector4 u = Row(light_, 0), v = Row(light_, 1), one(0, 0, 0, 1);
  for (Foot& foot : feet_) {
    FootPlanes& planes = footPlanes_.emplace_back();
    const Planes box = PlanesAround(foot.lo, foot.hi, margin);
    std::copy(box.begin(), box.end(), planes.planes.begin());
    planes.count = static_cast<int>(box.size());
    // Each side of the outline, moved out by the margin: inside is to its left.
    for (size_t k = 0; k < foot.hullSize; ++k) {
      const engine::Vector2 a = foot.hull[k], b = foot.hull[(k + 1) % foot.hullSize];
      const engine::Vector2 e = b - a;
      const float length = glm::length(e);
      if (!(length > 1e-7f)) continue;
      planes.planes[static_cast<size_t>(planes.count++)] =
          (e.x * (v - one * a.y) - e.y * (u - one * a.x)) / length + one * margin;
    }
    foot.lo -= Vector3(margin);
    foot.hi += Vector3(margin);
  }
}

void ShadowReach::Measure(PrimitiveMesh mesh, const Matrix4& world, bool shaded,
                          BatchReach& batch) const {
  const Corners corners = CornersOf(mesh, world);
  const PixelRect whole = Bounds(corners, planes_.data(), 1, false);
  const bool box = mesh == PrimitiveMesh::Cube;
  batch.AddWhole(whole);
  if (!shaded || planeCount_ == 1 || whole.Empty()) return;
  // Under a lone caster, the planes around its outline.
  if (feet_.size() == 1) {
    batch.AddShaded(Bounds(corners, footPlanes_[0].planes.data(), footPlanes_[0].count, box));
    return;
  }
  // Small on screen: one rectangle under all the casters will do.
  if (whole.Area() < static_cast<long>(width_) * height_ / 16) {
    batch.AddShaded(Bounds(corners, planes_.data(), planeCount_, box));
    return;
  }
  Vector3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
  for (const Vector3& c : corners) {
    const Vector3 p(light_ * Vector4(c, 1.0f));
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  for (size_t i = 0; i < feet_.size(); ++i) {
    const Vector3& footLo = feet_[i].lo;
    const Vector3& footHi = feet_[i].hi;
    // Beside the caster in the map, or wholly nearer the sun: no part of it is under.
    if (hi.x < footLo.x || lo.x > footHi.x || hi.y < footLo.y || lo.y > footHi.y || hi.z < footLo.z)
      continue;
    batch.AddShaded(Bounds(corners, footPlanes_[i].planes.data(), footPlanes_[i].count, box));
  }
}

PixelRect ShadowReach::Bounds(const Corners& corners, const Vector4* planes, int count,
                              bool sunFacesOnly) const {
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
  // The faces that can show a shadow: for a box, only those turned to the sun (the lit shading
  // leaves the map unread on the others); a round body's faces are only its bounds, so all.
  std::array<bool, 6> kept;
  kept.fill(true);
  if (sunFacesOnly) {
    const Vector3 centre = (corners[0] + corners[7]) * 0.5f;
    const Vector3 away(Row(light_, 2));  // depth in the map grows away from the sun
    for (size_t f = 0; f < 6; ++f) {
      const Vector3& a = corners[kFaces[f][0]];
      Vector3 n = glm::cross(corners[kFaces[f][1]] - a, corners[kFaces[f][3]] - a);
      const Vector3 mid = (a + corners[kFaces[f][2]]) * 0.5f;
      if (glm::dot(n, mid - centre) < 0.0f) n = -n;
      // A face squashed to nothing has no way it faces: kept.
      kept[f] = !(glm::dot(n, away) > 0.0f);
    }
    allInside = false;
  }
  if (allInside) {
    for (const Vector3& c : corners) project(c);
  } else {
    // Cut each face down to the planes; the pieces' corners are the clipped box's corners.
    // A convex face gains at most a corner a plane; the room to spare is for rounding.
    constexpr int kMax = 32;
    for (size_t f = 0; f < 6; ++f) {
      if (!kept[f]) continue;
      const auto& face = kFaces[f];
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
