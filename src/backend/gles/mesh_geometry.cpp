/*
 * Uploads the primitives once, then streams one record per mesh draw each frame and draws ranges
 * of that stream. Init fixes the vertex layout, FillInstances writes the frame's records in the
 * batcher's order, and Bind aims the instance attributes at one batch before DrawBound issues the
 * call. FillInstances therefore has to run before Bind, with the order that the batches were built
 * from.
 */
#include "backend/gles/mesh_geometry.h"

#include <cstddef>
#include <cstring>
#include <glm/gtc/type_ptr.hpp>

#include "backend/gles/render_frame.h"
#include "backend/gles/shaders.h"

namespace backend {

void MeshGeometry::Init() {
  using namespace shaders;
  glGenBuffers(1, &instanceVbo_);
  // The first half of the loop builds the full forms and the second half the coarse ones, the same
  // layout that Gpu() indexes.
  for (int m = 0; m < 2 * kPrimitiveCount; ++m) {
    MeshData data = BuildPrimitive(static_cast<engine::PrimitiveMesh>(m % kPrimitiveCount),
                                   m >= kPrimitiveCount);
    MeshGpu& gpu = meshes_[static_cast<size_t>(m)];
    glGenVertexArrays(1, &gpu.vao);
    glBindVertexArray(gpu.vao);
    glGenBuffers(1, &gpu.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &gpu.ibo);
    // The index buffer binding is stored in the vertex array, so that array must already be bound
    // here. Drawing later needs no index buffer of its own.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint16_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
    glEnableVertexAttribArray(kPositionLocation);
    glVertexAttribPointer(kPositionLocation, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(kNormalLocation);
    glVertexAttribPointer(kNormalLocation, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(kUvLocation);
    glVertexAttribPointer(kUvLocation, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // The model matrix takes four of these locations, one per column. Divisor 1 advances them once
    // per instance instead of once per vertex; their pointers are left to Bind, since they differ
    // by batch.
    for (GLuint a = kModelLocation; a <= kUvTransformLocation; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribDivisor(a, 1);
    }
    gpu.indexCount = static_cast<GLsizei>(data.indices.size());
    gpu.closed = data.closed;
  }
}

void MeshGeometry::Shutdown() {
  for (MeshGpu& m : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
    m = MeshGpu{};
  }
  // GL ignores the name 0, so a second Shutdown deletes nothing.
  glDeleteBuffers(1, &instanceVbo_);
  instanceVbo_ = 0;
  instanceBytes_ = 0;
}

void MeshGeometry::FillInstances(const std::vector<engine::MeshDraw>& draws,
                                 const std::vector<uint32_t>& order) {
  instances_.clear();
  for (uint32_t index : order) {
    const engine::MeshDraw& d = draws[index];
    const engine::Material& material = d.look();
    Instance inst;
    std::memcpy(inst.model, glm::value_ptr(d.world), sizeof(inst.model));
    SetColor(inst.color, material.color);
    const engine::Color& e = material.emission;
    // The strength is multiplied in here because the fourth slot carries the kind instead: red 0.8
    // at alpha 0.5 is stored as 0.4.
    inst.emission[0] = e.r * e.a;
    inst.emission[1] = e.g * e.a;
    inst.emission[2] = e.b * e.a;
    // The shaders read the kind from here: 1 unlit, 0.25 scenery, 0 the rest.
    inst.emission[3] = material.unlit ? 1.0f : material.scenery ? 0.25f : 0.0f;
    inst.uvTransform[0] = material.textureScale.x;
    inst.uvTransform[1] = material.textureScale.y;
    inst.uvTransform[2] = material.textureOffset.x;
    inst.uvTransform[3] = material.textureOffset.y;
    instances_.push_back(inst);
  }
  Stream(instanceVbo_, instanceBytes_, instances_.data(), instances_.size() * sizeof(Instance));
}

void MeshGeometry::Bind(const MeshBatch& batch) const {
  using namespace shaders;
  glBindVertexArray(Gpu(batch).vao);
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  const auto stride = static_cast<GLsizei>(sizeof(Instance));
  // ES 3.0 has no draw call that takes a first instance, so the pointers themselves move to it. An
  // Instance is 28 floats, 112 bytes: a batch with first 10 starts at byte 1120, and its matrix
  // columns follow at 0, 16, 32 and 48 bytes from there.
  size_t base = static_cast<size_t>(batch.first) * sizeof(Instance);
  for (GLuint a = 0; a < 4; ++a)
    glVertexAttribPointer(kModelLocation + a, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(base + a * 16));
  glVertexAttribPointer(kColorLocation, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(base + offsetof(Instance, color)));
  glVertexAttribPointer(kEmissionLocation, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(base + offsetof(Instance, emission)));
  glVertexAttribPointer(kUvTransformLocation, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(base + offsetof(Instance, uvTransform)));
}

void MeshGeometry::DrawBound(const MeshBatch& batch, int& drawCalls) const {
  // Takes mesh and instances from the vertex array that Bind left bound, so the same batch can be
  // drawn several times after one Bind.
  glDrawElementsInstanced(GL_TRIANGLES, Gpu(batch).indexCount, GL_UNSIGNED_SHORT, nullptr,
                          static_cast<GLsizei>(batch.count));
  ++drawCalls;
}

}  // namespace backend
