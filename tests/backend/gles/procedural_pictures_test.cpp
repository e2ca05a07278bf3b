/*
 * Asks for pictures by id and inspects the raw RGBA bytes that come back: size, share of opaque
 * pixels, and alpha at chosen points.
 */
#include "backend/gles/procedural_pictures.h"

#include <gtest/gtest.h>

namespace {

using backend::Image;
using backend::MakeProceduralPicture;

// Rows are packed without padding, alpha last of four bytes: in an image 64 wide, pixel (2, 1) has
// its alpha at (64 + 2) * 4 + 3 = 267.
uint8_t Alpha(const Image& img, int x, int y) {
  return img.rgba[(static_cast<size_t>(y) * img.width + x) * 4 + 3];
}

TEST(ProceduralPictures, EveryNamedPictureIsGeneratedWithSomethingDrawn) {
  for (const char* id :
       {"checker", "circle", "ring", "star", "coin", "battery", "bolt", "panel", "stripes"}) {
    Image img;
    ASSERT_TRUE(MakeProceduralPicture(id, img)) << id;
    ASSERT_GT(img.width, 0);
    ASSERT_EQ(img.rgba.size(), static_cast<size_t>(img.width) * img.height * 4);
    size_t opaque = 0;
    for (size_t i = 3; i < img.rgba.size(); i += 4) {
      opaque += img.rgba[i] == 255;
    }
    // The size is in bytes, four a pixel, so a fortieth of it is a tenth of the pixels: a 100 x
    // 100 picture needs over 1000 opaque ones.
    EXPECT_GT(opaque, img.rgba.size() / 40) << id;
  }
}

TEST(ProceduralPictures, IdsMatchOnTheirLastPartAndUnknownOnesAreNotMade) {
  Image a, b;
  ASSERT_TRUE(MakeProceduralPicture("ui/Coin.png", a));
  ASSERT_TRUE(MakeProceduralPicture("coin", b));
  EXPECT_EQ(a.rgba, b.rgba);
  EXPECT_FALSE(MakeProceduralPicture("rocket_skin_7", a));
  EXPECT_FALSE(MakeProceduralPicture("", a));
}

TEST(ProceduralPictures, EachOfTheFiveRocketShapesIsItsOwnAndOthersAreUnknown) {
  Image first, last;
  ASSERT_TRUE(MakeProceduralPicture("rockets/Comet/silhouette/rocket-1", first));
  ASSERT_TRUE(MakeProceduralPicture("rocket-5", last));
  EXPECT_NE(first.rgba, last.rgba);
  EXPECT_EQ(Alpha(first, first.width / 2, first.height / 2), 255) << "solid in the middle";
  Image other;
  // "rocket-12" starts with a valid digit, so matching that digit alone would wrongly accept it.
  for (const char* id : {"rocket-0", "rocket-6", "rocket-12", "rocket", "rocket-"})
    EXPECT_FALSE(MakeProceduralPicture(id, other)) << id;
}

TEST(ProceduralPictures, ACircleIsSolidInTheMiddleAndClearInTheCorners) {
  Image img;
  ASSERT_TRUE(MakeProceduralPicture("circle", img));
  EXPECT_EQ(Alpha(img, img.width / 2, img.height / 2), 255);
  EXPECT_EQ(Alpha(img, 0, 0), 0);
  EXPECT_EQ(Alpha(img, img.width - 1, img.height - 1), 0);
}

}  // namespace
