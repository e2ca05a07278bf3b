/*
 * Turns characters into signed distance field glyphs packed in one atlas, and turns text into
 * quads that sample it. Load has to succeed first: it sets the font and its metrics, then either
 * restores a saved atlas or rasterises printable ASCII. After that GetGlyph is the single way in
 * for new glyphs: it caches each result, takes space from Place and widens the dirty row range
 * that TakeDirtyRows hands over. Layout fetches glyphs through it, breaks lines in base pixels and
 * scales the result to the requested size. Save and LoadPrebuilt mirror each other field by field,
 * so a change to one needs the same change in the other.
 */
#include "backend/gles/font_atlas.h"

#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/log.h"

namespace backend {

namespace {

// The pre-made atlas file: a header that names the settings and the font it was made from,
// the glyph records, then the atlas rows the glyphs fill, each row stored as differences from
// the pixel to its left (the distance field's slopes become runs that the page's gzip packs
// into a fraction of the raw bytes). Numbers are little-endian.
constexpr char kAtlasMagic[8] = {'V', 'L', 'G', 'L', 'Y', 'P', 'H', 'S'};
// LoadPrebuilt refuses any other number, so a change to the file's layout needs a new value here.
constexpr uint32_t kAtlasVersion = 1;
constexpr uint32_t kMaxAtlasGlyphs = 4096;
// Code point, glyph index, nine floats and the visible byte, packed without gaps: 45 bytes.
// LoadPrebuilt's exact length check relies on this matching what Save writes.
constexpr size_t kGlyphRecordBytes = 4 + 4 + 9 * 4 + 1;

// FNV-1a over the font's bytes: an atlas made from another font (or another cut of it) is
// not taken.
uint64_t HashOf(const std::vector<unsigned char>& data) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : data) h = (h ^ c) * 1099511628211ull;
  return h;
}

// Builds the file in memory byte by byte, using shifts, so the output does not depend on the
// host's byte order: 0x01020304 is stored as 04 03 02 01.
class Writer {
 public:
  void U8(uint8_t v) { bytes.push_back(v); }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void U64(uint64_t v) {
    U32(static_cast<uint32_t>(v));
    U32(static_cast<uint32_t>(v >> 32));
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void F32(float v) {
    uint32_t bits = 0;
    // Copying the bits keeps the float exact, which lets LoadPrebuilt compare the stored settings
    // with plain equality.
    std::memcpy(&bits, &v, sizeof bits);
    U32(bits);
  }
  std::vector<uint8_t> bytes;
};

// Failure is sticky: a short read clears ok_ and jumps to the end, so later reads yield zeros and
// the caller can read a whole header before checking ok() once. It holds a reference, so the data
// must outlive the reader.
class Reader {
 public:
  explicit Reader(const std::vector<uint8_t>& data) : data_(data) {}
  // at_ never passes the size, so the subtraction cannot wrap, whereas at_ + n could for a huge n.
  bool Has(size_t n) const { return data_.size() - at_ >= n; }
  uint8_t U8() { return Has(1) ? data_[at_++] : Fail(); }
  uint32_t U32() {
    if (!Has(4)) return Fail();
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(data_[at_++]) << (8 * i);
    return v;
  }
  uint64_t U64() {
    // Read in its own statement because C++ does not fix the order in which the operands of | are
    // evaluated.
    const uint64_t low = U32();
    return low | (static_cast<uint64_t>(U32()) << 32);
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  float F32() {
    const uint32_t bits = U32();
    float v = 0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  const uint8_t* Take(size_t n) {
    if (!Has(n)) {
      Fail();
      return nullptr;
    }
    const uint8_t* p = data_.data() + at_;
    at_ += n;
    return p;
  }
  bool ok() const { return ok_; }
  size_t left() const { return data_.size() - at_; }

 private:
  uint8_t Fail() {
    ok_ = false;
    at_ = data_.size();
    return 0;
  }
  const std::vector<uint8_t>& data_;
  size_t at_ = 0;
  bool ok_ = true;
};

}  // namespace

struct FontAtlas::FontInfo {
  stbtt_fontinfo info;
};

// Each rejected sequence consumes just its first byte, so decoding resumes at the very next one
// and a valid character there is kept. C0 80, for example, gives two U+FFFD.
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
    // The lead byte's high bits tell how many continuation bytes follow. A stray continuation
    // byte, or a lead of F8 and above, gives -1.
    int extra = (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) >= n) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // Keeps the lead byte's payload: five, four or three bits for one, two or three extra bytes.
    // E2 82 AC starts as 2, becomes 0x82, then 0x20AC.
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
    // The smallest code point each length may carry, indexed by the number of extra bytes.
    // Anything lower is an overlong form, such as C0 80 for zero.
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

// The buffer keeps this size for the object's life. Zero lies below kEdge, so unfilled pixels
// count as outside every glyph.
FontAtlas::FontAtlas() : pixels_(static_cast<size_t>(kAtlasSize) * kAtlasSize, 0) {}

FontAtlas::~FontAtlas() {
  delete info_;
}

// A dot counts as an extension only after the last slash, so "fonts.v2/Face" becomes
// "fonts.v2/Face.atlas".
std::string FontAtlas::AtlasPathFor(const std::string& fontPath) {
  const size_t slash = fontPath.find_last_of('/');
  const size_t dot = fontPath.find_last_of('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExtension ? fontPath.substr(0, dot) : fontPath) + ".atlas";
}

// Both failures return before any member changes. The order after that matters: the metrics, the
// hash and the cleared atlas must be in place before LoadPrebuilt or GetGlyph runs.
bool FontAtlas::Load(const std::string& path, bool prebuilt) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    engine::Debug::LogError("Could not open the font '" + path + "'; text will not be drawn.");
    return false;
  }
  std::vector<unsigned char> data((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
  auto info = std::make_unique<FontInfo>();
  // Data shorter than the 12-byte header of a TrueType file is turned down before stb_truetype,
  // which is not told the length, reads from it.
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
  // The descent is negative below the baseline, so subtracting it adds. With an ascent of 1900 and
  // a descent of -500, scale_ is 44 / 2400 and this comes to 44.
  fontHeight_ = static_cast<float>(ascent - descent) * scale_;
  lineAdvance_ = static_cast<float>(ascent - descent + gap) * scale_;

  fontHash_ = HashOf(fontData_);
  glyphs_.clear();
  std::fill(pixels_.begin(), pixels_.end(), 0);
  // The pen starts one pixel in, which leaves an empty border along the atlas's top and left
  // edges.
  penX_ = penY_ = 1;
  rowHeight_ = 0;
  dirtyFirst_ = dirtyLast_ = 0;
  warnedFull_ = false;
  fromPrebuilt_ = false;
  if (prebuilt) {
    const std::string atlas = AtlasPathFor(path);
    if (LoadPrebuilt(atlas)) {
      fromPrebuilt_ = true;
      return true;
    }
  }
  for (uint32_t cp = 32; cp < 127; ++cp) GetGlyph(cp);
  return true;
}

bool FontAtlas::Save(const std::string& path) const {
  Writer w;
  for (char c : kAtlasMagic) w.U8(static_cast<uint8_t>(c));
  w.U32(kAtlasVersion);
  w.U32(kAtlasSize);
  w.F32(kBasePixels);
  w.U32(kPadding);
  w.F32(kEdge);
  w.U64(fontHash_);
  w.U32(static_cast<uint32_t>(fontData_.size()));
  w.I32(penX_);
  w.I32(penY_);
  w.I32(rowHeight_);
  // Rows below the current shelf are still zero and are left out: a shelf at 101 that is 40 tall
  // gives 141 rows.
  const int rows = std::min(kAtlasSize, penY_ + rowHeight_);
  w.U32(static_cast<uint32_t>(rows));
  // By code point, so the same glyphs always make the same file.
  std::vector<uint32_t> order;
  for (const auto& [cp, g] : glyphs_) order.push_back(cp);
  std::sort(order.begin(), order.end());
  w.U32(static_cast<uint32_t>(order.size()));
  for (uint32_t cp : order) {
    const Glyph& g = glyphs_.at(cp);
    w.U32(cp);
    w.I32(g.index);
    for (float f : {g.advance, g.x0, g.y0, g.x1, g.y1, g.u0, g.v0, g.u1, g.v1}) w.F32(f);
    w.U8(g.visible ? 1 : 0);
  }
  for (int y = 0; y < rows; ++y) {
    const uint8_t* row = pixels_.data() + static_cast<size_t>(y) * kAtlasSize;
    uint8_t left = 0;
    for (int x = 0; x < kAtlasSize; ++x) {
      // The difference wraps modulo 256 and the loader's addition wraps back: 3 after 250 is
      // stored as 9, and 250 + 9 gives 3 again.
      w.U8(static_cast<uint8_t>(row[x] - left));
      left = row[x];
    }
  }
  // Written under a temporary name and then renamed, so an interrupted write does not leave half a
  // file at the final path.
  const std::string part = path + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(w.bytes.data()),
              static_cast<std::streamsize>(w.bytes.size()));
    // The stream's error state persists, so this one test also catches a failed open or write. The
    // enclosing block then closes the file before the rename.
    if (!out.flush()) {
      engine::Debug::LogError("Could not write the glyph atlas '" + part + "'.");
      return false;
    }
  }
  if (std::rename(part.c_str(), path.c_str()) != 0) {
    engine::Debug::LogError("Could not put the glyph atlas in place at '" + path + "'.");
    std::remove(part.c_str());
    return false;
  }
  return true;
}

// Relies on Load having set info_, fontData_ and fontHash_ and emptied the atlas. The header is
// checked before the records, and the pen moves only once everything has passed.
bool FontAtlas::LoadPrebuilt(const std::string& path) {
  // Undoes a partial load, since records before the bad one are already in glyphs_. It returns
  // false so that each check can return its result directly.
  auto refuse = [&](const std::string& why) {
    engine::Debug::LogWarning("The glyph atlas '" + path + "' " + why +
                              "; the glyphs are made from the font instead.");
    glyphs_.clear();
    std::fill(pixels_.begin(), pixels_.end(), 0);
    penX_ = penY_ = 1;
    rowHeight_ = 0;
    dirtyFirst_ = dirtyLast_ = 0;
    return false;
  };
  // The largest file that can fit: every glyph record and every row.
  constexpr size_t kMaxBytes =
      96 + kMaxAtlasGlyphs * kGlyphRecordBytes + static_cast<size_t>(kAtlasSize) * kAtlasSize;
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;  // none made for this font: the glyphs are made here
  std::vector<uint8_t> data;
  char chunk[65536];
  // Stops at the end of the file or once past the limit of 1232992 bytes, so an oversized file
  // costs at most one extra chunk.
  while (file && data.size() <= kMaxBytes) {
    file.read(chunk, sizeof chunk);
    data.insert(data.end(), chunk, chunk + file.gcount());
  }
  if (data.size() > kMaxBytes) return refuse("is larger than any atlas can be");
  Reader r(data);
  char magic[sizeof kAtlasMagic];
  for (char& c : magic) c = static_cast<char>(r.U8());
  if (!r.ok() || std::memcmp(magic, kAtlasMagic, sizeof magic) != 0)
    return refuse("is not a glyph atlas");
  const uint32_t version = r.U32();
  const uint32_t size = r.U32();
  const float base = r.F32();
  const uint32_t padding = r.U32();
  const float edge = r.F32();
  const uint64_t hash = r.U64();
  const uint32_t fontBytes = r.U32();
  const int32_t penX = r.I32(), penY = r.I32(), rowHeight = r.I32();
  const uint32_t rows = r.U32();
  const uint32_t count = r.U32();
  if (!r.ok()) return refuse("is cut short");
  if (version != kAtlasVersion) return refuse("is of another version");
  if (size != kAtlasSize || base != kBasePixels || padding != kPadding || edge != kEdge)
    return refuse("was made with other settings");
  if (hash != fontHash_ || fontBytes != fontData_.size())
    return refuse("was made from another font");
  // penY is bounded before kAtlasSize - penY is used, so that subtraction cannot overflow whatever
  // the file holds.
  if (penX < 1 || penX > kAtlasSize || penY < 1 || penY > kAtlasSize || rowHeight < 0 ||
      rowHeight > kAtlasSize - penY ||
      rows != static_cast<uint32_t>(std::min(kAtlasSize, penY + rowHeight)) ||
      count > kMaxAtlasGlyphs)
    return refuse("is damaged (its layout is out of bounds)");
  // Needs the exact length, so the loops below cannot run short and Take cannot return null. For
  // 95 glyphs and 300 rows that is 4275 + 307200 = 311475 bytes.
  if (r.left() != count * kGlyphRecordBytes + static_cast<size_t>(rows) * kAtlasSize)
    return refuse("is damaged (it is cut short or too long)");
  const int fontGlyphs = info_->info.numGlyphs;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t cp = r.U32();
    Glyph g;
    g.index = r.I32();
    float* fields[] = {&g.advance, &g.x0, &g.y0, &g.x1, &g.y1, &g.u0, &g.v0, &g.u1, &g.v1};
    bool finite = true;
    for (float* f : fields) {
      *f = r.F32();
      finite = finite && std::isfinite(*f);
    }
    const uint8_t visible = r.U8();
    g.visible = visible == 1;
    // v runs down the atlas while y runs up, so v0, the glyph's bottom edge, is the larger one.
    // Invisible glyphs are never drawn, so their coordinates are not checked.
    const bool inAtlas = !g.visible || (g.u0 >= 0 && g.u1 <= 1 && g.u0 <= g.u1 && g.v1 >= 0 &&
                                        g.v0 <= 1 && g.v1 <= g.v0);
    if (!r.ok() || cp > 0x10FFFF || g.index < 0 || g.index >= fontGlyphs || !finite ||
        visible > 1 || !inAtlas)
      return refuse("is damaged (glyph record " + std::to_string(i) + ")");
    if (!glyphs_.emplace(cp, g).second) return refuse("holds a character twice");
  }
  for (uint32_t y = 0; y < rows; ++y) {
    const uint8_t* delta = r.Take(kAtlasSize);
    uint8_t* row = pixels_.data() + static_cast<size_t>(y) * kAtlasSize;
    uint8_t left = 0;
    for (int x = 0; x < kAtlasSize; ++x) left = row[x] = static_cast<uint8_t>(left + delta[x]);
  }
  // With the pen restored, Place continues after the loaded glyphs, and characters the file lacks
  // can still be added.
  penX_ = penX;
  penY_ = penY;
  rowHeight_ = rowHeight;
  dirtyFirst_ = 0;
  dirtyLast_ = static_cast<int>(rows);
  return true;
}

// Packs glyphs left to right in shelves, one free pixel apart. With the pen at (1000, 1) and a
// shelf 50 tall, a glyph 30 wide moves to (1, 52). A failed call may already have started a new
// shelf, and a shorter glyph can still fit later.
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

// The returned reference stays valid as the map grows, because unordered_map does not move its
// elements when rehashing. Layout depends on this when it stores pointers; clearing the map in
// Load ends their life.
const FontAtlas::Glyph& FontAtlas::GetGlyph(uint32_t codepoint) {
  auto found = glyphs_.find(codepoint);
  if (found != glyphs_.end()) return found->second;
  Glyph g;
  // A character the font lacks gets index 0, the font's missing-glyph shape, and is cached under
  // its own code point.
  g.index = stbtt_FindGlyphIndex(&info_->info, static_cast<int>(codepoint));
  int advance = 0, bearing = 0;
  stbtt_GetGlyphHMetrics(&info_->info, g.index, &advance, &bearing);
  g.advance = static_cast<float>(advance) * scale_;
  int w = 0, h = 0, xoff = 0, yoff = 0;
  // The field falls by 255 * 0.5 / 6 = 21.25 per pixel, so it drops from the edge value to about
  // zero just where the padding ends.
  const float slope = 255.0f * kEdge / kPadding;
  unsigned char* sdf =
      stbtt_GetGlyphSDF(&info_->info, scale_, g.index, kPadding,
                        static_cast<unsigned char>(255.0f * kEdge), slope, &w, &h, &xoff, &yoff);
  int x = 0, y = 0;
  // A glyph without an outline, such as a space, has no bitmap. It stays invisible but keeps its
  // advance.
  if (sdf && w > 0 && h > 0) {
    if (Place(w, h, x, y)) {
      for (int row = 0; row < h; ++row)
        std::copy_n(sdf + static_cast<size_t>(row) * w, w,
                    pixels_.begin() + static_cast<ptrdiff_t>((y + row) * kAtlasSize + x));
      // Equal ends mean an empty range. Merging with it would pull row 0 into every upload.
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
      // stb_truetype measures yoff downwards from the baseline, so the sign flips: yoff -30 with h
      // 40 gives y0 = -10 and y1 = 30.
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
  // Cached even when the atlas had no room, so the same character is not rasterised again on every
  // use.
  return glyphs_.emplace(codepoint, g).first->second;
}

// Reading the range also clears it, so the caller must upload these rows now; they are not
// reported again.
void FontAtlas::TakeDirtyRows(int& first, int& last) {
  first = dirtyFirst_;
  last = dirtyLast_;
  dirtyFirst_ = dirtyLast_ = 0;
}

// In base pixels. Trailing spaces are dropped so they do not shift aligned text, and the first
// glyph's kerning is skipped because its partner is not on this line.
float FontAtlas::LineWidth(size_t begin, size_t end) const {
  while (end > begin && codepoints_[end - 1] == ' ') --end;
  float w = 0;
  for (size_t i = begin; i < end; ++i)
    w += (i > begin ? kerning_[i] : 0.0f) + line_glyphs_[i]->advance;
  return w;
}

// Quads are appended to `out`, which is not cleared here. The scratch arrays run parallel to
// codepoints_, so one index serves all of them.
TextBlock FontAtlas::Layout(std::string_view text, float size, float wrapWidth, float alignWidth,
                            engine::TextAlign align, std::vector<GlyphQuad>& out) {
  TextBlock block;
  // Written as a negation so that a NaN size is turned away too.
  if (!info_ || text.empty() || !(size > 0)) return block;
  DecodeUtf8(text, codepoints_);
  const size_t n = codepoints_.size();
  line_glyphs_.resize(n);
  kerning_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    uint32_t& cp = codepoints_[i];
    if (cp == '\t') cp = ' ';
    // Line breaks borrow the space glyph, which keeps the arrays parallel without rasterising a
    // shape for control characters.
    line_glyphs_[i] = &GetGlyph(cp == '\n' || cp == '\r' ? ' ' : cp);
    kerning_[i] = i > 0 ? static_cast<float>(stbtt_GetGlyphKernAdvance(
                              &info_->info, line_glyphs_[i - 1]->index, line_glyphs_[i]->index)) *
                              scale_
                        : 0.0f;
  }
  // Measuring happens in base pixels: for size 22 and a font height of 44, s is 0.5 and a wrap
  // width of 100 becomes 200.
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
    // Breaks at the last space, so a word wider than the limit stays whole. With advances of 10
    // and a limit of 50, "aa bb cc" reaches 70 at the first c: the line ends before the second
    // space and the width restarts at 10.
    if (wrap > 0 && width > wrap && cp != ' ' && lastSpace != SIZE_MAX && lastSpace > start) {
      lines_.push_back({start, lastSpace, 0});
      start = lastSpace + 1;
      lastSpace = SIZE_MAX;
      width = 0;
      for (size_t k = start; k <= i; ++k)
        width += (k > start ? kerning_[k] : 0.0f) + line_glyphs_[k]->advance;
    }
  }
  // Always adds a line, so a trailing '\n' gives an empty last one and lines_.size() - 1 below
  // cannot wrap.
  lines_.push_back({start, n, 0});

  for (Line& line : lines_) {
    line.width = LineWidth(line.begin, line.end) * s;
    block.width = std::max(block.width, line.width);
  }
  block.height = (static_cast<float>(lines_.size() - 1) * lineAdvance_ + fontHeight_) * s;
  const float frame = alignWidth > 0 ? alignWidth : block.width;

  for (size_t li = 0; li < lines_.size(); ++li) {
    const Line& line = lines_[li];
    // A line wider than the frame starts at a negative x when centred or right-aligned.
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
