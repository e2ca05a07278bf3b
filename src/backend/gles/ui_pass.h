// World text (outlined glyphs in the 3D scene, blended over it without depth writes) and the
// screen UI (pixels, origin bottom-left), both from the frame's UiLayout. The UI fragment shader
// comes in variants by the quad kinds a batch draws, built on first use; the variant of every
// kind stands in for any that fails to build.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "backend/gles/font_atlas.h"
#include "backend/gles/gl.h"
#include "backend/gles/gl_renderer.h"
#include "backend/gles/pictures.h"
#include "backend/gles/render_frame.h"
#include "backend/gles/shaders.h"
#include "backend/gles/ui_layout.h"

namespace backend {

class UiPass {
 public:
  // The variant of every kind; false when it does not build.
  bool BuildProgram();
  // The vertex stream, the quad indices and the font (from `assetsDir`/fonts) with its atlas.
  void CreateResources(const std::string& assetsDir);
  void Shutdown();

  // Lays the frame's text and quads out and uploads them, and any new glyphs, before any draw.
  void Prepare(const engine::RenderList& list, int width, int height, PictureCache& pictures);
  void DrawWorldText(const FrameView& frame, RenderStats& stats);
  // `blank`: a white texture for batches without a picture.
  void DrawScreen(const FrameView& frame, GLuint blank, RenderStats& stats);

 private:
  struct Program {
    GLuint program = 0;
    GLint transform = -1, picture = -1, glyphs = -1;
  };
  static constexpr unsigned kAllKinds = (1u << shaders::kUiKinds) - 1;
  const Program& Use(unsigned kinds, const engine::Matrix4& transform);
  void EnsureQuadIndices(uint32_t quads);
  void DrawRange(uint32_t firstQuad, uint32_t quads, RenderStats& stats);

  std::array<Program, 1u << shaders::kUiKinds> programs_{};
  GLuint vao_ = 0, vbo_ = 0, ibo_ = 0;
  size_t bytes_ = 0;
  uint32_t indexQuads_ = 0;
  std::vector<uint32_t> indexScratch_;
  FontAtlas font_;
  GLuint glyphTexture_ = 0;
  UiLayout layout_;
};

}  // namespace backend
