// The flight as the player meets it at 540 x 960, through the game camera's own projection: the
// rocket, the first one or the tallest, is seen whole from beside it, between the level's title
// and the advert banner, all through its climb; and the land below gives way to a sea of cloud.
#include "scenes/rocket_dressing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "level/player_controller.h"
#include "scenes/scenes.h"
#include "scenes/theme_dressing.h"
#include "sdk/ad_overlay.h"
#include "state/game_constants.h"
#include "support/run_fixture.h"
#include "support/screen_space.h"

namespace {

using game::GameConstants;
using testing_support::ScreenRect;

constexpr float kWidth = testing_support::kPhoneWidth, kHeight = testing_support::kPhoneHeight;

class FlightViewTest : public testing_support::RunFixture,
                       public ::testing::WithParamInterface<int> {};

TEST_P(FlightViewTest, TheRocketIsSeenWholeFromBesideItAsItClimbsAboveASeaOfCloud) {
  GameConstants::Instance().selectedRocketIndex = GetParam();
  game::PlayerController* pc = StartRun();
  ASSERT_TRUE(pc);
  JoinBatteries(*pc, 4, 0.4);
  ASSERT_TRUE(RunUntil([pc] { return pc->heightBar && pc->heightBar->activeSelf(); }, 60 * 120))
      << "no launch";
  engine::Camera* cam = engine::Camera::main();
  engine::Transform& rocket = pc->rocketObject()->transform();
  engine::GameObject* land = engine::GameObject::Find("Land");
  ASSERT_TRUE(cam && land);
  const float base = rocket.position().y;

  const float bannerTop = sdk::AdBannerStrip::kHeight * kHeight / 1920.0f;
  const float titleBottom = kHeight - 110;
  std::vector<std::string> faults;
  auto fault = [&](const std::string& what) {
    if (faults.size() < 6)
      faults.push_back(what + " at " + std::to_string(rocket.position().y - base) + " up");
  };
  int seen = 0;
  float smallest = kHeight, steepest = 0;
  bool seaClosed = false;
  float lastY = base;
  // The first second eases in from the camera's own view at the launch.
  Seconds(1.2);
  for (int frame = 0; frame < 60 * 40 && pc->heightBar->activeSelf(); ++frame) {
    Frames(1);
    if (!pc->heightBar->activeSelf()) break;
    ++seen;
    const ScreenRect r = testing_support::ScreenRectOf(*cam, rocket);
    smallest = std::min(smallest, r.height());
    if (r.empty() || r.behind || r.minX < 0 || r.maxX > kWidth || r.minY < bannerTop ||
        r.maxY > titleBottom)
      fault("the rocket out of the frame: " + r.Describe());
    // Seen from beside it while it climbs: the view looks no more than a little up or down
    // (once it has stopped, the camera settles where its rule puts it).
    const bool climbing = rocket.position().y > lastY + 0.1f;
    lastY = rocket.position().y;
    const engine::Vector3 forward = cam->viewRotation() * engine::Vector3{0, 0, 1};
    if (climbing) steepest = std::max(steepest, std::abs(forward.y));
    const engine::SkyLook& sky = engine::CurrentRenderList().sky;
    if (rocket.position().y - base > scenes::kSeaFull + 5) {
      seaClosed = true;
      if (sky.sea < 0.999f) fault("the sea of cloud open (" + std::to_string(sky.sea) + ")");
      if (land->activeSelf()) fault("the land drawn over the sea");
    }
  }
  EXPECT_GT(seen, 120) << "the flight was not seen";
  EXPECT_TRUE(faults.empty()) << testing::PrintToString(faults);
  EXPECT_GT(smallest, kHeight * 0.3f) << "the rocket looks small";
  EXPECT_LT(steepest, 0.35f) << "the rocket is seen from below or above";
  EXPECT_TRUE(seaClosed) << "the flight never climbed above the deck";
}

// The first rocket, which the camera keeps up with, and the tallest, which it trails far behind.
INSTANTIATE_TEST_SUITE_P(Rockets, FlightViewTest, ::testing::Values(0, 22));

// The flight's sky by height, for every shipped theme: the land's own colour at the pad, paling
// into haze and closed over by the theme's sea of cloud as the rocket climbs, whose puffs shrink
// the higher it goes; a height that is not a number is the pad's.
TEST(FlightSkyTest, TheLandHazesAndTheSeaOfCloudClosesAsTheRocketClimbs) {
  for (const scenes::Theme& theme : scenes::LoadThemes().themes) {
    SCOPED_TRACE(theme.name);
    const engine::SkyLook pad = scenes::FlightSky(theme, 0, 0);
    EXPECT_EQ(pad.ground, theme.land);
    EXPECT_EQ(pad.sea, 0);
    const engine::SkyLook nan = scenes::FlightSky(theme, NAN, NAN);
    EXPECT_EQ(nan.ground, pad.ground);
    EXPECT_EQ(nan.sea, 0);
    float sea = 0, scale = 0, haze = 0;
    for (float up : {20.0f, 60.0f, 100.0f, 150.0f, 400.0f, 3000.0f}) {
      const engine::SkyLook sky = scenes::FlightSky(theme, up, 0.5f);
      EXPECT_GE(sky.sea, sea) << up;
      EXPECT_GE(sky.seaScale, scale) << up;
      const float away = std::abs(sky.ground.r - theme.land.r) +
                         std::abs(sky.ground.g - theme.land.g) +
                         std::abs(sky.ground.b - theme.land.b);
      EXPECT_GE(away, haze) << up;
      sea = sky.sea;
      scale = sky.seaScale;
      haze = away;
    }
    EXPECT_EQ(scenes::FlightSky(theme, scenes::kSeaFrom, 0).sea, 0);
    EXPECT_EQ(scenes::FlightSky(theme, scenes::kSeaFull, 0).sea, 1);
    EXPECT_EQ(scenes::FlightSky(theme, scenes::kSeaFull, 0).seaColor, theme.cloudSea);
  }
}

}  // namespace
