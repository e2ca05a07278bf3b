/*
 * Gathers the frame's particles and the halos of small glowing meshes into one instanced draw of a
 * shared quad. BuildProgram and CreateBuffers come before Draw, with the GL context current.
 * CollectHalos or ClearHalos settles the halo list, which Draw reads as though it were appended to
 * the render list's particles. Draw then filters, sorts by depth, packs the instances in that
 * order, streams them to the GPU and blends them in a single call.
 */
#include "backend/gles/particle_pass.h"

#include <algorithm>
#include <cstddef>
#include <glm/gtc/type_ptr.hpp>

#include "backend/gles/shaders.h"

namespace backend {

using engine::Color;
using engine::Vector3;

bool ParticlePass::BuildProgram() {
  program_ = gl::BuildProgram("particle", shaders::Source(shaders::kParticleVertex).c_str(),
                              shaders::Source(shaders::kParticleFragment).c_str());
  if (!program_) return false;
  u_ = {glGetUniformLocation(program_, "uViewProjection"),
        glGetUniformLocation(program_, "uCameraRight"),
        glGetUniformLocation(program_, "uCameraUp")};
  return true;
}

// One corner quad, instanced.
void ParticlePass::CreateBuffers() {
  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  const float corners[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
  const uint16_t cornerIndices[] = {0, 1, 2, 0, 2, 3};
  glGenBuffers(1, &cornerVbo_);
  glBindBuffer(GL_ARRAY_BUFFER, cornerVbo_);
  glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glGenBuffers(1, &ibo_);
  // The vertex array object records this index buffer and the attribute layout, so Draw only has
  // to bind vao_.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(cornerIndices), cornerIndices, GL_STATIC_DRAW);
  glGenBuffers(1, &vbo_);
  // glVertexAttribPointer captures the buffer bound at the time of the call, so vbo_ must be bound
  // before attributes 1 to 3 are described. It has no storage yet; Draw fills it.
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  const auto stride = static_cast<GLsizei>(sizeof(Instance));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(Instance, positionSize)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(Instance, color)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(Instance, rotation)));
  // Attributes 1 to 3 advance once per instance while the corner in attribute 0 advances per
  // vertex, so six indices turn one Instance into a whole quad.
  for (GLuint a = 1; a <= 3; ++a) glVertexAttribDivisor(a, 1);
}

void ParticlePass::Shutdown() {
  GLuint buffers[] = {cornerVbo_, ibo_, vbo_};
  glDeleteBuffers(3, buffers);
  glDeleteVertexArrays(1, &vao_);
  if (program_) glDeleteProgram(program_);
  // GL ignores the name 0 when deleting, so zeroing the names makes a second Shutdown harmless.
  program_ = vao_ = cornerVbo_ = ibo_ = vbo_ = 0;
  bytes_ = 0;
}

void ParticlePass::CollectHalos(const std::vector<engine::MeshDraw>& draws,
                                const std::vector<uint32_t>& order) {
  halos_.clear();
  for (uint32_t index : order) {
    const engine::MeshDraw& d = draws[index];
    const engine::Material& material = d.look();
    const Color& e = material.emission;
    // The emission must be visible and its channels must add up to more than 0.3: (0.2, 0.2, 0.2)
    // passes, (0.05, 0.05, 0.05) does not.
    if (!(material.unlit && !material.transparent && e.a > 0.0f && e.r + e.g + e.b > 0.3f))
      continue;
    // The first three columns are the mesh's transformed axes, so the longest one is its largest
    // scale, whatever the rotation. A scale of 1 x 2 x 1 gives 2, hence a halo of 2 * 2.2 + 0.35 =
    // 4.75.
    float size = std::max({glm::length(Vector3(d.world[0])), glm::length(Vector3(d.world[1])),
                           glm::length(Vector3(d.world[2]))});
    if (size < 2.5f) {
      engine::ParticleDraw halo;
      halo.position = Vector3(d.world[3]);
      halo.size = size * 2.2f + 0.35f;
      halo.color = Color{e.r, e.g, e.b, 0.3f};
      halos_.push_back(halo);
    }
  }
}

void ParticlePass::Draw(const engine::RenderList& list, const FrameView& frame,
                        RenderStats& stats) {
  if ((list.particles.empty() && halos_.empty()) || frame.Skips(kParticlePass)) return;
  const size_t listed = list.particles.size();
  // One index runs over both lists: below `listed` it means a particle, from there on a halo.
  auto particle = [&](size_t i) -> const engine::ParticleDraw& {
    return i < listed ? list.particles[i] : halos_[i - listed];
  };
  order_.clear();
  for (size_t i = 0; i < listed + halos_.size(); ++i) {
    const engine::ParticleDraw& p = particle(i);
    // Written as !(size > 0) so that a NaN size is dropped too; size <= 0 would let it through.
    if (p.color.a <= 0.0f || !(p.size > 0.0f)) continue;
    order_.push_back({glm::dot(p.position - frame.cameraPosition, frame.cameraForward),
                      static_cast<uint32_t>(i)});
  }
  if (order_.empty()) return;
  std::sort(order_.begin(), order_.end(), [](const auto& a, const auto& b) {
    // Farthest first. Equal depths fall back to the index because std::sort is not stable, and a
    // changing order would make overlapping particles flicker.
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  data_.clear();
  for (const auto& [depth, index] : order_) {
    const engine::ParticleDraw& p = particle(index);
    Instance inst;
    inst.positionSize[0] = p.position.x;
    inst.positionSize[1] = p.position.y;
    inst.positionSize[2] = p.position.z;
    inst.positionSize[3] = p.size;
    SetColor(inst.color, p.color);
    inst.rotation = glm::radians(p.rotation);
    data_.push_back(inst);
  }
  stats.particles = static_cast<int>(data_.size());
  Stream(vbo_, bytes_, data_.data(), data_.size() * sizeof(Instance));
  glUseProgram(program_);
  glUniformMatrix4fv(u_.viewProjection, 1, GL_FALSE, glm::value_ptr(frame.viewProjection));
  glUniform3fv(u_.cameraRight, 1, glm::value_ptr(frame.cameraRight));
  glUniform3fv(u_.cameraUp, 1, glm::value_ptr(frame.cameraUp));
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // With depth writes on, a quad's transparent corners would hide whatever is drawn behind them
  // later.
  glDepthMask(GL_FALSE);
  // Culling is still off when Draw returns; only the depth mask and blending are set back.
  glDisable(GL_CULL_FACE);
  glBindVertexArray(vao_);
  glDrawElementsInstanced(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr,
                          static_cast<GLsizei>(data_.size()));
  ++stats.drawCalls;
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

}  // namespace backend
