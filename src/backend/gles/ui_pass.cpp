/*
 * Draws the frame's text and UI from one vertex buffer and one index buffer. Prepare has the
 * layout build the quads, then uploads new glyph rows, the vertices and, if needed, more indices.
 * DrawWorldText and DrawScreen afterwards draw separate ranges of those same buffers, so Prepare
 * must come first in a frame. Shader variants are built on first use and kept in a table indexed
 * by the mask of quad kinds they handle.
 */
#include "backend/gles/ui_pass.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "backend/gles/assets.h"

namespace backend {

// The variant for every kind is built up front because Use falls back on it when a narrower one
// fails to build.
bool UiPass::BuildProgram() {
  const GLuint p = gl::BuildProgram("ui", shaders::Source(shaders::kUiVertex).c_str(),
                                    shaders::UiFragmentSource(kAllKinds).c_str());
  if (!p) return false;
  programs_[kAllKinds] = {p, glGetUniformLocation(p, "uTransform"),
                          glGetUniformLocation(p, "uPicture"), glGetUniformLocation(p, "uGlyphs")};
  return true;
}

// One dynamic vertex stream with a shared quad index pattern.
void UiPass::CreateResources(const std::string& assetsDir) {
  glGenVertexArrays(1, &vao_);
  // The vertex array records the index buffer binding and the attribute pointers below, so it has
  // to be bound before they are set.
  glBindVertexArray(vao_);
  glGenBuffers(1, &vbo_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glGenBuffers(1, &ibo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  const auto stride = static_cast<GLsizei>(sizeof(UiVertex));
  struct Attr {
    GLint size;
    size_t offset;
  };
  const Attr attrs[] = {{3, offsetof(UiVertex, position)}, {2, offsetof(UiVertex, uv)},
                        {2, offsetof(UiVertex, local)},    {2, offsetof(UiVertex, size)},
                        {4, offsetof(UiVertex, color)},    {4, offsetof(UiVertex, params)}};
  // The position in the table is the attribute location, so its order must agree with the vertex
  // shader's inputs.
  for (GLuint a = 0; a < 6; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribPointer(a, attrs[a].size, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(attrs[a].offset));
  }
  EnsureQuadIndices(256);
  glBindVertexArray(0);

  // Our shipped face (the bold cut reads better on small phone screens), else the system's.
  if (const std::string face = FindFont(assetsDir); !face.empty()) font_.Load(face);
  glyphTexture_ = MakeTexture(GL_R8, GL_RED, FontAtlas::kAtlasSize, FontAtlas::kAtlasSize,
                              font_.pixels(), false, false);
  // The whole atlas has just been uploaded, so the pending rows are taken and dropped; otherwise
  // the first Prepare would send them again.
  int first = 0, last = 0;
  font_.TakeDirtyRows(first, last);
}

void UiPass::Shutdown() {
  GLuint buffers[] = {vbo_, ibo_};
  glDeleteBuffers(2, buffers);
  glDeleteVertexArrays(1, &vao_);
  glDeleteTextures(1, &glyphTexture_);
  for (Program& ui : programs_) {
    if (ui.program) glDeleteProgram(ui.program);
    ui = Program{};
  }
  vao_ = vbo_ = ibo_ = glyphTexture_ = 0;
  // The sizes must go back to zero with the buffers: a stale indexQuads_ would make
  // EnsureQuadIndices return early and leave a new index buffer empty.
  bytes_ = 0;
  indexQuads_ = 0;
}

void UiPass::EnsureQuadIndices(uint32_t quads) {
  if (quads <= indexQuads_) return;
  // At least doubling keeps reallocations rare: with 256 held, a request for 300 gives 512 and one
  // for 600 gives 600.
  uint32_t capacity = std::max(quads, indexQuads_ * 2);
  indexScratch_.resize(static_cast<size_t>(capacity) * 6);
  for (uint32_t q = 0; q < capacity; ++q) {
    uint32_t v = q * 4;
    uint32_t* i = &indexScratch_[static_cast<size_t>(q) * 6];
    // Two triangles share the diagonal from corner 0 to corner 2; quad 1 becomes 4, 5, 6 and 4, 6,
    // 7.
    i[0] = v;
    i[1] = v + 1;
    i[2] = v + 2;
    i[3] = v;
    i[4] = v + 2;
    i[5] = v + 3;
  }
  // The index binding belongs to the bound vertex array, so ours is bound first to leave any other
  // untouched.
  glBindVertexArray(vao_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(indexScratch_.size() * sizeof(uint32_t)),
               indexScratch_.data(), GL_STATIC_DRAW);
  indexQuads_ = capacity;
}

void UiPass::Prepare(const engine::RenderList& list, int width, int height,
                     PictureCache& pictures) {
  // Text first: laying it out may add glyphs, and the atlas must be uploaded before any draw.
  layout_.Build(list, width, height, font_, pictures);
  int first = 0, last = 0;
  font_.TakeDirtyRows(first, last);
  // The range is half open: first = 10 and last = 14 send four full-width rows, starting 10 *
  // kAtlasSize bytes in.
  if (last > first) {
    glBindTexture(GL_TEXTURE_2D, glyphTexture_);
    // Rows are single bytes packed tight, while GL by default expects each to start on a multiple
    // of four.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, FontAtlas::kAtlasSize, last - first, GL_RED,
                    GL_UNSIGNED_BYTE,
                    font_.pixels() + static_cast<size_t>(first) * FontAtlas::kAtlasSize);
  }
  const std::vector<UiVertex>& vertices = layout_.vertices();
  if (!vertices.empty()) {
    Stream(vbo_, bytes_, vertices.data(), vertices.size() * sizeof(UiVertex));
    EnsureQuadIndices(static_cast<uint32_t>(vertices.size() / 4));
  }
}

const UiPass::Program& UiPass::Use(unsigned kinds, const engine::Matrix4& transform) {
  // A batch of one or two kinds (text and its halo, most often) gets its own variant; the rest
  // share the variant of every kind, so a session builds (and a software driver compiles) 37
  // programs at most, and in practice a handful.
  kinds &= kAllKinds;
  // With eight kinds this allows 8 single masks, 28 pairs and the full mask, hence the 37.
  if (kinds == 0 || std::popcount(kinds) > 2) kinds = kAllKinds;
  Program& ui = programs_[kinds];
  if (!ui.program) {
    ui.program = gl::BuildProgram("ui", shaders::Source(shaders::kUiVertex).c_str(),
                                  shaders::UiFragmentSource(kinds).c_str());
    if (ui.program) {
      ui.transform = glGetUniformLocation(ui.program, "uTransform");
      ui.picture = glGetUniformLocation(ui.program, "uPicture");
      ui.glyphs = glGetUniformLocation(ui.program, "uGlyphs");
    }
  }
  // After a failed build the entry stays 0, so this draws with the full variant and the next call
  // tries the build again.
  const Program& use = ui.program ? ui : programs_[kAllKinds];
  glUseProgram(use.program);
  glUniformMatrix4fv(use.transform, 1, GL_FALSE, glm::value_ptr(transform));
  glUniform1i(use.picture, 0);
  glUniform1i(use.glyphs, 1);
  return use;
}

// Leaves texture unit 0 active and its binding alone, so the picture DrawScreen bound there is the
// one sampled.
void UiPass::DrawRange(uint32_t firstQuad, uint32_t quads, RenderStats& stats) {
  if (quads == 0) return;
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, glyphTexture_);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(vao_);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quads * 6), GL_UNSIGNED_INT,
                 reinterpret_cast<void*>(static_cast<uintptr_t>(firstQuad) * 6 * sizeof(uint32_t)));
  ++stats.drawCalls;
}

void UiPass::DrawWorldText(const FrameView& frame, RenderStats& stats) {
  if (layout_.worldTextQuads() == 0 || frame.Skips(kWorldTextPass)) return;
  // World glyphs are all of kind 5 and come first in the stream, outside the batches, so the mask
  // is given here.
  Use(1u << 5, frame.viewProjection);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  DrawRange(0, layout_.worldTextQuads(), stats);
  glDepthMask(GL_TRUE);
}

void UiPass::DrawScreen(const FrameView& frame, GLuint blank, RenderStats& stats) {
  // These states are set before the early return, so they hold afterwards even when nothing is
  // drawn.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  if (layout_.batches().empty() || frame.Skips(kUiPass)) return;
  // One unit is one pixel with y upwards, matching the layout's coordinates.
  engine::Matrix4 ortho = glm::ortho(0.0f, static_cast<float>(frame.width), 0.0f,
                                     static_cast<float>(frame.height), -1.0f, 1.0f);
  // With the depth test off, later batches cover earlier ones, so their order must be kept.
  for (const UiBatch& b : layout_.batches()) {
    if (b.blended)
      glEnable(GL_BLEND);
    else
      glDisable(GL_BLEND);
    Use(b.kinds, ortho);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, b.texture ? b.texture : blank);
    DrawRange(b.firstQuad, b.quads, stats);
    ++stats.uiBatches;
  }
}

}  // namespace backend
