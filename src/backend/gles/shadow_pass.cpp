#include "backend/gles/shadow_pass.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/type_ptr.hpp>
#include <limits>
#include <string>

#include "backend/gles/shaders.h"
#include "engine/log.h"

namespace backend {

using engine::Matrix4;
using engine::Vector3;

bool ShadowPass::BuildProgram() {
  program_ = gl::BuildProgram("shadow", shaders::ShadowVertexSource().c_str(),
                              shaders::Source(shaders::kShadowFragment).c_str());
  if (program_) {
    viewProjectionU_ = glGetUniformLocation(program_, "uViewProjection");
    halfSizeU_ = glGetUniformLocation(program_, "uHalfSize");
  }
  return program_ != 0;
}

void ShadowPass::CreateMap() {
  glGenTextures(1, &depth_);
  glBindTexture(GL_TEXTURE_2D, depth_);
  // Sixteen bits of depth: over the box's 160 units that is steps of 2.5 mm, well under the
  // lookup's offset off the surface, and a software rasteriser reads them faster than 24.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, mapSize_, mapSize_, 0, GL_DEPTH_COMPONENT,
               GL_UNSIGNED_SHORT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth_, 0);
  const GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    engine::Debug::LogWarning("The shadow map could not be set up; drawing without shadows.");
    glDeleteFramebuffers(1, &fbo_);
    glDeleteTextures(1, &depth_);
    fbo_ = depth_ = 0;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void ShadowPass::SetMapSize(int texels) {
  if (texels == mapSize_) return;
  if (texels < 64 || texels > kMapSize) {
    engine::Debug::LogWarning("A shadow map of " + std::to_string(texels) +
                              " texels is not one the renderer makes; keeping " +
                              std::to_string(mapSize_) + ".");
    return;
  }
  mapSize_ = texels;
  mapHolds_ = false;
  if (!depth_ && !fbo_) return;
  glDeleteTextures(1, &depth_);
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  fbo_ = depth_ = 0;
  CreateMap();
}

void ShadowPass::Shutdown() {
  mapHolds_ = false;
  glDeleteTextures(1, &depth_);
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  fbo_ = depth_ = 0;
  if (program_) glDeleteProgram(program_);
  program_ = 0;
}

// What the shadow pass draws (its vertex shader drops the rest): lit meshes no bigger than 40
// units along any axis of their matrix, but scenery and flat ones lying down (IsFlat).
bool ShadowPass::CastsShadow(const engine::MeshDraw& d) {
  const Vector3 axes(glm::length(Vector3(d.world[0])), glm::length(Vector3(d.world[1])),
                     glm::length(Vector3(d.world[2])));
  const float size = std::max({axes.x, axes.y, axes.z});
  if (d.look().unlit || d.look().scenery || size > 40.0f) return false;
  return !IsFlat(d.mesh, d.world);
}

bool ShadowPass::IsFlat(engine::PrimitiveMesh mesh, const Matrix4& world) {
  const Vector3 axes(glm::length(Vector3(world[0])), glm::length(Vector3(world[1])),
                     glm::length(Vector3(world[2])));
  const Vector3 extent = 2.0f * engine::PrimitiveHalfSize(mesh) * axes;
  const int thin = extent.x <= extent.y && extent.x <= extent.z ? 0 : extent.y <= extent.z ? 1 : 2;
  const float thickness = extent[thin];
  const float widest = std::max({extent.x, extent.y, extent.z});
  return thickness <= 0.3f && thickness * 8.0f <= widest &&
         std::abs(world[thin].y) > 0.9f * std::max(axes[thin], 1e-6f);
}

SunBox FitSunBox(const Vector3& toLight, const FrameView& frame, int mapSize, float lastHalf) {
  constexpr float kDepth = 80.0f;
  // Sizes a box takes, each about 1.4 times the last: the box keeps its size while the view
  // changes a little, so its texels stay put on the ground.
  constexpr float kHalves[] = {6.0f, 8.5f, 12.0f, 17.0f, SunBox::kWidestHalf};
  const Vector3& cameraPosition = frame.cameraPosition;
  const Vector3& cameraForward = frame.cameraForward;
  Vector3 focus = cameraPosition + cameraForward * 16.0f;
  if (cameraForward.y < -0.05f) {
    float reach = cameraPosition.y / -cameraForward.y;
    if (reach > 0.0f && reach < 120.0f) focus = cameraPosition + cameraForward * reach;
  }
  Vector3 z = -toLight;
  Vector3 up = std::abs(z.y) > 0.99f ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
  Vector3 x = glm::normalize(glm::cross(up, z));
  Vector3 y = glm::cross(z, x);
  auto across = [&](const Vector3& p) { return engine::Vector2(glm::dot(p, x), glm::dot(p, y)); };

  // What the camera sees of the ground and of what stands on it (up to kTallest): the ground
  // under the four corners of the screen, and the points kTallest above it on the same lines of
  // sight. A view that sees the horizon (or ground further than the widest box) takes the
  // widest box, centred where it looks, as it always has.
  constexpr float kTallest = 2.5f;
  float needed = SunBox::kWidestHalf;
  engine::Vector2 centre = across(focus);
  const Matrix4 unproject = glm::inverse(frame.viewProjection);
  engine::Vector2 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
  bool seesGround = cameraPosition.y > 0.0f;
  for (int k = 0; k < 4 && seesGround; ++k) {
    const engine::Vector4 far =
        unproject * engine::Vector4((k & 1) ? 1.0f : -1.0f, (k & 2) ? 1.0f : -1.0f, 1.0f, 1.0f);
    const Vector3 ray = Vector3(far) / far.w - cameraPosition;
    const float ground = cameraPosition.y / -ray.y;
    const float top = std::max(0.0f, cameraPosition.y - kTallest) / -ray.y;
    seesGround = ray.y < -1e-4f && std::isfinite(ground) &&
                 glm::length(ray * ground) <= 2.0f * SunBox::kWidestHalf;
    for (float t : {ground, top}) {
      lo = glm::min(lo, across(cameraPosition + ray * t));
      hi = glm::max(hi, across(cameraPosition + ray * t));
    }
  }
  if (seesGround) {
    // The shader fades shadows out over the outer fifth of the map on each side, so what is
    // seen must lie within the inner 60%.
    needed = std::max(hi.x - lo.x, hi.y - lo.y) * 0.5f / 0.6f;
    centre = (lo + hi) * 0.5f;
  }
  // Grown at once when the view needs it; shrunk only to a size the view fits well inside, so
  // a view at the edge between two sizes does not flip between them.
  float half = SunBox::kWidestHalf;
  for (float h : kHalves)
    if (h >= needed && (lastHalf <= 0.0f || h >= lastHalf || needed <= 0.9f * h)) {
      half = h;
      break;
    }
  if (half >= SunBox::kWidestHalf) centre = across(focus);

  // The box's corner snaps to whole texels (and its depth to whole units), so the map's texels
  // keep their places on the ground while the box moves with the camera.
  const float texel = 2.0f * half / static_cast<float>(mapSize);
  Vector3 local(centre.x, centre.y, glm::dot(focus, z));
  local.x = std::floor(local.x / texel) * texel;
  local.y = std::floor(local.y / texel) * texel;
  local.z = std::floor(local.z);
  Matrix4 view(1.0f);
  for (int c = 0; c < 3; ++c) {
    view[c][0] = x[c];
    view[c][1] = y[c];
    view[c][2] = z[c];
  }
  view[3] = engine::Vector4(-local.x, -local.y, -local.z, 1.0f);
  // Light space to 0..1 texture space: x, y over the box, depth over +-kDepth.
  Matrix4 toTexture(1.0f);
  toTexture[0][0] = 0.5f / half;
  toTexture[1][1] = 0.5f / half;
  toTexture[2][2] = 0.5f / kDepth;
  toTexture[3] = engine::Vector4(0.5f, 0.5f, 0.5f, 1.0f);
  return {toTexture * view, half};
}

bool ShadowPass::Draw(const engine::RenderList& list, const MeshBatcher& batcher,
                      const MeshGeometry& geometry, const Vector3& toLight, const FrameView& frame,
                      int& drawCalls) {
  const std::vector<MeshBatch>& batches = batcher.batches();
  const size_t opaqueBatches = batcher.opaqueBatchCount();
  // A sun below the horizon casts none.
  if (!fbo_ || !(toLight.y > 0.05f) || opaqueBatches == 0 || frame.Skips(kShadowPass)) return false;
  const SunBox box = FitSunBox(toLight, frame, mapSize_, half_);
  half_ = box.half;
  lightViewProjection_ = box.lightMatrix;
  ListCasters(list, batcher);
  const bool same =
      mapHolds_ && casters_.size() == drawnCasters_.size() &&
      std::memcmp(&drawnLight_, &lightViewProjection_, sizeof drawnLight_) == 0 &&
      std::memcmp(casters_.data(), drawnCasters_.data(), casters_.size() * sizeof(Caster)) == 0;
  if (same) {
    // The state the drawing would have left, for the passes after it.
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glUseProgram(program_);
  } else {
    DrawMap(batches, opaqueBatches, geometry, frame, drawCalls);
  }

  // The casters' footprint, widened by the filter's reach, the lookup's step off the surface
  // and a little more.
  reach_.Begin(lightViewProjection_, frame.viewProjection, frame.width, frame.height);
  for (size_t b = 0; b < opaqueBatches; ++b)
    for (uint32_t i = batches[b].first; i < batches[b].first + batches[b].count; ++i) {
      const engine::MeshDraw& d = list.meshes[batcher.order()[i]];
      if (CastsShadow(d)) reach_.AddCaster(d.mesh, d.world);
    }
  reach_.Seal(4.0f / static_cast<float>(mapSize_));
  return true;
}

void ShadowPass::ListCasters(const engine::RenderList& list, const MeshBatcher& batcher) {
  casters_.clear();
  const std::vector<MeshBatch>& batches = batcher.batches();
  for (size_t b = 0; b < batcher.opaqueBatchCount(); ++b) {
    const MeshBatch& batch = batches[b];
    const uint32_t form = static_cast<uint32_t>(batch.mesh) << 2 | (batch.coarse ? 2u : 0u);
    for (uint32_t i = batch.first; i < batch.first + batch.count; ++i) {
      const engine::MeshDraw& d = list.meshes[batcher.order()[i]];
      casters_.push_back({d.world, form | (d.look().unlit ? 1u : 0u)});
    }
  }
}

void ShadowPass::DrawMap(const std::vector<MeshBatch>& batches, size_t opaqueBatches,
                         const MeshGeometry& geometry, const FrameView& frame, int& drawCalls) {
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glViewport(0, 0, mapSize_, mapSize_);
  glClear(GL_DEPTH_BUFFER_BIT);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  // Both faces: thin boards and open sheets cast too, and no face is lost to winding.
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 2.0f);
  glUseProgram(program_);
  // Depth in the map runs 0..1 like the lookup; clip space wants -1..1.
  Matrix4 toClip(1.0f);
  toClip[0][0] = toClip[1][1] = toClip[2][2] = 2.0f;
  toClip[3] = engine::Vector4(-1, -1, -1, 1);
  Matrix4 shadowClip = toClip * lightViewProjection_;
  glUniformMatrix4fv(viewProjectionU_, 1, GL_FALSE, glm::value_ptr(shadowClip));
  for (size_t b = 0; b < opaqueBatches; ++b) {
    const Vector3 half = engine::PrimitiveHalfSize(batches[b].mesh);
    glUniform3f(halfSizeU_, half.x, half.y, half.z);
    geometry.Bind(batches[b]);
    geometry.DrawBound(batches[b], drawCalls);
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(frame.framebuffer));
  glViewport(0, 0, frame.width, frame.height);
  drawnCasters_.swap(casters_);
  drawnLight_ = lightViewProjection_;
  mapHolds_ = true;
}

}  // namespace backend
