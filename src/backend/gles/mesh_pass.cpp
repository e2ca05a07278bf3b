/*
 * Draws the batched meshes: lit opaque ones, their outlines, then the transparent ones. Begin
 * loads the frame's values into the lit programs and has to come first; DrawOpaque and
 * DrawTransparent then send their batches through DrawLit, which decides how much of the screen
 * reads the shadow map. The program in use is remembered in usedProgram_ to avoid needless
 * switches, so code here that binds a program must keep that field true.
 */
#include "backend/gles/mesh_pass.h"

#include <algorithm>
#include <glm/gtc/type_ptr.hpp>

#include "backend/gles/shaders.h"

namespace backend {

// Builds the four lit variants, textured or not and shadowed or not, plus the outline program.
// Uniform locations are looked up only once all of them exist; on failure those that were built
// stay stored until Shutdown deletes them.
bool MeshPass::BuildPrograms(int shadowTaps) {
  for (int shadowed = 0; shadowed < 2; ++shadowed)
    for (int textured = 0; textured < 2; ++textured)
      programs_[Variant(textured == 1, shadowed == 1)].program = gl::BuildProgram(
          "mesh", shaders::MeshVertexSource().c_str(),
          shaders::MeshFragmentSource(textured == 1, shadowed == 1 ? shadowTaps : 0).c_str());
  outlineProgram_ = gl::BuildProgram("outline", shaders::OutlineVertexSource().c_str(),
                                     shaders::Source(shaders::kOutlineFragment).c_str());
  const bool built = std::all_of(programs_.begin(), programs_.end(),
                                 [](const MeshProgram& m) { return m.program != 0; });
  if (!built || !outlineProgram_) return false;
  auto loc = [](GLuint p, const char* name) { return glGetUniformLocation(p, name); };
  for (MeshProgram& m : programs_) {
    const GLuint p = m.program;
    // Filled by position, so these names must stay in the order of the struct's fields. The
    // outline uniforms below follow the same rule.
    m = {p,
         loc(p, "uViewProjection"),
         loc(p, "uToLight"),
         loc(p, "uLightColor"),
         loc(p, "uAmbient"),
         loc(p, "uCameraPosition"),
         loc(p, "uFogColor"),
         loc(p, "uFog"),
         loc(p, "uTexture"),
         loc(p, "uLightMatrix"),
         loc(p, "uShadowMap"),
         loc(p, "uShadowTexel")};
  }
  const GLuint o = outlineProgram_;
  outlineU_ = {
      loc(o, "uViewProjection"), loc(o, "uCameraPosition"), loc(o, "uExtent"), loc(o, "uWidth"),
      loc(o, "uCone"),           loc(o, "uFogColor"),       loc(o, "uFog")};
  return true;
}

void MeshPass::Shutdown() {
  for (const MeshProgram& m : programs_)
    if (m.program) glDeleteProgram(m.program);
  programs_ = {};
  if (outlineProgram_) glDeleteProgram(outlineProgram_);
  outlineProgram_ = 0;
  usedProgram_ = 0;
}

// Uniform values belong to a program, so all four variants are loaded up front and Use can later
// switch between them without setting anything again.
void MeshPass::Begin(const FrameView& frame, const SceneLight& light, const ShadowPass& shadow,
                     bool shadows) {
  shadows_ = shadows;
  for (const MeshProgram& m : programs_) {
    glUseProgram(m.program);
    glUniformMatrix4fv(m.viewProjection, 1, GL_FALSE, glm::value_ptr(frame.viewProjection));
    glUniform3fv(m.toLight, 1, glm::value_ptr(light.toLight));
    glUniform3fv(m.lightColor, 1, glm::value_ptr(light.color));
    glUniform3f(m.ambient, light.ambient.x, light.ambient.y, light.ambient.z);
    glUniform3fv(m.cameraPosition, 1, glm::value_ptr(frame.cameraPosition));
    glUniform3fv(m.fogColor, 1, glm::value_ptr(light.fogColor));
    glUniform3f(m.fog, light.fogStart, light.fogDensity, 0.0f);
    glUniformMatrix4fv(m.lightMatrix, 1, GL_FALSE, glm::value_ptr(shadow.lightMatrix()));
    // Three quarters of a texel in shadow map coordinates: a map 1024 texels wide gives about
    // 0.00073.
    glUniform1f(m.shadowTexel, 0.75f / static_cast<float>(shadow.mapSize()));
    glUniform1i(m.texture, 0);
    glUniform1i(m.shadowMap, 2);
  }
  // The loop leaves its last program bound, and recording that lets Use skip a repeat.
  usedProgram_ = programs_.back().program;
  glActiveTexture(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_2D, shadows ? shadow.depthTexture() : 0);
  // DrawLit binds pictures to whichever unit is active, so unit 0 must be selected again or they
  // would replace the shadow map on unit 2.
  glActiveTexture(GL_TEXTURE0);
}

void MeshPass::Use(bool textured, bool shadowed) {
  const GLuint program = programs_[Variant(textured, shadowed)].program;
  if (program != usedProgram_) glUseProgram(usedProgram_ = program);
}

// Draws one batch whole, as scissored pieces followed by the whole, or as bands followed by the
// remaining rectangles. Blending, depth writes and the depth test are the caller's to set, and
// `opaque` must match them.
void MeshPass::DrawLit(const engine::RenderList& list, const MeshBatcher& batcher,
                       const MeshGeometry& geometry, const MeshBatch& batch,
                       const ShadowPass& shadow, const FrameView& frame, bool opaque,
                       RenderStats& stats) {
  geometry.Bind(batch);
  const GLuint texture = batch.texture;
  if (texture) glBindTexture(GL_TEXTURE_2D, texture);
  // Meshes are wound clockwise on screen; a mirroring matrix turns that around.
  glFrontFace(batch.mirrored ? GL_CCW : GL_CW);
  if (geometry.Closed(batch))
    glEnable(GL_CULL_FACE);
  else
    glDisable(GL_CULL_FACE);
  batchReach_.Clear();
  bool gathered = false;
  if (shadows_) {
    for (uint32_t i = batch.first; i < batch.first + batch.count; ++i) {
      const engine::MeshDraw& d = list.meshes[batcher.order()[i]];
      shadow.reach().Measure(d.mesh, d.world, !d.look().unlit && !d.look().scenery, batchReach_);
    }
    // Every piece runs all of the batch's vertices again: a big batch gets one band.
    const long vertices = static_cast<long>(geometry.IndexCount(batch)) * batch.count;
    // Gathering ends with a second draw of the whole batch, which relies on depth writes to reject
    // repeated pixels. Transparent batches write no depth and would blend twice, so they use
    // bands. 36 indices times 1000 instances is 36000, over the limit, and gets a single band.
    gathered = opaque && vertices <= 30000 && batchReach_.Gather(32);
    if (!gathered) batchReach_.Finish(vertices > 30000 ? 1 : BatchReach::kMaxBands, 24);
  }
  // The batch reads the shadow map only over the pixels a shadow can reach; the rest of it,
  // when that saves enough to pay for drawing it again, is drawn without.
  const long worthSplitting = static_cast<long>(frame.width) * frame.height / 50;
  const PixelRect& whole = batchReach_.whole();
  const int shaded = gathered ? batchReach_.pieceCount() : batchReach_.bandCount();
  const long shadedArea = gathered ? batchReach_.PiecesArea() : batchReach_.ShadedArea();
  // One plain draw when no shadow reaches the batch, when splitting is off, or when the pixels
  // saved are under a fiftieth of the frame, 18432 at 1280 by 720. It reads the map everywhere if
  // a shadow reaches any part.
  if (shaded == 0 || !frame.splitShadowReads || whole.Area() - shadedArea < worthSplitting) {
    Use(texture != 0, shaded > 0);
    geometry.DrawBound(batch, stats.drawCalls);
  } else if (gathered) {
    // The pieces with the lookup, then the whole batch once without it: the opaque pass's
    // strict depth test turns away every pixel the pieces drew (the same vertices give the same
    // depths), so each pixel is shaded once.
    glEnable(GL_SCISSOR_TEST);
    Use(texture != 0, true);
    for (int p = 0; p < shaded; ++p) {
      const PixelRect& r = batchReach_.piece(p);
      // glScissor wants a width and height, so x1 and y1 lie just outside the rectangle: x0 100
      // and x1 260 cover pixels 100 to 259.
      glScissor(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
      geometry.DrawBound(batch, stats.drawCalls);
    }
    glDisable(GL_SCISSOR_TEST);
    Use(texture != 0, false);
    geometry.DrawBound(batch, stats.drawCalls);
  } else {
    glEnable(GL_SCISSOR_TEST);
    Use(texture != 0, true);
    for (int b = 0; b < batchReach_.bandCount(); ++b) {
      const PixelRect& r = batchReach_.band(b);
      glScissor(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
      geometry.DrawBound(batch, stats.drawCalls);
    }
    Use(texture != 0, false);
    // The remainder is drawn as rectangles beside the bands, not as the whole batch again, because
    // a blended pixel must be drawn once.
    std::array<PixelRect, BatchReach::kMaxRest> rest;
    const int pieces = batchReach_.Rest(rest);
    for (int p = 0; p < pieces; ++p) {
      const PixelRect& r = rest[static_cast<size_t>(p)];
      glScissor(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
      geometry.DrawBound(batch, stats.drawCalls);
    }
    // Left on, the last rectangle would clip whatever is drawn next.
    glDisable(GL_SCISSOR_TEST);
  }
  ++stats.meshBatches;
}

void MeshPass::DrawOpaque(const engine::RenderList& list, const MeshBatcher& batcher,
                          const MeshGeometry& geometry, const ShadowPass& shadow,
                          const FrameView& frame, RenderStats& stats) {
  // Set before the skip test, so the passes that follow find blending off and depth writes on
  // either way.
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  if (frame.Skips(kOpaquePass)) return;
  // Strict, so a batch drawn again over the pixels it has drawn (see DrawLit) leaves them; two
  // surfaces at one depth keep the first drawn.
  glDepthFunc(GL_LESS);
  for (size_t b = 0; b < batcher.opaqueBatchCount(); ++b)
    DrawLit(list, batcher, geometry, batcher.batches()[b], shadow, frame, true, stats);
  // Later passes may again draw at exactly the stored depth, as something on the far plane over a
  // cleared buffer does.
  glDepthFunc(GL_LEQUAL);
}

void MeshPass::DrawOutlines(const MeshBatcher& batcher, const MeshGeometry& geometry,
                            const FrameView& frame, const SceneLight& light, RenderStats& stats) {
  const size_t opaqueBatches = batcher.opaqueBatchCount();
  if (opaqueBatches == 0 || frame.Skips(kOutlinePass)) return;
  glUseProgram(outlineProgram_);
  usedProgram_ = outlineProgram_;
  glUniformMatrix4fv(outlineU_.viewProjection, 1, GL_FALSE, glm::value_ptr(frame.viewProjection));
  glUniform3fv(outlineU_.cameraPosition, 1, glm::value_ptr(frame.cameraPosition));
  // Converts pixels to units at one unit of depth: 2 pixels at 1000 pixels per unit is 0.002. The
  // lower bound avoids dividing by zero.
  glUniform1f(outlineU_.width, OutlinePixels(frame.height) / std::max(frame.pixelsPerUnit, 1e-3f));
  glUniform3fv(outlineU_.fogColor, 1, glm::value_ptr(light.fogColor));
  glUniform3f(outlineU_.fog, light.fogStart, light.fogDensity, 0.0f);
  glEnable(GL_CULL_FACE);
  // Dropping front faces leaves the back ones, which show only where they stick out around the
  // mesh already drawn.
  glCullFace(GL_FRONT);
  for (size_t b = 0; b < opaqueBatches; ++b) {
    const MeshBatch& batch = batcher.batches()[b];
    // Sheets have no far side to show as a rim.
    if (!geometry.Closed(batch)) continue;
    glUniform3fv(outlineU_.extent, 1, glm::value_ptr(engine::PrimitiveHalfSize(batch.mesh)));
    glUniform1f(outlineU_.cone, batch.mesh == engine::PrimitiveMesh::Cone ? 1.0f : 0.0f);
    // A mirrored matrix reverses the winding, so without this the culling would keep the front
    // faces and cover the mesh.
    glFrontFace(batch.mirrored ? GL_CCW : GL_CW);
    geometry.Bind(batch);
    geometry.DrawBound(batch, stats.drawCalls);
  }
  // DrawLit turns culling on without choosing a side, so the transparent pass depends on this
  // being put back.
  glCullFace(GL_BACK);
}

void MeshPass::DrawTransparent(const engine::RenderList& list, const MeshBatcher& batcher,
                               const MeshGeometry& geometry, const ShadowPass& shadow,
                               const FrameView& frame, RenderStats& stats) {
  // No built program has the name 0, so the next Use is sure to bind one.
  usedProgram_ = 0;  // the sky and the outlines took over
  const std::vector<MeshBatch>& batches = batcher.batches();
  if (batches.size() > batcher.opaqueBatchCount() && !frame.Skips(kTransparentPass)) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Depth is still tested, so opaque meshes hide what lies behind them, but a transparent mesh
    // does not block those drawn after it.
    glDepthMask(GL_FALSE);
    for (size_t b = batcher.opaqueBatchCount(); b < batches.size(); ++b)
      DrawLit(list, batcher, geometry, batches[b], shadow, frame, false, stats);
  }
  // Reset outside the condition, so the state is the same after a frame with nothing transparent
  // or with the pass skipped.
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_TRUE);
}

}  // namespace backend
