// Where on screen the sun's shadows can fall this frame, so the renderer can draw every other
// pixel with a program that does not read the shadow map (on a software rasteriser that read is
// the dearest part of the frame). A surface can be darkened only where some caster stands
// between it and the sun: inside the box the map covers, under the casters' footprint in the
// map, and no nearer the sun than the nearest caster. Pure CPU code.
#pragma once

#include <array>

#include "engine/mathf.h"
#include "engine/render_list.h"

namespace backend {

// Window pixels, origin bottom-left, as glScissor takes them: x0 <= x < x1, y0 <= y < y1.
struct PixelRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Empty() const { return x1 <= x0 || y1 <= y0; }
  long Area() const { return Empty() ? 0 : static_cast<long>(x1 - x0) * (y1 - y0); }
  // The smallest rectangle holding both.
  void Add(const PixelRect& other);
  PixelRect Intersect(const PixelRect& other) const;
  bool Contains(const PixelRect& other) const;
  bool operator==(const PixelRect&) const = default;
};

// The pixels of `whole` outside `cut`, as at most four rectangles that do not overlap (each
// pixel is drawn once, so blended batches stay right). Returns how many were written.
int Subtract(const PixelRect& whole, const PixelRect& cut, std::array<PixelRect, 4>& out);

// The primitive's box in object space (see primitive_meshes.h).
void MeshExtent(engine::PrimitiveMesh mesh, engine::Vector3& min, engine::Vector3& max);

class ShadowReach {
 public:
  // `lightMatrix` takes world points to the shadow map's space (0..1 across the map and over
  // its depth range); `viewProjection` to the camera's clip space, over a `width` x `height`
  // viewport.
  void Begin(const engine::Matrix4& lightMatrix, const engine::Matrix4& viewProjection, int width,
             int height);
  // A mesh drawn into the shadow map.
  void AddCaster(engine::PrimitiveMesh mesh, const engine::Matrix4& world);
  // Once every caster is in: the footprint widened by `margin` map units on every side (for
  // filtering, the lookup's offset off the surface and the map's depth bias).
  void Seal(float margin);
  bool AnyCaster() const { return casters_ > 0; }

  // Screen rectangles of a mesh: all of it, and the part a shadow can reach (empty when
  // `shaded` is false: an unlit mesh reads no shadow). Both are conservative.
  void Measure(engine::PrimitiveMesh mesh, const engine::Matrix4& world, bool shaded,
               PixelRect& whole, PixelRect& reach) const;

 private:
  using Corners = std::array<engine::Vector3, 8>;
  static Corners CornersOf(engine::PrimitiveMesh mesh, const engine::Matrix4& world);
  // The box clipped to the half-spaces dot(plane, (p, 1)) >= 0, projected and bounded.
  PixelRect Bounds(const Corners& corners, const engine::Vector4* planes, int count) const;

  engine::Matrix4 light_{1.0f}, viewProjection_{1.0f};
  int width_ = 0, height_ = 0;
  int casters_ = 0;
  engine::Vector3 footMin_{0.0f}, footMax_{0.0f};
  // The near plane first, then the footprint's six sides once sealed.
  std::array<engine::Vector4, 7> planes_{};
  int planeCount_ = 1;
};

}  // namespace backend
