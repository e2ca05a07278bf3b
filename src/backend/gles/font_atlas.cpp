#include "backend/gles/font_atlas.h"

#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>

#include "engine/log.h"

namespace backend {

struct FontAtlas::FontInfo {
  stbtt_fontinfo info;
};

void DecodeUtf8(std::string_view text, std::vector<uint32_t>& out) {
  out.clear();
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  size_t n = text.size();
  for (size_t i = 0; i < n;) {
    unsigned char c = s[i];
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    }
    int extra = (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) >= n) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    uint32_t cp = c & (0x3F >> extra);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      unsigned char cc = s[i + static_cast<size_t>(k)];
      if ((cc & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (cc & 0x3F);
    }
    static constexpr uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    if (!ok || cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<size_t>(extra) + 1;
  }
}

FontAtlas::FontAtlas() : pixels_(static_cast<size_t>(kAtlasSize) * kAtlasSize, 0) {}

FontAtlas::~FontAtlas() {
  delete info_;
}

bool FontAtlas::Load(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    engine::Debug::LogError("Could not open the font '" + path + "'; text will not be drawn.");
    return false;
  }
  std::vector<unsigned char> data((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
  auto info = std::make_unique<FontInfo>();
  int offset = data.size() >= 12 ? stbtt_GetFontOffsetForIndex(data.data(), 0) : -1;
  if (offset < 0 || !stbtt_InitFont(&info->info, data.data(), offset)) {
    engine::Debug::LogError("The font '" + path +
                            "' is not a usable TrueType file; text will not be drawn.");
    return false;
  }
  fontData_ = std::move(data);
  // stbtt keeps a pointer to the data; it moved with the vector's buffer, so point it again.
  stbtt_InitFont(&info->info, fontData_.data(), offset);
  delete info_;
  info_ = info.release();

  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info_->info, &ascent, &descent, &gap);
  scale_ = stbtt_ScaleForPixelHeight(&info_->info, kBasePixels);
  ascent_ = static_cast<float>(ascent) * scale_;
  fontHeight_ = static_cast<float>(ascent - descent) * scale_;
  lineAdvance_ = static_cast<float>(ascent - descent + gap) * scale_;

  glyphs_.clear();
  std::fill(pixels_.begin(), pixels_.end(), 0);
  penX_ = penY_ = 1;
  rowHeight_ = 0;
  for (uint32_t cp = 32; cp < 127; ++cp) GetGlyph(cp);
  return true;
}

bool FontAtlas::Place(int w, int h, int& x, int& y) {
  if (penX_ + w + 1 > kAtlasSize) {
    penX_ = 1;
    penY_ += rowHeight_ + 1;
    rowHeight_ = 0;
  }
  if (penY_ + h + 1 > kAtlasSize || w + 2 > kAtlasSize) return false;
  x = penX_;
  y = penY_;
  penX_ += w + 1;
  rowHeight_ = std::max(rowHeight_, h);
  return true;
}

const FontAtlas::Glyph& FontAtlas::GetGlyph(uint32_t codepoint) {
  auto found = glyphs_.find(codepoint);
  if (found != glyphs_.end()) return found->second;
  Glyph g;
  g.index = stbtt_FindGlyphIndex(&info_->info, static_cast<int>(codepoint));
  int advance = 0, bearing = 0;
  stbtt_GetGlyphHMetrics(&info_->info, g.index, &advance, &bearing);
  g.advance = static_cast<float>(advance) * scale_;
  int w = 0, h = 0, xoff = 0, yoff = 0;
  const float slope = 255.0f * kEdge / kPadding;
  unsigned char* sdf =
      stbtt_GetGlyphSDF(&info_->info, scale_, g.index, kPadding,
                        static_cast<unsigned char>(255.0f * kEdge), slope, &w, &h, &xoff, &yoff);
  int x = 0, y = 0;
  if (sdf && w > 0 && h > 0) {
    if (Place(w, h, x, y)) {
      for (int row = 0; row < h; ++row)
        std::copy_n(sdf + static_cast<size_t>(row) * w, w,
                    pixels_.begin() + static_cast<ptrdiff_t>((y + row) * kAtlasSize + x));
      if (dirtyFirst_ == dirtyLast_) {
        dirtyFirst_ = y;
        dirtyLast_ = y + h;
      } else {
        dirtyFirst_ = std::min(dirtyFirst_, y);
        dirtyLast_ = std::max(dirtyLast_, y + h);
      }
      const float inv = 1.0f / kAtlasSize;
      g.x0 = static_cast<float>(xoff);
      g.x1 = static_cast<float>(xoff + w);
      g.y0 = static_cast<float>(-(yoff + h));
      g.y1 = static_cast<float>(-yoff);
      // Texture rows run from the top of the glyph down, and the texture's v from row 0.
      g.u0 = static_cast<float>(x) * inv;
      g.u1 = static_cast<float>(x + w) * inv;
      g.v0 = static_cast<float>(y + h) * inv;
      g.v1 = static_cast<float>(y) * inv;
      g.visible = true;
    } else if (!warnedFull_) {
      warnedFull_ = true;
      engine::Debug::LogWarning("The glyph atlas is full; some characters will not be drawn.");
    }
  }
  if (sdf) stbtt_FreeSDF(sdf, nullptr);
  return glyphs_.emplace(codepoint, g).first->second;
}

void FontAtlas::TakeDirtyRows(int& first, int& last) {
  first = dirtyFirst_;
  last = dirtyLast_;
  dirtyFirst_ = dirtyLast_ = 0;
}

float FontAtlas::LineWidth(size_t begin, size_t end) const {
  while (end > begin && codepoints_[end - 1] == ' ') --end;
  float w = 0;
  for (size_t i = begin; i < end; ++i)
    w += (i > begin ? kerning_[i] : 0.0f) + line_glyphs_[i]->advance;
  return w;
}

TextBlock FontAtlas::Layout(std::string_view text, float size, float wrapWidth, float alignWidth,
                            engine::TextAlign align, std::vector<GlyphQuad>& out) {
  TextBlock block;
  if (!info_ || text.empty() || !(size > 0)) return block;
  DecodeUtf8(text, codepoints_);
  const size_t n = codepoints_.size();
  line_glyphs_.resize(n);
  kerning_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    uint32_t& cp = codepoints_[i];
    if (cp == '\t') cp = ' ';
    line_glyphs_[i] = &GetGlyph(cp == '\n' || cp == '\r' ? ' ' : cp);
    kerning_[i] = i > 0 ? static_cast<float>(stbtt_GetGlyphKernAdvance(
                              &info_->info, line_glyphs_[i - 1]->index, line_glyphs_[i]->index)) *
                              scale_
                        : 0.0f;
  }
  const float s = size / fontHeight_;
  const float wrap = wrapWidth > 0 ? wrapWidth / s : 0.0f;  // in base pixels

  lines_.clear();
  size_t start = 0, lastSpace = SIZE_MAX;
  float width = 0;
  for (size_t i = 0; i < n; ++i) {
    uint32_t cp = codepoints_[i];
    if (cp == '\r') continue;
    if (cp == '\n') {
      lines_.push_back({start, i, 0});
      start = i + 1;
      lastSpace = SIZE_MAX;
      width = 0;
      continue;
    }
    width += (i > start ? kerning_[i] : 0.0f) + line_glyphs_[i]->advance;
    if (cp == ' ') lastSpace = i;
    if (wrap > 0 && width > wrap && cp != ' ' && lastSpace != SIZE_MAX && lastSpace > start) {
      lines_.push_back({start, lastSpace, 0});
      start = lastSpace + 1;
      lastSpace = SIZE_MAX;
      width = 0;
      for (size_t k = start; k <= i; ++k)
        width += (k > start ? kerning_[k] : 0.0f) + line_glyphs_[k]->advance;
    }
  }
  lines_.push_back({start, n, 0});

  for (Line& line : lines_) {
    line.width = LineWidth(line.begin, line.end) * s;
    block.width = std::max(block.width, line.width);
  }
  block.height = (static_cast<float>(lines_.size() - 1) * lineAdvance_ + fontHeight_) * s;
  const float frame = alignWidth > 0 ? alignWidth : block.width;

  for (size_t li = 0; li < lines_.size(); ++li) {
    const Line& line = lines_[li];
    float pen = align == engine::TextAlign::Left    ? 0.0f
                : align == engine::TextAlign::Right ? frame - line.width
                                                    : (frame - line.width) * 0.5f;
    float baseline = -(ascent_ + static_cast<float>(li) * lineAdvance_) * s;
    for (size_t i = line.begin; i < line.end; ++i) {
      if (codepoints_[i] == '\r') continue;
      const Glyph& g = *line_glyphs_[i];
      if (i > line.begin) pen += kerning_[i] * s;
      if (g.visible && codepoints_[i] != ' ')
        out.push_back({pen + g.x0 * s, baseline + g.y0 * s, pen + g.x1 * s, baseline + g.y1 * s,
                       g.u0, g.v0, g.u1, g.v1});
      pen += g.advance * s;
    }
  }
  return block;
}

}  // namespace backend
