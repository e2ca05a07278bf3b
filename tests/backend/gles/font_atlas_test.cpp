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

const std::string kFont = std::string(VOLTLIFT_BUILD_ASSETS) + "/fonts/DejaVuSans.ttf";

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
  EXPECT_NEAR(Right(right), box, 5.0f);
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
