#include "backend/gles/font_atlas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "engine/log.h"
#include "support/files.h"

namespace {

using backend::DecodeUtf8;
using backend::FontAtlas;
using backend::GlyphQuad;
using engine::TextAlign;

// The face the game ships: the bold one, cut down to the glyphs the game draws.
const std::string kFont = std::string(VOLTLIFT_BUILD_ASSETS) + "/fonts/DejaVuSans-Bold.ttf";

class FontAtlasTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(font.Load(kFont)) << kFont; }
  float Right(const std::vector<GlyphQuad>& q) {
    float r = -1e9f;
    for (const auto& g : q) r = std::max(r, g.x1);
    return r;
  }
  float Left(const std::vector<GlyphQuad>& q) {
    float l = 1e9f;
    for (const auto& g : q) l = std::min(l, g.x0);
    return l;
  }
  FontAtlas font;
  std::vector<GlyphQuad> quads;
};

TEST_F(FontAtlasTest, OneLineIsOneFontSizeTallAndOneQuadPerVisibleCharacter) {
  auto block = font.Layout("Level 3", 40.0f, 0, 0, TextAlign::Left, quads);
  EXPECT_NEAR(block.height, 40.0f, 0.01f);
  EXPECT_GT(block.width, 40.0f);
  EXPECT_LT(block.width, 7 * 40.0f);
  EXPECT_EQ(quads.size(), 6u);  // the space has no quad
  for (const auto& g : quads) {
    EXPECT_LE(g.y1, 0.0f + 40.0f * 0.2f);  // glyphs hang below the block's top edge
    EXPECT_GT(g.u1, g.u0);
  }
  // Twice the size, twice the width.
  std::vector<GlyphQuad> big;
  auto twice = font.Layout("Level 3", 80.0f, 0, 0, TextAlign::Left, big);
  EXPECT_NEAR(twice.width, 2 * block.width, 0.01f);
}

TEST_F(FontAtlasTest, LineBreaksAndWrappingAddLines) {
  auto one = font.Layout("TAP TO PLAY", 32.0f, 0, 0, TextAlign::Left, quads);
  auto firstLine = font.Layout("TAP TO", 32.0f, 0, 0, TextAlign::Left, quads);
  auto two = font.Layout("TAP TO\nPLAY", 32.0f, 0, 0, TextAlign::Left, quads);
  auto wrapped =
      font.Layout("TAP TO PLAY", 32.0f, firstLine.width + 1.0f, 0, TextAlign::Left, quads);
  EXPECT_NEAR(one.height, 32.0f, 0.01f);
  EXPECT_GT(two.height, 1.9f * one.height);
  EXPECT_NEAR(wrapped.height, two.height, 0.01f);
  EXPECT_NEAR(wrapped.width, firstLine.width, 0.01f);
  // A single word wider than the wrap width stays on its line rather than splitting.
  auto word = font.Layout("VOLTLIFT", 32.0f, 10.0f, 0, TextAlign::Left, quads);
  EXPECT_NEAR(word.height, 32.0f, 0.01f);
}

TEST_F(FontAtlasTest, AlignmentPlacesLinesInTheBox) {
  const float box = 400.0f;
  std::vector<GlyphQuad> left, centre, right;
  auto block = font.Layout("+4", 50.0f, box, box, TextAlign::Left, left);
  font.Layout("+4", 50.0f, box, box, TextAlign::Center, centre);
  font.Layout("+4", 50.0f, box, box, TextAlign::Right, right);
  EXPECT_LT(Left(left), 5.0f);
  // A quad reaches past its glyph's ink by the distance field's padding.
  const float reach = FontAtlas::kPadding * 50.0f / FontAtlas::kBasePixels;
  EXPECT_NEAR(Right(right), box, reach);
  EXPECT_NEAR((Left(centre) + Right(centre)) * 0.5f, box * 0.5f, 5.0f);
  EXPECT_NEAR(Right(right) - Left(right), Right(left) - Left(left), 0.01f);
  EXPECT_LT(block.width, box);
}

TEST_F(FontAtlasTest, NewCharactersAreAddedToTheAtlasOnFirstUse) {
  int first = 0, last = 0;
  font.TakeDirtyRows(first, last);  // the printable ASCII set from loading
  EXPECT_GT(last, first);
  font.Layout("abc", 20.0f, 0, 0, TextAlign::Left, quads);
  font.TakeDirtyRows(first, last);
  EXPECT_EQ(first, last);                                                    // nothing new
  font.Layout("\xC3\xA9\xE2\x88\x92", 20.0f, 0, 0, TextAlign::Left, quads);  // "é−"
  font.TakeDirtyRows(first, last);
  EXPECT_GT(last, first);
  const uint8_t* px = font.pixels();
  EXPECT_TRUE(std::any_of(px + first * FontAtlas::kAtlasSize, px + last * FontAtlas::kAtlasSize,
                          [](uint8_t v) { return v > 160; }));  // well inside a stroke
}

TEST(FontAtlas, AFileThatIsNotAFontLeavesTextOffWithALogLine) {
  engine::LogCapture log;
  const testing_support::ScratchDir scratch("voltlift-font");
  std::string path = (scratch / "not_a_font.ttf").string();
  std::ofstream(path) << "definitely not TrueType data, but long enough to look at";
  FontAtlas font;
  EXPECT_FALSE(font.Load(path));
  EXPECT_FALSE(font.Load(path + ".missing"));
  EXPECT_FALSE(font.loaded());
  std::vector<GlyphQuad> quads;
  auto block = font.Layout("Hello", 20.0f, 0, 0, TextAlign::Left, quads);
  EXPECT_TRUE(quads.empty());
  EXPECT_EQ(block.width, 0.0f);
  int errors = 0;
  for (const auto& line : log.lines()) errors += line.level == engine::LogLevel::Error;
  EXPECT_EQ(errors, 2);
}

// The glyphs a rectangle of the atlas holds, row by row.
std::vector<uint8_t> Cut(const FontAtlas& font, const GlyphQuad& q) {
  const int size = FontAtlas::kAtlasSize;
  const int x0 = static_cast<int>(std::lround(q.u0 * size)),
            x1 = static_cast<int>(std::lround(q.u1 * size));
  const int y0 = static_cast<int>(std::lround(q.v1 * size)),
            y1 = static_cast<int>(std::lround(q.v0 * size));
  std::vector<uint8_t> out;
  for (int y = y0; y < y1; ++y)
    out.insert(out.end(), font.pixels() + y * size + x0, font.pixels() + y * size + x1);
  return out;
}

// The build's atlas holds the glyphs the game draws, made as a start-up would make them: the
// same boxes, the same distance fields, and nothing left to rasterise for the game's texts.
TEST(FontAtlasPrebuilt, HoldsWhatAStartUpWouldMakeForEveryText) {
  FontAtlas made, prebuilt;
  ASSERT_TRUE(made.Load(kFont, /*prebuilt=*/false));
  ASSERT_TRUE(prebuilt.Load(kFont));
  EXPECT_FALSE(made.fromPrebuilt());
  ASSERT_TRUE(prebuilt.fromPrebuilt()) << FontAtlas::AtlasPathFor(kFont);
  int first = 0, last = 0;
  made.TakeDirtyRows(first, last);
  prebuilt.TakeDirtyRows(first, last);
  const std::string texts[] = {"LEVEL 12",
                               "Charging the launch pad...",
                               "x3  +250 \xE2\x88\x92"
                               "5%",
                               "\xE2\x9A\x99 Settings",
                               "1 \xC2\xB7 2",
                               "broken \xC3(",
                               "{[~`|]}"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    std::vector<GlyphQuad> a, b;
    const auto blockA = made.Layout(text, 30.0f, 0, 0, TextAlign::Center, a);
    const auto blockB = prebuilt.Layout(text, 30.0f, 0, 0, TextAlign::Center, b);
    EXPECT_EQ(blockA.width, blockB.width);
    EXPECT_EQ(blockA.height, blockB.height);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].x0, b[i].x0);
      EXPECT_EQ(a[i].y0, b[i].y0);
      EXPECT_EQ(a[i].x1, b[i].x1);
      EXPECT_EQ(a[i].y1, b[i].y1);
      EXPECT_EQ(Cut(made, a[i]), Cut(prebuilt, b[i])) << "glyph " << i;
    }
    prebuilt.TakeDirtyRows(first, last);
    EXPECT_EQ(first, last) << "the game's text needed a glyph the build did not make";
  }
}

// A pre-made atlas that does not fit the font beside it, or is damaged, is said and left: the
// glyphs are made from the font as before, and text draws.
TEST(FontAtlasPrebuilt, ADamagedOrForeignAtlasIsSaidAndTheGlyphsAreMadeInstead) {
  const std::string good = testing_support::ReadFile(FontAtlas::AtlasPathFor(kFont));
  ASSERT_GT(good.size(), 100u);
  const std::string font = testing_support::ReadFile(kFont);
  auto patched = [&](size_t at, char value) {
    std::string s = good;
    s[at] = value;
    return s;
  };
  // The header: magic 0, version 8, settings 12..27, font hash 28, font size 36, pen 40..51,
  // rows 52, glyph count 56; the first glyph record from 60 (its glyph index at 64).
  struct Case {
    const char* what;
    std::string atlas;
    std::string font;
    const char* said;
  };
  const Case cases[] = {
      {"cut short", good.substr(0, good.size() - 1), font, "cut short"},
      {"one byte too many", good + "x", font, "cut short"},
      {"header only", good.substr(0, 30), font, "cut short"},
      {"not an atlas", "VLFONTS!" + good.substr(8), font, "not a glyph atlas"},
      {"another version", patched(8, 9), font, "another version"},
      {"other settings", patched(16, 0x7f), font, "other settings"},
      {"another font", good, font + "more", "another font"},
      {"rows out of bounds", patched(55, 0x40), font, "out of bounds"},
      {"a glyph the font lacks", patched(60 + 4 + 3, 0x40), font, "glyph record 0"},
      {"too many glyphs", patched(59, 0x10), font, "out of bounds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const testing_support::ScratchDir scratch("voltlift-atlas");
    const std::string path = (scratch / "Face.ttf").string();
    std::ofstream(path, std::ios::binary) << c.font;
    std::ofstream(scratch / "Face.atlas", std::ios::binary) << c.atlas;
    engine::LogCapture log;
    FontAtlas atlas;
    ASSERT_TRUE(atlas.Load(path));
    EXPECT_FALSE(atlas.fromPrebuilt());
    EXPECT_TRUE(log.Contains(c.said)) << (log.lines().empty() ? "" : log.lines()[0].text);
    std::vector<GlyphQuad> quads;
    atlas.Layout("Hello", 20.0f, 0, 0, TextAlign::Left, quads);
    EXPECT_EQ(quads.size(), 5u);
    int first = 0, last = 0;
    atlas.TakeDirtyRows(first, last);
    EXPECT_GT(last, first);  // made here
  }
}

// What a run adds to a loaded atlas is placed after the pre-made glyphs, and a saved atlas
// loads back with everything it held.
TEST(FontAtlasPrebuilt, SavedGlyphsLoadBackAndNewOnesGoAfterThem) {
  const testing_support::ScratchDir scratch("voltlift-atlas");
  const std::string path = (scratch / "Face.ttf").string();
  std::ofstream(path, std::ios::binary) << testing_support::ReadFile(kFont);
  FontAtlas made;
  ASSERT_TRUE(made.Load(path, /*prebuilt=*/false));
  made.Prepare(0xE9);  // é
  ASSERT_TRUE(made.Save(FontAtlas::AtlasPathFor(path)));
  FontAtlas loaded;
  ASSERT_TRUE(loaded.Load(path));
  ASSERT_TRUE(loaded.fromPrebuilt());
  EXPECT_EQ(loaded.glyphCount(), made.glyphCount());
  EXPECT_TRUE(std::equal(made.pixels(),
                         made.pixels() + FontAtlas::kAtlasSize * FontAtlas::kAtlasSize,
                         loaded.pixels()));
  int first = 0, last = 0;
  loaded.TakeDirtyRows(first, last);
  std::vector<GlyphQuad> quads, again;
  loaded.Layout("\xC3\xA9", 20.0f, 0, 0, TextAlign::Left, quads);
  loaded.TakeDirtyRows(first, last);
  EXPECT_EQ(first, last);                                          // é came with the file
  quads.clear();                                                   // Layout adds to the list
  loaded.Layout("\xC3\xB1", 20.0f, 0, 0, TextAlign::Left, quads);  // ñ: new
  made.Layout("\xC3\xB1", 20.0f, 0, 0, TextAlign::Left, again);
  loaded.TakeDirtyRows(first, last);
  EXPECT_GT(last, first);
  ASSERT_EQ(quads.size(), 1u);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(quads[0].u0, again[0].u0);  // where the run that made the file would put it
  EXPECT_EQ(quads[0].v0, again[0].v0);
  EXPECT_EQ(Cut(loaded, quads[0]), Cut(made, again[0]));
}

TEST(Utf8, DecodesValidTextAndReplacesEachBadByte) {
  struct Case {
    std::string text;
    std::vector<uint32_t> codepoints;
  };
  const Case cases[] = {
      {"A\xC3\xA9", {'A', 0xE9}},
      {"\xE2\x88\x92"
       "3",
       {0x2212, '3'}},
      {"\xF0\x9F\x94\x8B", {0x1F50B}},
      {"\xC0\xAF", {0xFFFD, 0xFFFD}},              // overlong '/'
      {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},  // a surrogate
      {"\xE2\x88", {0xFFFD, 0xFFFD}},              // cut short
      {"\xFF"
       "a",
       {0xFFFD, 'a'}},
  };
  std::vector<uint32_t> out;
  for (const Case& c : cases) {
    DecodeUtf8(c.text, out);
    EXPECT_EQ(out, c.codepoints) << c.text;
  }
}

}  // namespace
