// Groups a frame's mesh draws into instanced batches. Opaque draws that share mesh, texture and
// handedness (a mirroring matrix flips the winding) become one batch, whatever their colour;
// transparent draws are sorted back to front along the camera's view and then merged only with
// their direct neighbours of the same kind, so blending order stays right. Opaque batches come
// first. Round meshes that are small on screen go in batches of their coarse form. Pure CPU
// code: the renderer turns batches into instanced draw calls.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/render_list.h"

namespace backend {

struct MeshBatch {
  engine::PrimitiveMesh mesh = engine::PrimitiveMesh::Cube;
  unsigned texture = 0;  // 0: plain colour
  bool mirrored = false;
  bool transparent = false;
  bool coarse = false;            // drawn with the mesh's coarse form (see HasCoarseForm)
  uint32_t first = 0, count = 0;  // range of order()
};

class MeshBatcher {
 public:
  // `textureOf` gives the texture for a material's picture id (0 when it has none); it is
  // called once per textured draw. `pixelsPerUnit` is the screen size in pixels of one unit at
  // one unit of depth (0: every mesh in full detail).
  void Build(const std::vector<engine::MeshDraw>& draws, engine::Vector3 cameraPosition,
             engine::Vector3 cameraForward,
             const std::function<unsigned(const std::string&)>& textureOf,
             float pixelsPerUnit = 0.0f);

  // Indices into the draws, in batch order.
  const std::vector<uint32_t>& order() const { return order_; }
  const std::vector<MeshBatch>& batches() const { return batches_; }
  size_t opaqueBatchCount() const { return opaqueBatches_; }

 private:
  struct Item {
    uint64_t key;
    float depth;
    uint32_t index;
  };
  std::vector<Item> opaque_, transparent_;
  std::vector<uint32_t> order_;
  std::vector<MeshBatch> batches_;
  size_t opaqueBatches_ = 0;
};

}  // namespace backend
