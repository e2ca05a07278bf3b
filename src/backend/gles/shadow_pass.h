// The sun's shadow map: the opaque batches drawn from the sun, depth only, into a 1024-texel
// map (or fewer texels, at a lower quality tier) over a box of up to 48 units where the camera
// looks at the ground (FitSunBox); then where on screen the casters' shadows can fall
// (ShadowReach), so the mesh pass reads the map only there. The map is drawn again only when what
// it holds would change: a caster moved, came or went, or the box moved with the camera or the sun;
// a still scene keeps the map it has.
#pragma once

#include <vector>

#include "backend/gles/gl.h"
#include "backend/gles/mesh_batcher.h"
#include "backend/gles/mesh_geometry.h"
#include "backend/gles/render_frame.h"
#include "backend/gles/shadow_reach.h"

namespace backend {

// The box the sun's map covers, as FitSunBox places it: `lightMatrix` takes world points to the
// map (0..1 across it and over its depth); `half` is half its width in world units.
struct SunBox {
  static constexpr float kWidestHalf = 24.0f;
  engine::Matrix4 lightMatrix{1.0f};
  float half = kWidestHalf;
};

// The box for this frame's view: 48 units square around where the camera looks at the ground
// (or a point ahead of it when it looks at the sky), which holds the chain, the pieces just
// ahead and the rocket in flight; a view that sees only a little ground close by (the shop's
// look at the rocket, a camera gliding back from it) gets a smaller box, from a few fixed sizes,
// so the map's texels are finer there. `lastHalf` is the last frame's size (0: none), which the
// box keeps while the view stays near the edge between two sizes. The box moves in whole texels.
SunBox FitSunBox(const engine::Vector3& toLight, const FrameView& frame, int mapSize,
                 float lastHalf);

class ShadowPass {
 public:
  static constexpr int kMapSize = 1024;

  // A board or a ground lying down (at most 0.3 units thick, an eighth of its width or less,
  // its thin side within about 25 degrees of straight up), whose shadow would be a sliver under
  // its own edge: it casts none.
  static bool IsFlat(engine::PrimitiveMesh mesh, const engine::Matrix4& world);

  // The program; false when it does not build.
  bool BuildProgram();
  // The map; without it (a warning says so) the scene is simply drawn unshadowed.
  void CreateMap();
  // Texels along a side of the map: sizes from 64 to kMapSize; others keep the size there is
  // (a warning says so). The map is made again at once when it exists.
  void SetMapSize(int texels);
  int mapSize() const { return mapSize_; }
  void Shutdown();

  // Draws the map when shadows fall this frame (a sun above the horizon, opaque batches, the
  // pass not left out) and says whether it did. Leaves `frame.framebuffer` bound again.
  bool Draw(const engine::RenderList& list, const MeshBatcher& batcher,
            const MeshGeometry& geometry, const engine::Vector3& toLight, const FrameView& frame,
            int& drawCalls);

  // Takes world points to the map (0..1 across it and over its depth), as last drawn.
  const engine::Matrix4& lightMatrix() const { return lightViewProjection_; }
  const ShadowReach& reach() const { return reach_; }
  GLuint depthTexture() const { return depth_; }

 private:
  static bool CastsShadow(const engine::MeshDraw& d);
  // What the map was drawn from: each opaque draw's matrix, mesh, form and whether it is lit,
  // in batch order; compared byte for byte with the frame's.
  struct Caster {
    engine::Matrix4 world;
    uint32_t kind;
  };
  void ListCasters(const engine::RenderList& list, const MeshBatcher& batcher);
  // Clears the map and draws the opaque batches into it; leaves `frame.framebuffer` bound.
  void DrawMap(const std::vector<MeshBatch>& batches, size_t opaqueBatches,
               const MeshGeometry& geometry, const FrameView& frame, int& drawCalls);

  GLuint program_ = 0;
  GLint viewProjectionU_ = -1, halfSizeU_ = -1;
  GLuint fbo_ = 0, depth_ = 0;
  int mapSize_ = kMapSize;
  std::vector<Caster> casters_, drawnCasters_;
  engine::Matrix4 drawnLight_{0.0f};
  bool mapHolds_ = false;  // the map holds drawnCasters_ seen through drawnLight_
  engine::Matrix4 lightViewProjection_{1.0f};
  float half_ = 0;  // the box's size last frame
  ShadowReach reach_;
};

}  // namespace backend
