// The pour as the player meets it at 540 x 960, through the game camera's own projection: the
// picture has come in close on the deck and the rocket by the time the batteries pour, with the
// whole rocket, every battery on the deck and each beam between the title and the advert banner
// all through the pour, and it is the camera's own view again by the launch.
#include "scenes/finale_dressing.h"

#include <gtest/gtest.h>

#include <algorithm>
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

}  // namespace
