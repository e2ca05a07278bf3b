// What the player sees during a played level, through the game camera's own projection at the
// phone's 540 x 960: the whole chain (up to ten links) on screen above the banner strip, nothing
// opaque between the camera and the chain, and the track readable far enough ahead to steer;
// then the rocket large enough to read while it is filled.
//
// The run is played with a finger that sweeps the chain from one edge of the track to the other,
// and the chain is kept at ten links or more with the game's own "a battery filled up" step; the
// first ten links are measured. A level piece the chain runs past may cover a link for a moment
// (a gate's post); anything that hides a link or the track ahead for longer than kGlance is a
// fault. At least half of each link's outline shows past the link behind it, so the chain can be
// counted.
#include "support/screen_space.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/input.h"
#include "level/game_manager.h"
#include "level/player_controller.h"
#include "level/player_movement.h"
#include "scenes/game_scene.h"
#include "scenes/scenes.h"
#include "sdk/ad_overlay.h"
#include "state/game_constants.h"
#include "support/phone_fixture.h"

namespace {

using engine::Vector3;
using game::GameConstants;
using testing_support::ScreenRect;

constexpr int kWidth = testing_support::kPhoneWidth, kHeight = testing_support::kPhoneHeight;
constexpr size_t kMaxLinks = 10;
constexpr float kAhead = 40;        // units of track the player must be able to read
constexpr int kGlance = 6;          // measured frames (every other frame: 0.2 s) a thing may cover
constexpr double kKnockBack = 0.8;  // seconds the camera takes to settle after a knock-back
constexpr double kNewborn = 0.6;    // seconds a filled-up battery takes to leave the head's spot

class ScreenSpaceTest : public testing_support::PhoneFixture {
 protected:
  // Failures are collected per kind and reported once, with the first few frames that had them.
  struct Findings {
    int frames = 0;
    std::vector<std::string> offScreen, blocked, trackHidden;
    size_t longest = 0;
    std::vector<int> linkCovered = std::vector<int>(kMaxLinks, 0);  // measured frames in a row
    int aheadCovered = 0;
    double knockedAt = -1;
    int fillFrames = 0;
    float smallestRocket = kHeight;
    // Links more than half hidden by the one behind them, for longer than a glance (a battery
    // that just filled up is born on the head's spot and takes a moment to move back).
    std::vector<int> linkCrowded = std::vector<int>(kMaxLinks, 0);
    std::vector<std::string> crowded;
    float leastSeen = 1;
    double grownAt = -1;  // when the test last filled a battery up
  };

  static void Note(std::vector<std::string>& list, std::string what) {
    if (list.size() < 6) list.push_back(std::move(what));
  }

  // Plays level `level` to its finish and measures every other frame of the run.
  Findings PlayAndMeasure(int level) {
    scenes::RegisterScenes();
    GameConstants::Instance().currentLevelNo = level;
    eng().LoadSceneNow(scenes::kGameScene);
    Seconds(1);
    game::GameManager* gm = game::GameManager::inst.get();
    EXPECT_TRUE(gm);
    if (!gm) return {};
    auto* pc = gm->player->gameObject().GetComponent<game::PlayerController>();
    const float bannerTop = sdk::AdBannerStrip::kHeight * kHeight / 1920.0f;

    Findings f;
    const engine::Vector2 start{kWidth * 0.5f, kHeight * 0.3f};
    engine::InputWriter::TouchDown(0, start);
    Frames(1);
    double lastGrow = 0;
    for (int frame = 0; frame < 60 * 90 && !GameConstants::reachEnd; ++frame) {
      // Edge to edge and back every four seconds; the drag clamps at the track's edges.
      const float t = static_cast<float>(frame) / 60.0f;
      engine::InputWriter::TouchMove(0,
                                     start + engine::Vector2{260.0f * std::sin(t * 1.57f) + 1, 0});
      const double now = engine::Time::time();
      if (GameConstants::LevelStarted && pc->BodyParts.size() < kMaxLinks && now - lastGrow > 0.3) {
        pc->AddNewBattery();
        lastGrow = now;
        f.grownAt = now;
      }
      Frames(1);
      if (frame % 2 || !GameConstants::LevelStarted || GameConstants::reachEnd) continue;
      Measure(*pc, bannerTop, gm->endPosition() ? gm->endPosition()->position().z : 1e9f, f);
    }
    engine::InputWriter::TouchUp(0);
    Frames(1);
    EXPECT_TRUE(GameConstants::reachEnd) << "the run did not reach the finish";
    MeasureFilling(*pc, f);
    return f;
  }

  // From the set-down to the launch: while batteries are poured in, the rocket stands at least
  // a fifth of the screen tall.
  void MeasureFilling(game::PlayerController& pc, Findings& f) {
    engine::Transform* rocket = pc.rocketObject() ? &pc.rocketObject()->transform() : nullptr;
    ASSERT_TRUE(rocket);
    for (int frame = 0; frame < 60 * 60 && !(pc.heightBar && pc.heightBar->activeSelf()); ++frame) {
      Frames(1);
      engine::GameObject* platform = pc.endPlatformObject();
      auto* fill = platform ? platform->GetComponent<engine::Animator>() : nullptr;
      if (!fill || !fill->GetBool("Fill")) continue;
      ++f.fillFrames;
      const ScreenRect rect = testing_support::ScreenRectOf(*engine::Camera::main(), *rocket);
      f.smallestRocket = std::min(f.smallestRocket, rect.height());
    }
  }

  static void Measure(game::PlayerController& pc, float bannerTop, float endZ, Findings& f) {
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return;
    ++f.frames;
    const std::string when = "at " + std::to_string(engine::Time::time()) + " s";
    std::vector<engine::Transform*> links;
    for (auto& ref : pc.BodyParts)
      if (engine::GameObject* link = ref.get(); link && links.size() < kMaxLinks)
        links.push_back(&link->transform());
    f.longest = std::max(f.longest, pc.BodyParts.size());
    const engine::Transform& player = pc.transform();
    auto partOfChain = [&](const engine::MeshRenderer& r) {
      for (auto& ref : pc.BodyParts)
        if (engine::GameObject* link = ref.get();
            link && r.transform().IsChildOf(link->transform()))
          return true;
      return r.transform().IsChildOf(player);
    };
    for (size_t i = 0; i < links.size(); ++i) {
      ScreenRect rect = testing_support::ScreenRectOf(*cam, *links[i]);
      if (rect.empty() || rect.behind || rect.minX < 0 || rect.maxX > kWidth ||
          rect.minY < bannerTop || rect.maxY > kHeight)
        Note(f.offScreen, "link " + std::to_string(i) + " of " + std::to_string(links.size()) +
                              " " + when + ": " + rect.Describe());
      const Vector3 centre = links[i]->position() + Vector3{0, 0.6f, 0};
      std::vector<std::string> cover =
          testing_support::OpaqueOnSightLine(*cam, centre, partOfChain);
      f.linkCovered[i] = cover.empty() ? 0 : f.linkCovered[i] + 1;
      if (f.linkCovered[i] > kGlance)
        Note(f.blocked, "'" + cover.front() + "' hides link " + std::to_string(i) + " " + when);
    }
    for (size_t i = links.size(); i < kMaxLinks; ++i) f.linkCovered[i] = 0;
    // Each link against the one behind it in the chain, which stands nearer the camera: at
    // least half of its outline (the projection of its bounds) must show, or links cannot be
    // counted.
    const bool grown = engine::Time::time() - f.grownAt < kNewborn;
    for (size_t i = 0; i + 1 < links.size() && i + 1 < pc.BodyParts.size() && !grown; ++i) {
      const ScreenRect a = testing_support::ScreenRectOf(*cam, *links[i]);
      engine::GameObject* behind = pc.BodyParts[i + 1].get();
      if (!behind || a.empty()) continue;
      const ScreenRect b = testing_support::ScreenRectOf(*cam, behind->transform());
      const float w = std::min(a.maxX, b.maxX) - std::max(a.minX, b.minX);
      const float h = std::min(a.maxY, b.maxY) - std::max(a.minY, b.minY);
      const float area = (a.maxX - a.minX) * (a.maxY - a.minY);
      const float seen = w > 0 && h > 0 && area > 0 ? 1 - w * h / area : 1;
      f.linkCrowded[i] = seen < 0.5f ? f.linkCrowded[i] + 1 : 0;
      if (f.linkCrowded[i] > kGlance) {
        f.leastSeen = std::min(f.leastSeen, seen);
        Note(f.crowded, "link " + std::to_string(i) + " shows " +
                            std::to_string(static_cast<int>(seen * 100)) + "% " + when);
      }
    }
    // The middle of the track far ahead, up to the end platform where the rockets stand: on
    // screen and in plain sight (the level's own pieces on it are what there is to read).
    const Vector3 ahead{0, 0.05f, player.position().z + kAhead};
    if (ahead.z > endZ - 8) return;
    const Vector3 s = cam->WorldToScreenPoint(ahead);
    // A knock-back from an obstacle throws the player back under the lagging camera for a moment.
    if (auto* move = pc.GetComponent<game::PlayerMovement>(); move && move->moveBack)
      f.knockedAt = engine::Time::time();
    const bool settled = engine::Time::time() - f.knockedAt > kKnockBack;
    if (settled && (s.z <= 0 || s.x < 0 || s.x > kWidth || s.y < bannerTop || s.y > kHeight))
      Note(f.trackHidden, "the track " + std::to_string(kAhead) + " ahead is off screen " + when +
                              " (" + std::to_string(s.x) + ", " + std::to_string(s.y) + ", " +
                              std::to_string(s.z) + ")");
    std::vector<std::string> cover =
        testing_support::OpaqueOnSightLine(*cam, ahead, [](const engine::MeshRenderer& r) {
          for (const engine::Transform* t = &r.transform(); t; t = t->parent())
            if (t->name() == "Track" || t->name() == "Pieces") return true;
          return false;
        });
    f.aheadCovered = cover.empty() ? 0 : f.aheadCovered + 1;
    if (f.aheadCovered > kGlance)
      Note(f.trackHidden, "'" + cover.front() + "' stands across the track " + when);
  }
};

std::string Lines(const std::vector<std::string>& list) {
  std::string out;
  for (const std::string& line : list) out += "\n  " + line;
  return out;
}

// Level 1 is the first thing every player meets; level 11 has every kind of piece.
class ScreenSpaceLevels : public ScreenSpaceTest, public ::testing::WithParamInterface<int> {};

TEST_P(ScreenSpaceLevels, TheWholeChainAndTheTrackAheadAreInPlainSight) {
  Findings f = PlayAndMeasure(GetParam());
  ASSERT_GT(f.frames, 300) << "too short a run to say anything";
  EXPECT_GE(f.longest, kMaxLinks);
  EXPECT_TRUE(f.offScreen.empty()) << "links off screen:" << Lines(f.offScreen);
  EXPECT_TRUE(f.blocked.empty()) << "the chain hidden:" << Lines(f.blocked);
  EXPECT_TRUE(f.trackHidden.empty()) << "the track ahead unreadable:" << Lines(f.trackHidden);
  EXPECT_TRUE(f.crowded.empty()) << "links mostly hidden by the one behind them:"
                                 << Lines(f.crowded);
  EXPECT_GT(f.fillFrames, 30) << "the rocket was never seen filling";
  EXPECT_GE(f.smallestRocket, kHeight / 5.0f) << "the rocket is too small on screen while it fills";
}

INSTANTIATE_TEST_SUITE_P(Shipped, ScreenSpaceLevels, ::testing::Values(1, 11));

// The view stays readable when the camera is thrown about: level 5 with the finger let go in
// front of an obstacle, the head bouncing off it again and again, and the head held at either
// edge of the track. The middle of the track must stay on screen, above the banner, from the
// head to kSteady units ahead.
class CameraViewTest : public ScreenSpaceTest {
 protected:
  static constexpr float kSteady = 30;

  game::PlayerController* StartLevel5() {
    scenes::RegisterScenes();
    GameConstants::Instance().currentLevelNo = 5;
    eng().LoadSceneNow(scenes::kGameScene);
    Seconds(1);
    game::GameManager* gm = game::GameManager::inst.get();
    if (!gm) return nullptr;
    return gm->player->gameObject().GetComponent<game::PlayerController>();
  }

  // Where the track's middle line from the head to `ahead` units on leaves the screen, if it does.
  static std::string OffScreen(const game::PlayerController& pc, float ahead) {
    const engine::Camera* cam = engine::Camera::main();
    const float bannerTop = sdk::AdBannerStrip::kHeight * kHeight / 1920.0f;
    for (float k = 0; k <= ahead; k += 5) {
      const Vector3 s = cam->WorldToScreenPoint({0, 0.05f, pc.transform().position().z + k});
      if (s.z <= 0 || s.x < 0 || s.x > kWidth || s.y < bannerTop || s.y > kHeight)
        return std::to_string(static_cast<int>(k)) + " units ahead lands at (" +
               std::to_string(static_cast<int>(s.x)) + ", " +
               std::to_string(static_cast<int>(s.y)) + ") at " +
               std::to_string(engine::Time::time()) + " s";
    }
    return {};
  }
};

TEST_F(CameraViewTest, RepeatedKnockBacksLeaveTheTrackAheadInView) {
  game::PlayerController* pc = StartLevel5();
  ASSERT_TRUE(pc);
  auto* move = pc->GetComponent<game::PlayerMovement>();
  // A nudge starts the run, then the finger lets go: the chain runs on in the middle lane, into
  // the obstacle there.
  engine::InputWriter::TouchDown(0, {270, 300});
  Frames(1);
  engine::InputWriter::TouchMove(0, {271, 300});
  Frames(1);
  engine::InputWriter::TouchUp(0);
  ASSERT_TRUE(RunUntil([&] { return move->moveBack; }, 60 * 30)) << "never met the obstacle";
  int bounces = 0;
  float low = kHeight, high = 0;  // where the track kSteady ahead is drawn, in pixels up
  bool back = true;
  std::vector<std::string> lost;
  for (int frame = 0; frame < 60 * 4; ++frame) {
    Frames(1);
    if (move->moveBack && !back) ++bounces;
    back = move->moveBack;
    if (std::string where = OffScreen(*pc, kSteady); !where.empty()) Note(lost, where);
    if (frame < 60 * 1.5) continue;  // the first bounces: the view leans in once
    const engine::Camera* cam = engine::Camera::main();
    const float y = cam->WorldToScreenPoint({0, 0.05f, pc->transform().position().z + kSteady}).y;
    low = std::min(low, y);
    high = std::max(high, y);
  }
  EXPECT_GE(bounces, 4) << "the head was meant to keep bouncing off the obstacle";
  // Then each bounce may nudge the view, not swing it: the track ahead moves by less than an
  // eighth of the screen.
  EXPECT_LT(high - low, kHeight / 8.0f)
      << "the track ahead swings from " << low << " to " << high << " px with every bounce";
  EXPECT_TRUE(lost.empty()) << "the track ahead left the view:" << Lines(lost);
}

TEST_F(CameraViewTest, TheTrackStaysInViewWithTheHeadAtEitherEdge) {
  game::PlayerController* pc = StartLevel5();
  ASSERT_TRUE(pc);
  auto* move = pc->GetComponent<game::PlayerMovement>();
  const engine::Vector2 start{kWidth * 0.5f, kHeight * 0.3f};
  engine::InputWriter::TouchDown(0, start);
  Frames(1);
  for (float side : {1.0f, -1.0f}) {
    SCOPED_TRACE(side > 0 ? "right edge" : "left edge");
    // Far enough to be held on the edge; then a second for the camera to settle there.
    engine::InputWriter::TouchMove(0, start + engine::Vector2{side * 260.0f, 0});
    Seconds(1.5);
    EXPECT_NEAR(pc->transform().position().x, side * move->xLimit, 1e-3f);
    std::vector<std::string> lost;
    for (int frame = 0; frame < 60; ++frame) {
      Frames(1);
      if (std::string where = OffScreen(*pc, kAhead); !where.empty()) Note(lost, where);
    }
    EXPECT_TRUE(lost.empty()) << "the track's middle left the view:" << Lines(lost);
  }
  engine::InputWriter::TouchUp(0);
}

}  // namespace
