// The game scene's feedback as the player meets it at 540 x 960: a battery joining the chain
// pops a number beside the head battery, on screen; the first flight of a game ends with the
// "NEW BEST!" banner, which then goes again; the pour opens with a burst of confetti that shows
// around the rocket, shows a beam from the batteries to the rocket, the poured batteries and the
// flight's flame stay clear of the advert banner, and confetti greets the payout.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine/render_system.h"
#include "level/game_manager.h"
#include "level/player_controller.h"
#include "scenes/game_scene.h"
#include "scenes/game_screens.h"
#include "scenes/scenes.h"
#include "sdk/ad_overlay.h"
#include "state/game_constants.h"
#include "support/run_fixture.h"
#include "support/screen_space.h"

namespace {

using game::GameConstants;

class FeedbackTest : public testing_support::RunFixture {
 protected:
  game::PlayerController* StartRun() {
    RunFixture::StartRun();
    Frames(1);
    EXPECT_TRUE(GameConstants::LevelStarted);
    return game::GameManager::inst->playerController.get();
  }
};

// The pop shown now, if any.
engine::TextMesh* ShownPop() {
  for (engine::TextMesh* t : engine::FindObjectsOfType<engine::TextMesh>())
    if (t->gameObject().activeInHierarchy() && t->gameObject().name.rfind("Pop ", 0) == 0) return t;
  return nullptr;
}

TEST_F(FeedbackTest, ABatteryJoiningPopsItsNumberBesideTheHeadOnScreen) {
  game::PlayerController* pc = StartRun();
  ASSERT_TRUE(pc);
  Seconds(1.0);  // past whatever the start brought
  ASSERT_TRUE(RunUntil([] { return ShownPop() == nullptr; }, 120));
  pc->AddNewBattery();
  ASSERT_TRUE(RunUntil([] { return ShownPop() != nullptr; }, 30));
  engine::TextMesh* pop = ShownPop();
  EXPECT_EQ(pop->text, "+1 BATTERY");
  const engine::Vector3 s = engine::Camera::main()->WorldToScreenPoint(pop->transform().position());
  EXPECT_GT(s.z, 0);
  EXPECT_GT(s.x, 0);
  EXPECT_LT(s.x, 540);
  EXPECT_GT(s.y, 75);  // above the banner strip
  EXPECT_LT(s.y, 960);
  Seconds(1.0);
  EXPECT_FALSE(pop->gameObject().activeSelf()) << "a pop goes again";
}

TEST_F(FeedbackTest, TheFirstFlightEndsWithTheNewBestBannerWhichThenGoes) {
  StartRun();
  auto banner = [] {
    for (engine::Image* image : engine::FindObjectsOfType<engine::Image>())
      if (image->gameObject().name == "NewBestBanner") return image;
    return static_cast<engine::Image*>(nullptr);
  };
  ASSERT_TRUE(RunUntil([] { return GameConstants::reachEnd; }, 60 * 90));
  EXPECT_EQ(banner(), nullptr) << "no banner before the flight has a height";
  ASSERT_TRUE(RunUntil([&] { return banner() != nullptr; }, 60 * 60));
  EXPECT_GT(GameConstants::Instance().lastBestScore, 0) << "shown with the new best";
  Seconds(3);
  EXPECT_EQ(banner(), nullptr);
}

// A later flight: the banner greets the moment the climb passes the best height, while the
// rocket still climbs; a flight that stays short of it brings no banner.
TEST_F(FeedbackTest, PassingTheBestHeightMidClimbBringsTheBannerThenAndOnlyThen) {
  const struct {
    float best;
    bool passed;
  } cases[] = {{0.01f, true}, {0.99f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.best);
    GameConstants::Instance().lastBestScore = c.best;
    game::PlayerController* pc = StartRun();
    ASSERT_TRUE(pc);
    ASSERT_TRUE(RunUntil([] { return GameConstants::reachEnd; }, 60 * 90));
    ASSERT_TRUE(RunUntil([&] { return pc->heightBar && pc->heightBar->activeSelf(); }, 60 * 40));
    float shownAt = -1;  // the bar's height when the banner first showed
    for (int frame = 0; frame < 60 * 40 && pc->heightBar->activeSelf() && shownAt < 0; ++frame) {
      Frames(1);
      engine::GameObject* banner = engine::GameObject::Find("NewBestBanner");
      if (banner && banner->activeInHierarchy()) shownAt = pc->shownFraction();
    }
    if (c.passed) {
      EXPECT_GE(shownAt, c.best) << "shown before the best was passed";
      EXPECT_LT(shownAt, pc->reachedFraction() * 0.5f) << "not at the moment of passing";
    } else {
      EXPECT_LT(shownAt, 0) << "a short flight was greeted as a new best";
    }
    eng().LoadSceneNow(scenes::kGameScene);  // the next case starts on a fresh level
    Frames(1);
  }
}

TEST_F(FeedbackTest, ThePourAndTheFlightStayClearOfTheBannerAndConfettiGreetsThePourAndPayout) {
  game::PlayerController* pc = StartRun();
  ASSERT_TRUE(pc);
  JoinBatteries(*pc, 3, 0.5);
  ASSERT_TRUE(RunUntil([] { return GameConstants::reachEnd; }, 60 * 90));
  const float bannerTop = sdk::AdBannerStrip::kHeight * 960 / 1920.0f;
  engine::Camera* cam = engine::Camera::main();
  auto shownBeams = [] {
    int n = 0;
    for (engine::MeshRenderer* r : engine::FindObjectsOfType<engine::MeshRenderer>())
      n += r->gameObject().name == "Beam" && r->gameObject().activeInHierarchy();
    return n;
  };
  // The confetti pieces in view and clear of the rocket's hull: the ones the player sees.
  engine::ParticleSystem* confettiAtRocket = pc->winConfetti.get();
  ASSERT_TRUE(confettiAtRocket);
  auto confettiSeen = [&] {
    const testing_support::ScreenRect hull =
        testing_support::ScreenRectOf(*cam, pc->rocketObject()->transform());
    int n = 0;
    for (int i = 0; i < confettiAtRocket->particleCount(); ++i) {
      const engine::Vector3 s = cam->WorldToScreenPoint(confettiAtRocket->particles()[i].position);
      const bool onScreen = s.z > 0 && s.x > 0 && s.x < 540 && s.y > bannerTop && s.y < 960;
      const bool onHull = s.x > hull.minX && s.x < hull.maxX && s.y > hull.minY && s.y < hull.maxY;
      n += onScreen && !onHull;
    }
    return n;
  };
  int beamFrames = 0, pourFrames = 0, mostConfetti = 0;
  float lowestBattery = 960, lowestFlame = 960;
  for (int frame = 0; frame < 60 * 40 && !(pc->heightBar && pc->heightBar->activeSelf()); ++frame) {
    Frames(1);
    auto* fill = pc->endPlatformObject()->GetComponent<engine::Animator>();
    if (!fill || !fill->GetBool("Fill")) continue;
    ++pourFrames;
    beamFrames += shownBeams() > 0;
    mostConfetti = std::max(mostConfetti, confettiSeen());
    for (auto& part : pc->BodyParts)
      if (engine::GameObject* b = part.get())
        lowestBattery =
            std::min(lowestBattery, testing_support::ScreenRectOf(*cam, b->transform()).minY);
  }
  ASSERT_GT(pourFrames, 30) << "no pour seen";
  EXPECT_GT(beamFrames, 10) << "the charge was never seen flowing into the rocket";
  EXPECT_GT(mostConfetti, 60) << "the pour's confetti hides inside the rocket";
  EXPECT_GT(lowestBattery, bannerTop + 10) << "the banner covers the poured batteries";
  engine::Transform* rocket = &pc->rocketObject()->transform();
  std::function<engine::Transform*(engine::Transform&)> find = [&](engine::Transform& t) {
    if (t.name() == "Plume") return &t;
    for (engine::Transform* child : t.children())
      if (engine::Transform* found = find(*child)) return found;
    return static_cast<engine::Transform*>(nullptr);
  };
  engine::Transform* plume = find(*rocket);
  ASSERT_TRUE(plume);
  engine::ParticleSystem* smoke = nullptr;
  for (engine::ParticleSystem* p :
       rocket->gameObject().GetComponentsInChildren<engine::ParticleSystem>())
    if (p->gameObject().name == "Smoke") smoke = p;
  ASSERT_TRUE(smoke);
  // Puffs in view, clear of the banner: the trail the player sees under the flame.
  auto smokeSeen = [&] {
    int n = 0;
    for (int i = 0; i < smoke->particleCount(); ++i) {
      const engine::Vector3 s = cam->WorldToScreenPoint(smoke->particles()[i].position);
      n += s.z > 0 && s.x > 0 && s.x < 540 && s.y > bannerTop && s.y < 960;
    }
    return n;
  };
  int leastSmoke = 1 << 20;
  for (int frame = 0; frame < 60 * 3; ++frame) {
    Frames(1);
    if (plume->gameObject().activeInHierarchy()) {
      lowestFlame = std::min(lowestFlame, testing_support::ScreenRectOf(*cam, *plume).minY);
      if (frame > 30) leastSmoke = std::min(leastSmoke, smokeSeen());  // once it is under way
    }
  }
  EXPECT_LT(lowestFlame, 960) << "the flame was never lit";
  EXPECT_GT(lowestFlame, bannerTop + 10) << "the banner covers the flight's flame";
  EXPECT_GE(leastSmoke, 12) << "the smoke leaves the screen as soon as it is made";

  ASSERT_TRUE(RunUntil(
      [] {
        engine::Button* b = engine::UI::FindButton(scenes::buttons::kClaim);
        return b && b->gameObject().activeInHierarchy();
      },
      60 * 60));
  Seconds(0.4);
  int confetti = 0;
  for (engine::Image* image : engine::FindObjectsOfType<engine::Image>()) {
    if (image->gameObject().name != "Confetto" || !image->gameObject().activeInHierarchy())
      continue;
    const engine::Vector3 p = image->transform().position();
    confetti += p.x > 0 && p.x < 540 && p.y > 0 && p.y < 960;
  }
  EXPECT_GT(confetti, 20) << "no confetti over the payout";

  // A run that draws nothing leaves the bits where they are, and still puts them away.
  engine::RenderSystem::Get().SetDrawing(false);
  Seconds(2.6);
  int left = 0;
  for (engine::Image* image : engine::FindObjectsOfType<engine::Image>())
    left += image->gameObject().name == "Confetto" && image->gameObject().activeInHierarchy();
  EXPECT_EQ(left, 0) << "confetti left over the panels";
}

}  // namespace
