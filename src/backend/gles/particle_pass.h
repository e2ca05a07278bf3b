// Particles: camera-facing quads, one instance each, sorted back to front and blended without
// depth writes; with a soft halo around each small glowing mesh (charged cells, pick-ups,
// flames), so charge reads at a glance.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "backend/gles/gl.h"
#include "backend/gles/gl_renderer.h"
#include "backend/gles/render_frame.h"

namespace backend {

class ParticlePass {
 public:
  // False when the program does not build.
  bool BuildProgram();
  void CreateBuffers();
  void Shutdown();

  // The halos of this frame's glowing meshes, in `order` (indices into `draws`).
  void CollectHalos(const std::vector<engine::MeshDraw>& draws, const std::vector<uint32_t>& order);
  void ClearHalos() { halos_.clear(); }
  void Draw(const engine::RenderList& list, const FrameView& frame, RenderStats& stats);

 private:
  struct Instance {
    float positionSize[4];
    float color[4];
    float rotation;
  };
  GLuint program_ = 0;
  struct {
    GLint viewProjection, cameraRight, cameraUp;
  } u_{};
  GLuint vao_ = 0, cornerVbo_ = 0, ibo_ = 0, vbo_ = 0;
  size_t bytes_ = 0;
  std::vector<engine::ParticleDraw> halos_;
  // Per-frame scratch, kept between frames so drawing does not allocate once warmed up.
  std::vector<Instance> data_;
  std::vector<std::pair<float, uint32_t>> order_;
};

}  // namespace backend
