// The frame's UI and text as one vertex stream, four vertices a quad: world text first, then
// the screen UI in uiOrder, split into batches where the picture changes, where a big quad
// wants a shader variant of its own kind and where blending switches. Quad kinds: 0 plain,
// 1 picture, 2 glyph, 3 rounded shape, 4 soft shadow, 5 outlined world glyph, 6 backdrop
// gradient, 7 text halo (see shaders::kUiFragment). CPU only, but for looking pictures up.
#pragma once

#include <cstdint>
#include <vector>

#include "backend/gles/font_atlas.h"
#include "backend/gles/pictures.h"
#include "engine/render_list.h"

namespace backend {

struct UiVertex {
  float position[3];
  float uv[2];
  float local[2];
  float size[2];
  float color[4];
  float params[4];
};

struct UiBatch {
  unsigned texture;  // GL name; 0 for none
  uint32_t firstQuad, quads;
  unsigned kinds = 0;    // bit k: the batch draws quads of kind k (its shader variant)
  bool large = false;    // it holds a quad big enough to want a variant of its own kind
  bool blended = false;  // anything but opaque backdrops: drawn with blending
};

class UiLayout {
 public:
  // Lays out `list` for a `width` x `height` screen; laying text out may add glyphs to `font`.
  void Build(const engine::RenderList& list, int width, int height, FontAtlas& font,
             PictureCache& pictures);
  const std::vector<UiVertex>& vertices() const { return vertices_; }
  // The screen UI's batches; the world text is the first worldTextQuads() quads.
  const std::vector<UiBatch>& batches() const { return batches_; }
  uint32_t worldTextQuads() const { return worldTextQuads_; }

 private:
  void AddQuad(const engine::UIQuad& q);
  // A quad, or the part of it between local corners `part0` and `part1` (0..1).
  void PushQuad(engine::Vector2 centre, engine::Vector2 size, float rotation,
                const engine::Color& color, float kind, float fill, float method, float radius,
                engine::Vector2 part0 = {0, 0}, engine::Vector2 part1 = {1, 1});
  // A plain, opaque quad over the whole screen: what is drawn before it is hidden.
  bool IsOpaqueBackdrop(const engine::UIQuad& q) const;
  // Notes the kind of the next quad in the batch; a large quad in a batch of other kinds (or a
  // quad of a new kind after a large one) starts a batch of its own, so big areas are shaded by
  // a variant with only their kind in it. Opaque backdrops (`blended` false) are batched apart
  // and drawn without blending.
  void MarkKind(int kind, bool large, bool blended = true);
  void AddScreenText(const engine::TextRun& t);
  void AddWorldText(const engine::TextRun& t);

  FontAtlas* font_ = nullptr;
  PictureCache* pictures_ = nullptr;
  float uiScale_ = 1.0f;  // screen pixels per pixel of a 960-pixel-tall phone screen
  engine::Vector2 screenSize_{1, 1};
  // Kept between frames so laying out does not allocate once warmed up.
  std::vector<UiVertex> vertices_;
  std::vector<UiBatch> batches_;
  std::vector<GlyphQuad> glyphs_;
  uint32_t worldTextQuads_ = 0;
  bool warnedOrder_ = false;
};

}  // namespace backend
