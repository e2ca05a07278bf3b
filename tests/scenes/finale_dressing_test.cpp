// The pour as the player meets it at 540 x 960, through the game camera's own projection: the
// picture has come in close on the deck and the rocket by the time the batteries pour, with the
// whole rocket, every battery on the deck and each beam between the title and the advert banner
// all through the pour, and it is the camera's own view again by the launch.
#include "scenes/finale_dressing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <glm/gtc/quaternion.hpp>
#include <random>
#include <string>
#include <vector>

#include "level/player_controller.h"
#include "sdk/ad_overlay.h"
#include "state/game_constants.h"
#include "support/run_fixture.h"
#include "support/screen_space.h"

namespace {

using game::GameConstants;
using testing_support::ScreenRect;

constexpr float kWidth = testing_support::kPhoneWidth, kHeight = testing_support::kPhoneHeight;

class PourFramingTest : public testing_support::RunFixture,
                        public ::testing::WithParamInterface<int> {};

TEST_P(PourFramingTest, ThePourIsSeenUpCloseAboveTheBannerAndTheLaunchFromTheCameraItself) {
  GameConstants::Instance().selectedRocketIndex = GetParam();
  game::PlayerController* pc = StartRun();
  ASSERT_TRUE(pc);
  JoinBatteries(*pc, 4, 0.4);
  ASSERT_TRUE(RunUntil([] { return GameConstants::reachEnd; }, 60 * 90));
  engine::Camera* cam = engine::Camera::main();
  engine::Transform& rocket = pc->rocketObject()->transform();

  const float bannerTop = sdk::AdBannerStrip::kHeight * kHeight / 1920.0f;
  const float titleBottom = kHeight - 110;  // the level's title, under the coins
  int pourFrames = 0, framedFrames = 0, beamFrames = 0;
  float smallest = kHeight;
  std::vector<std::string> outside;
  auto check = [&](const std::string& what, const ScreenRect& r) {
    if (r.empty() || r.behind || r.minX < 0 || r.maxX > kWidth || r.minY < bannerTop + 10 ||
        r.maxY > titleBottom)
      if (outside.size() < 6)
        outside.push_back(what + " at " + std::to_string(engine::Time::time()) +
                          " s: " + r.Describe());
  };
  for (int frame = 0; frame < 60 * 40 && !(pc->heightBar && pc->heightBar->activeSelf()); ++frame) {
    Frames(1);
    auto* fill = pc->endPlatformObject()->GetComponent<engine::Animator>();
    if (!fill || !fill->GetBool("Fill")) continue;
    ++pourFrames;
    if (!cam->hasViewPose()) continue;
    ++framedFrames;
    const ScreenRect r = testing_support::ScreenRectOf(*cam, rocket);
    smallest = std::min(smallest, r.height());
    check("the rocket", r);
    for (auto& part : pc->BodyParts)
      if (engine::GameObject* b = part.get())
        check("a battery", testing_support::ScreenRectOf(*cam, b->transform()));
    for (engine::MeshRenderer* m : engine::FindObjectsOfType<engine::MeshRenderer>())
      if (m->gameObject().name == "Beam" && m->gameObject().activeInHierarchy()) {
        ++beamFrames;
        check("a beam", testing_support::ScreenRectOf(*cam, m->transform()));
      }
  }
  ASSERT_GT(pourFrames, 60) << "no pour seen";
  // Framed from the set-down on, so from the pour's first frame.
  EXPECT_EQ(framedFrames, pourFrames) << "the pour was not framed throughout";
  EXPECT_GT(beamFrames, 10) << "no beam seen while framed";
  EXPECT_TRUE(outside.empty()) << "out of the frame:\n  " << testing::PrintToString(outside);
  // The camera's own view shows the first rocket as little as 220 px tall while it fills.
  EXPECT_GT(smallest, kHeight * 0.42f) << "the pour is not seen up close";
  // By the launch the picture is the camera's own again.
  ASSERT_TRUE(pc->heightBar && pc->heightBar->activeSelf()) << "no launch";
  EXPECT_FALSE(cam->hasViewPose());
}

// The first rocket, and the tallest one.
INSTANTIATE_TEST_SUITE_P(Rockets, PourFramingTest, ::testing::Values(0, 22));

// The framing's search asks its many trial places only of the points that can decide them; the
// place it finds must be the one the whole cloud gives, to the bit: boxes seen from a camera
// tilted down on a deck, with corners shared and depths tied, and frames where the shortcut
// does not hold (a frame whose top is below the middle, a negative side).
TEST(FramedView, AskingOnlyTheDecidingPointsFindsTheSamePlace) {
  struct Case {
    float pitch, yaw, bottom, top, side;
    int boxes;
  };
  const Case cases[] = {
      {25, 0, 0.15f, 0.86f, 0.9f, 1},   {25, 0, 0.15f, 0.86f, 0.9f, 12},
      {40, 8, 0.15f, 0.86f, 0.9f, 30},  {10, -15, 0.3f, 0.7f, 0.5f, 30},
      {25, 0, 0.1f, 0.45f, 0.9f, 12},   {25, 0, 0.15f, 0.86f, -0.4f, 12},
      {60, 30, 0.05f, 0.95f, 1.0f, 60},
  };
  std::mt19937 random(7);
  std::uniform_real_distribution<float> at(-6, 6), size(0.1f, 2.5f);
  int found = 0;
  for (const Case& c : cases) {
    for (int round = 0; round < 20; ++round) {
      std::vector<engine::Vector3> points;
      for (int b = 0; b < c.boxes; ++b) {
        // Half the boxes share a centre with the one before: corners coincide, depths tie.
        const engine::Vector3 centre =
            b % 2 && !points.empty() ? points[points.size() - 8] + engine::Vector3{1, 1, 1}
                                     : engine::Vector3{at(random), at(random) + 4, at(random)};
        const engine::Vector3 h{size(random), size(random), size(random)};
        for (int corner = 0; corner < 8; ++corner)
          points.push_back(centre + engine::Vector3{corner & 1 ? h.x : -h.x,
                                                    corner & 2 ? h.y : -h.y,
                                                    corner & 4 ? h.z : -h.z});
      }
      const engine::Quaternion turn =
          glm::angleAxis(glm::radians(c.yaw), engine::Vector3{0, 1, 0}) *
          glm::angleAxis(glm::radians(c.pitch), engine::Vector3{1, 0, 0});
      const engine::Vector3 from = engine::Vector3{0, 4, 0} - turn * engine::Vector3{0, 0, 30};
      const float tanHalf = std::tan(glm::radians(30.0f));
      const auto quick =
          scenes::FramedView(turn, from, tanHalf, 0.5625f, points, c.bottom, c.top, c.side, 6);
      const auto whole = scenes::FramedView(turn, from, tanHalf, 0.5625f, points, c.bottom, c.top,
                                            c.side, 6, /*shortcut=*/false);
      ASSERT_EQ(quick.has_value(), whole.has_value()) << c.boxes << " boxes, round " << round;
      if (!whole) continue;
      ++found;
      EXPECT_EQ(std::memcmp(&*quick, &*whole, sizeof *whole), 0)
          << c.boxes << " boxes, round " << round << ": " << quick->x << " " << quick->y << " "
          << quick->z << " against " << whole->x << " " << whole->y << " " << whole->z;
    }
  }
  // Most of the clouds have a place that frames them: the comparison is not of nothing.
  EXPECT_GT(found, 70);
}

}  // namespace
