// The sky below the horizon as a flight sees it, drawn on a real GL ES context (SDL's off-screen
// driver): the ground colour while the sea of cloud is away, and the sea over it once it comes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <glm/gtc/matrix_transform.hpp>
#include <limits>
#include <memory>
#include <vector>

#include "support/offscreen_gl.h"

namespace {

constexpr int kWidth = 180, kHeight = 320;

using engine::Color;
using engine::Vector3;

class SkyPassTest : public testing_support::OffscreenGlFixture<kWidth, kHeight> {
 protected:
  // The lower third of the picture (well below the horizon): its mean colour, and how far its
  // brightness strays from one pixel to the next on average.
  struct Below {
    float r = 0, g = 0, b = 0, grain = 0;
  };
  Below LowerThird(const engine::RenderList& list) {
    std::vector<uint8_t> rgba;
    EXPECT_TRUE(gl_->TakeFrame(list, rgba));
    Below out;
    int n = 0;
    for (int y = kHeight * 2 / 3; y < kHeight; ++y)
      for (int x = 0; x + 1 < kWidth; ++x) {
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * kWidth + x) * 4];
        out.r += p[0];
        out.g += p[1];
        out.b += p[2];
        out.grain += std::abs((p[0] + p[1] + p[2]) - (p[4] + p[5] + p[6])) / 3.0f;
        ++n;
      }
    out.r /= n;
    out.g /= n;
    out.b /= n;
    out.grain /= n;
    return out;
  }
};

TEST_F(SkyPassTest, ASeaOfCloudCoversTheGroundBelowTheHorizonAsItComesIn) {
  engine::RenderList list;
  list.camera.valid = true;
  list.camera.rotation = glm::angleAxis(glm::radians(35.0f), Vector3(1, 0, 0));  // looking down
  list.sky.set = true;
  list.sky.horizon = Color{0.6f, 0.7f, 0.8f, 1};
  list.sky.ground = Color{0.1f, 0.6f, 0.1f, 1};
  list.sky.seaColor = Color{1, 1, 1, 1};
  list.sky.clouds = 0;

  const Below land = LowerThird(list);
  EXPECT_GT(land.g, land.r + 60) << "the ground is not its own colour without the sea";
  EXPECT_LT(land.grain, 1.0f) << "the bare ground is flat";

  list.sky.sea = 1;
  list.sky.seaScale = 1;
  const Below sea = LowerThird(list);
  EXPECT_GT(sea.r, land.r + 80) << "the sea of cloud does not cover the ground";
  EXPECT_GT(sea.r + sea.g + sea.b, 3 * 170.0f) << "the sea is not bright";
  EXPECT_GT(sea.grain, land.grain + 0.3f) << "the sea shows no puffs";

  // Half come in: between the two. Out-of-range values are held to the range.
  list.sky.sea = 0.5f;
  const Below half = LowerThird(list);
  EXPECT_GT(half.r, land.r + 20);
  EXPECT_LT(half.r, sea.r - 20);
  list.sky.sea = 7;
  list.sky.seaScale = std::numeric_limits<float>::quiet_NaN();
  const Below held = LowerThird(list);
  EXPECT_NEAR(held.r, sea.r, 25);
}

}  // namespace
