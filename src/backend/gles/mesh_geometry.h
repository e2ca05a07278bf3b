// The primitive meshes on the GPU (each in full detail and in its coarse form) and the stream
// of per-instance data the mesh, shadow and outline passes draw them with: one instance per
// mesh draw, in the batcher's order, so a batch is a range of it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "backend/gles/gl.h"
#include "backend/gles/mesh_batcher.h"
#include "backend/gles/primitive_meshes.h"
#include "engine/render_list.h"

namespace backend {

class MeshGeometry {
 public:
  // Uploads every primitive; the vertex arrays read the instance stream at the locations the
  // mesh shaders declare.
  void Init();
  void Shutdown();

  // One instance per draw of `order` (indices into `draws`), refilled each frame.
  void FillInstances(const std::vector<engine::MeshDraw>& draws,
                     const std::vector<uint32_t>& order);
  // Binds the batch's mesh with the instance stream pointing at the batch's first instance.
  void Bind(const MeshBatch& batch) const;
  // One instanced draw of the bound batch (into `drawCalls`).
  void DrawBound(const MeshBatch& batch, int& drawCalls) const;
  GLsizei IndexCount(const MeshBatch& batch) const { return Gpu(batch).indexCount; }
  // False for one-sided sheets (plane, quad), drawn from both sides.
  bool Closed(const MeshBatch& batch) const { return Gpu(batch).closed; }

 private:
  struct Instance {
    float model[16];
    float color[4];
    float emission[4];  // alpha: 1 for unlit, 0.25 for scenery, else 0
    float uvTransform[4];
  };
  struct MeshGpu {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    bool closed = true;
  };
  const MeshGpu& Gpu(const MeshBatch& batch) const {
    return meshes_[static_cast<size_t>(batch.mesh) + (batch.coarse ? kPrimitiveCount : 0)];
  }
  // Each primitive in full detail, then in its coarse form (see BuildPrimitive).
  std::array<MeshGpu, 2 * kPrimitiveCount> meshes_{};
  GLuint instanceVbo_ = 0;
  size_t instanceBytes_ = 0;
  std::vector<Instance> instances_;  // kept between frames, so drawing does not allocate
};

}  // namespace backend
