// The sun's shadow map: the opaque batches drawn from the sun, depth only, into a 1024-texel
// map over a 48-unit box where the camera looks at the ground; then where on screen the
// casters' shadows can fall (ShadowReach), so the mesh pass reads the map only there.
#pragma once

#include <vector>

#include "backend/gles/gl.h"
#include "backend/gles/mesh_batcher.h"
#include "backend/gles/mesh_geometry.h"
#include "backend/gles/render_frame.h"
#include "backend/gles/shadow_reach.h"

namespace backend {

class ShadowPass {
 public:
  static constexpr int kMapSize = 1024;

  // The program; false when it does not build.
  bool BuildProgram();
  // The map; without it (a warning says so) the scene is simply drawn unshadowed.
  void CreateMap();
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
  void PlaceBox(const engine::Vector3& toLight, const FrameView& frame);

  GLuint program_ = 0;
  GLint viewProjectionU_ = -1;
  GLuint fbo_ = 0, depth_ = 0;
  engine::Matrix4 lightViewProjection_{1.0f};
  ShadowReach reach_;
};

}  // namespace backend
