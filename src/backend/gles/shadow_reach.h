// Where on screen the sun's shadows can fall this frame, so the renderer can draw every other
// pixel with a program that does not read the shadow map (on a software rasteriser that read is
// the dearest part of the frame). A surface can be darkened only where some caster stands
// between it and the sun: inside the box the map covers, under the casters' footprint in the
// map, and no nearer the sun than the nearest caster. Pure CPU code.
#pragma once

#include <array>
#include <vector>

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

// Where a batch's shadows can fall: the rectangles of its meshes' shaded parts, gathered into
// a few bands of rows that do not overlap, so the batch can be drawn with the shadow lookup over
// the bands and without it over the rest, each pixel once (blended batches stay right).
class BatchReach {
 public:
  static constexpr int kMaxBands = 4;
  static constexpr int kMaxRest = 3 * kMaxBands + 1;

  void Clear();
  void AddWhole(const PixelRect& r) { whole_.Add(r); }
  void AddShaded(const PixelRect& r) {
    if (!r.Empty()) shaded_.push_back(r);
  }
  // Merges the shaded rectangles into at most `maxBands` (1..kMaxBands) bands within the whole;
  // bands closer than `gap` rows are one.
  void Finish(int maxBands, int gap);

  // For an opaque batch, whose other pixels can then be drawn in one go (a strict depth test
  // turns away the pixels already drawn): the shaded rectangles' union within the whole, as at
  // most kMaxPieces rectangles that do not overlap, their edges moved out to a grid of `cell`
  // pixels. It follows the shadows more closely than bands of rows (the strips along both
  // rims of a board and the patches between them). False, with no pieces, when the union
  // takes more rectangles than that; Finish then makes bands of the same rectangles.
  static constexpr int kMaxPieces = 12;
  bool Gather(int cell);
  int pieceCount() const { return static_cast<int>(pieces_.size()); }
  const PixelRect& piece(int i) const { return pieces_[static_cast<size_t>(i)]; }
  long PiecesArea() const;

  const PixelRect& whole() const { return whole_; }
  int bandCount() const { return bandCount_; }
  const PixelRect& band(int i) const { return bands_[static_cast<size_t>(i)]; }
  long ShadedArea() const;
  // The whole's pixels outside every band, as rectangles that do not overlap.
  int Rest(std::array<PixelRect, kMaxRest>& out) const;

 private:
  PixelRect whole_;
  std::vector<PixelRect> shaded_;
  std::array<PixelRect, kMaxBands> bands_{};
  int bandCount_ = 0;
  std::vector<PixelRect> pieces_;
  // Gather's working lists, kept to spare allocations: rows, spans of x, growing pieces.
  std::vector<int> edges_;
  std::vector<std::pair<int, int>> spans_;
  std::vector<size_t> open_;
};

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

  // Adds a mesh's screen rectangles to its batch's: all of it, and the part a shadow can reach
  // (none when `shaded` is false: an unlit mesh reads no shadow). Both are conservative. A mesh
  // big on screen (a track, a ground) is measured under each caster apart, so the stretches
  // between shadows are left out.
  void Measure(engine::PrimitiveMesh mesh, const engine::Matrix4& world, bool shaded,
               BatchReach& batch) const;

 private:
  using Corners = std::array<engine::Vector3, 8>;
  static Corners CornersOf(engine::PrimitiveMesh mesh, const engine::Matrix4& world);
  using Planes = std::array<engine::Vector4, 7>;
  // The near plane, and the sides of the map space over a footprint (lo, hi).
  Planes PlanesAround(engine::Vector3 lo, engine::Vector3 hi, float margin) const;
  // The box clipped to the half-spaces dot(plane, (p, 1)) >= 0, projected and bounded; with
  // `sunFacesOnly`, only the faces turned to the sun (the box is a mesh's own, flat-faced).
  PixelRect Bounds(const Corners& corners, const engine::Vector4* planes, int count,
                   bool sunFacesOnly) const;

  engine::Matrix4 light_{1.0f}, viewProjection_{1.0f};
  int width_ = 0, height_ = 0;
  int casters_ = 0;
  engine::Vector3 footMin_{0.0f}, footMax_{0.0f};
  // The near plane first, then the footprint's six sides once sealed.
  Planes planes_{};
  int planeCount_ = 1;
  // Each caster's own footprint in the map: its bounds (lo, hi) and its outline across the map
  // (the convex hull of its corners), and the planes around it alone.
  struct Foot {
    engine::Vector3 lo, hi;
    std::array<engine::Vector2, 16> hull;
    size_t hullSize;
  };
  struct FootPlanes {
    std::array<engine::Vector4, 16> planes;
    int count = 0;
  };
  std::vector<Foot> feet_;
  std::vector<FootPlanes> footPlanes_;
};

}  // namespace backend
