// The lit meshes and their outlines. Opaque batches first, reading the shadow map only over
// the pixels a shadow can reach; then the outlines (grown back faces of opaque, lit meshes
// under 40 units, in a dark shade of their colour); and, after the sky, the transparent batches
// back to front without depth writes. Four mesh programs: with and without a picture, each with
// and without the shadow lookup.
#pragma once

#include <algorithm>
#include <array>

#include "backend/gles/gl.h"
#include "backend/gles/gl_renderer.h"
#include "backend/gles/mesh_batcher.h"
#include "backend/gles/mesh_geometry.h"
#include "backend/gles/render_frame.h"
#include "backend/gles/shadow_pass.h"
#include "backend/gles/shadow_reach.h"

namespace backend {

// The outlines' width in pixels: the same share of the screen's height on every screen, but never
// under two pixels, which is as thin as a line drawn without multisampling stays even and whole.
inline float OutlinePixels(int screenHeight) {
  return std::max(2.0f, 0.002f * static_cast<float>(screenHeight));
}

class MeshPass {
 public:
  // `shadowTaps`: filtered lookups of the shadow map per pixel (1 or 4). False when a program
  // does not build.
  bool BuildPrograms(int shadowTaps);
  void Shutdown();

  // Sets the frame's camera, light and haze on every program and binds the shadow map when
  // `shadows` (it was drawn this frame).
  void Begin(const FrameView& frame, const SceneLight& light, const ShadowPass& shadow,
             bool shadows);
  void DrawOpaque(const engine::RenderList& list, const MeshBatcher& batcher,
                  const MeshGeometry& geometry, const ShadowPass& shadow, const FrameView& frame,
                  RenderStats& stats);
  // Before anything see-through is blended over them.
  void DrawOutlines(const MeshBatcher& batcher, const MeshGeometry& geometry,
                    const FrameView& frame, const SceneLight& light, RenderStats& stats);
  // After the sky; any program may be in use.
  void DrawTransparent(const engine::RenderList& list, const MeshBatcher& batcher,
                       const MeshGeometry& geometry, const ShadowPass& shadow,
                       const FrameView& frame, RenderStats& stats);

 private:
  struct MeshProgram {
    GLuint program = 0;
    GLint viewProjection, toLight, lightColor, ambient, cameraPosition, fogColor, fog, texture,
        lightMatrix, shadowMap, shadowTexel;
  };
  static size_t Variant(bool textured, bool shadowed) {
    return (textured ? 1u : 0u) + (shadowed ? 2u : 0u);
  }
  // `opaque`: the batch writes depth (see DrawLit).
  void DrawLit(const engine::RenderList& list, const MeshBatcher& batcher,
               const MeshGeometry& geometry, const MeshBatch& batch, const ShadowPass& shadow,
               const FrameView& frame, bool opaque, RenderStats& stats);
  void Use(bool textured, bool shadowed);

  // Lit meshes, without and with a picture, then the same two reading the shadow map.
  std::array<MeshProgram, 4> programs_{};
  GLuint usedProgram_ = 0;  // skips glUseProgram between batches of one variant
  bool shadows_ = false;
  BatchReach batchReach_;  // where shadows fall on the batch being drawn
  GLuint outlineProgram_ = 0;
  struct {
    GLint viewProjection, cameraPosition, extent, width, cone, fogColor, fog;
  } outlineU_{};
};

}  // namespace backend
