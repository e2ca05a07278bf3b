/*
 * Builds two lists of small items, opaque and transparent, sorts them, then walks both once and
 * cuts them into runs of equal state. An item holds a packed key, a depth and an index, so sorting
 * never moves the draws themselves. The resulting batches are ranges of one index list, which is
 * meaningful only with the same draw list that was passed to Build.
 */
#include "backend/gles/mesh_batcher.h"

#include <algorithm>
#include <cmath>

#include "backend/gles/primitive_meshes.h"

namespace backend {

namespace {
// Texture fills bits 0 to 31, mirrored is bit 32, coarse bit 33 and the mesh starts at bit 40, so
// sorting by key puts equal state side by side. Build unpacks the same bits and must change along
// with this layout.
constexpr uint64_t MakeKey(int mesh, bool coarse, bool mirrored, unsigned texture) {
  return (static_cast<uint64_t>(mesh) << 40) | (static_cast<uint64_t>(coarse) << 33) |
         (static_cast<uint64_t>(mirrored) << 32) | texture;
}

// Width on screen, in pixels, of a round mesh's circular cross-section.
float RoundWidthPixels(const engine::MeshDraw& d, float depth, float pixelsPerUnit) {
  float width =
      std::max(glm::length(engine::Vector3(d.world[0])), glm::length(engine::Vector3(d.world[2])));
  if (d.mesh == engine::PrimitiveMesh::Sphere)
    width = std::max(width, glm::length(engine::Vector3(d.world[1])));
  // Divides by depth, so the caller first checks that it exceeds 0.5. A width of 2 at depth 10
  // with 800 pixels per unit gives 160 pixels.
  return width * pixelsPerUnit / depth;
}
}  // namespace

void MeshBatcher::Build(const std::vector<engine::MeshDraw>& draws, engine::Vector3 cameraPosition,
                        engine::Vector3 cameraForward,
                        const std::function<unsigned(const std::string&)>& textureOf,
                        float pixelsPerUnit) {
  opaque_.clear();
  transparent_.clear();
  order_.clear();
  batches_.clear();
  opaqueBatches_ = 0;
  for (size_t i = 0; i < draws.size(); ++i) {
    const engine::MeshDraw& d = draws[i];
    int mesh = static_cast<int>(d.mesh);
    if (mesh < 0 || mesh >= kPrimitiveCount) continue;
    const engine::Material& material = d.look();
    if (material.transparent && material.color.a <= 0.0f) continue;  // invisible
    unsigned texture = material.texture.empty() ? 0u : textureOf(material.texture);
    bool mirrored = glm::determinant(glm::mat3(d.world)) < 0.0f;
    float depth = glm::dot(engine::Vector3(d.world[3]) - cameraPosition, cameraForward);
    // A NaN depth would break the ordering that the transparent sort relies on.
    if (!std::isfinite(depth)) depth = 0.0f;
    // (Near or behind the camera a mesh keeps its full form.)
    const bool coarse = pixelsPerUnit > 0.0f && depth > 0.5f && HasCoarseForm(d.mesh) &&
                        RoundWidthPixels(d, depth, pixelsPerUnit) < kCoarseBelowPixels;
    Item item{MakeKey(mesh, coarse, mirrored, texture), depth, static_cast<uint32_t>(i)};
    (material.transparent ? transparent_ : opaque_).push_back(item);
  }
  // The index breaks ties, so equal keys keep list order although std::sort is not stable.
  std::sort(opaque_.begin(), opaque_.end(), [](const Item& a, const Item& b) {
    return a.key != b.key ? a.key < b.key : a.index < b.index;
  });
  std::stable_sort(transparent_.begin(), transparent_.end(),
                   [](const Item& a, const Item& b) { return a.depth > b.depth; });
  for (const auto* group : {&opaque_, &transparent_}) {
    const bool blended = group == &transparent_;
    for (const Item& item : *group) {
      const engine::MeshDraw& d = draws[item.index];
      bool mirrored = ((item.key >> 32) & 1) != 0;
      bool coarse = ((item.key >> 33) & 1) != 0;
      unsigned texture = static_cast<unsigned>(item.key & 0xFFFFFFFFu);
      // Without this, a transparent draw with the same state could join the last opaque batch.
      bool startNew = batches_.size() == opaqueBatches_ && blended;  // first transparent one
      if (batches_.empty() || startNew) {
        startNew = true;
      } else {
        const MeshBatch& b = batches_.back();
        startNew = b.mesh != d.mesh || b.texture != texture || b.mirrored != mirrored ||
                   b.coarse != coarse;
      }
      if (startNew)
        batches_.push_back(
            {d.mesh, texture, mirrored, blended, coarse, static_cast<uint32_t>(order_.size()), 0});
      ++batches_.back().count;
      order_.push_back(item.index);
    }
    if (!blended) opaqueBatches_ = batches_.size();
  }
}

}  // namespace backend
