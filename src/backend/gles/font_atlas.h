// Text for the screen and the world: glyphs of our shipped font rasterised as signed distance
// fields into one atlas, so one texture stays sharp from small labels to big headlines, and
// line layout (UTF-8, line breaks, word wrap, alignment).
//
// Glyphs are added on first use; the atlas reports which rows changed so the renderer uploads
// only those. The build rasterises the glyphs the game draws ahead of time (tools/atlas) into a
// file beside the font (AtlasPathFor), which Load takes in place of rasterising them at start-up
// when it was made from the same font bytes with the same settings. Layout writes into caller-owned
// vectors and keeps its scratch space, so laying out the same texts every frame does not allocate.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/render_list.h"

namespace backend {

struct GlyphQuad {
  float x0, y0, x1, y1;  // y up
  float u0, v0, u1, v1;
};

struct TextBlock {
  float width = 0;   // widest line
  float height = 0;  // all lines
};

class FontAtlas {
 public:
  static constexpr int kAtlasSize = 1024;
  static constexpr float kBasePixels = 44.0f;  // glyph size in the atlas
  static constexpr int kPadding = 6;           // distance field reach, atlas pixels
  // The distance field's edge value and its slope per atlas pixel, on the 0..1 scale of the
  // texture; shaders threshold at kEdge.
  static constexpr float kEdge = 0.5f;

  FontAtlas();
  ~FontAtlas();
  FontAtlas(const FontAtlas&) = delete;
  FontAtlas& operator=(const FontAtlas&) = delete;

  // Reads a TrueType file. On failure logs why and leaves the atlas empty: text then draws
  // nothing. With `prebuilt`, the file's pre-made atlas is used when it fits the font (a bad
  // one is logged and left); otherwise printable ASCII is rasterised now.
  bool Load(const std::string& path, bool prebuilt = true);
  bool loaded() const { return !fontData_.empty(); }
  // Whether the glyphs came from the pre-made atlas.
  bool fromPrebuilt() const { return fromPrebuilt_; }
  size_t glyphCount() const { return glyphs_.size(); }

  // Rasterises `codepoint` now, as its first use would.
  void Prepare(uint32_t codepoint) { GetGlyph(codepoint); }
  // Writes the glyphs made so far and the atlas rows they fill, for Load to take; false, with a
  // log line, when the file cannot be written.
  bool Save(const std::string& path) const;
  // "fonts/Face.ttf" -> "fonts/Face.atlas".
  static std::string AtlasPathFor(const std::string& fontPath);

  // Lays out `text` with lines `size` units tall. Lines break at '\n' and, when wrapWidth > 0,
  // between words that would pass it. Each line is aligned within `alignWidth` (0: the widest
  // line). The block's top-left corner is at (0, 0) and lines run downwards (negative y).
  TextBlock Layout(std::string_view text, float size, float wrapWidth, float alignWidth,
                   engine::TextAlign align, std::vector<GlyphQuad>& out);

  const uint8_t* pixels() const { return pixels_.data(); }
  // Rows [first, last) changed since the last call; empty when first == last.
  void TakeDirtyRows(int& first, int& last);

 private:
  struct Glyph {
    int index = 0;
    float advance = 0;                     // base pixels
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // bitmap box around the pen, base pixels, y up
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    bool visible = false;
  };
  struct Line {
    size_t begin, end;  // into codepoints_
    float width;
  };

  const Glyph& GetGlyph(uint32_t codepoint);
  // The pre-made atlas at `path`, if it is there and fits; false leaves the atlas empty (and
  // says why when the file is there).
  bool LoadPrebuilt(const std::string& path);
  bool Place(int w, int h, int& x, int& y);
  float LineWidth(size_t begin, size_t end) const;

  std::vector<unsigned char> fontData_;
  struct FontInfo;
  FontInfo* info_ = nullptr;
  float scale_ = 1;  // font units to base pixels
  float ascent_ = 0, lineAdvance_ = 0, fontHeight_ = 1;
  std::unordered_map<uint32_t, Glyph> glyphs_;
  std::vector<uint8_t> pixels_;
  int penX_ = 1, penY_ = 1, rowHeight_ = 0;
  int dirtyFirst_ = 0, dirtyLast_ = 0;
  bool warnedFull_ = false;
  bool fromPrebuilt_ = false;
  uint64_t fontHash_ = 0;

  // Layout scratch.
  std::vector<uint32_t> codepoints_;
  std::vector<const Glyph*> line_glyphs_;
  std::vector<float> kerning_;
  std::vector<Line> lines_;
};

// Decodes UTF-8; malformed sequences become U+FFFD, one per bad byte.
void DecodeUtf8(std::string_view text, std::vector<uint32_t>& out);

}  // namespace backend
