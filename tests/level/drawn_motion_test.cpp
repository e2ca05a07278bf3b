// A run of the first level at 60 frames a second, as the window draws it: the chain and the
// camera, which the physics step moves at 50 Hz, must be drawn moving forward by an even amount
// every frame, never standing still on the frames without a step; and drawing them so must not
// change the run itself by a single bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/render_system.h"
#include "level/game_manager.h"
#include "level/player_controller.h"
#include "scenes/game_scene.h"
#include "scenes/scenes.h"
#include "state/game_constants.h"
#include "support/game_fixture.h"

namespace {

using engine::Vector3;

game::PlayerController* Chain() {
  auto* gm = game::GameManager::inst.get();
  return gm ? gm->playerController.get() : nullptr;
}

// Reads the poses while the frame's render list is built, which is what gets drawn.
class DrawnPoses : public engine::Component, public engine::RenderContributor {
 public:
  std::vector<float> headZ, cameraZ;
  void OnEnable() override { engine::RenderSystem::Get().Add(this); }
  void OnDisable() override { engine::RenderSystem::Get().Remove(this); }
  void Contribute(engine::RenderList&) override {
    game::PlayerController* pc = Chain();
    if (!pc || pc->BodyParts.empty() || !engine::Camera::main()) return;
    headZ.push_back(pc->BodyParts.front()->transform().position().z);
    cameraZ.push_back(engine::Camera::main()->transform().position().z);
  }
};

struct Stride {
  float smallest = 1e9f, largest = -1e9f;
};
Stride StridesOf(const std::vector<float>& z) {
  Stride s;
  for (size_t i = 1; i < z.size(); ++i) {
    s.smallest = std::min(s.smallest, z[i] - z[i - 1]);
    s.largest = std::max(s.largest, z[i] - z[i - 1]);
  }
  return s;
}

class DrawnMotionTest : public testing_support::GameFixture {
 protected:
  engine::LaunchConfig Config() override {
    engine::LaunchConfig config;
    config.smoothFixedSteps = smooth_;
    return config;
  }
  // A fresh launch in level 1, the run started by a thumb's drag.
  void StartRun(bool smooth) {
    smooth_ = smooth;
    Relaunch();
    scenes::RegisterScenes();
    game::GameConstants::Instance().currentLevelNo = 1;
    eng().LoadSceneNow(scenes::kGameScene);
    Seconds(1);
    engine::InputWriter::TouchDown(0, {540, 500});
    Frames(1);
    for (int i = 1; i <= 5; ++i) {
      engine::InputWriter::TouchMove(0, {540.0f + 10.0f * static_cast<float>(i), 500});
      Frames(1);
    }
    engine::InputWriter::TouchUp(0);
    ASSERT_TRUE(game::GameConstants::LevelStarted);
  }
  bool smooth_ = false;
};

TEST_F(DrawnMotionTest, TheChainAndTheCameraAdvanceEvenlyEveryFrame) {
  for (bool smooth : {true, false}) {
    SCOPED_TRACE(smooth ? "smoothed" : "as the steps left them");
    StartRun(smooth);
    Seconds(1.5);  // up to speed, the camera caught up
    auto* poses = engine::GameObject::Create("Poses")->AddComponent<DrawnPoses>();
    Frames(120);
    ASSERT_GE(poses->headZ.size(), 100u);
    const Stride head = StridesOf(poses->headZ), camera = StridesOf(poses->cameraZ);
    if (smooth) {
      // 20 units a second is a third of a unit a frame.
      EXPECT_NEAR(head.smallest, 1.0f / 3.0f, 0.02f);
      EXPECT_NEAR(head.largest, 1.0f / 3.0f, 0.02f);
      EXPECT_GT(camera.smallest, 0.75f * camera.largest);
    } else {
      // What the player saw before: one frame in six with no motion at all.
      EXPECT_NEAR(head.smallest, 0.0f, 1e-4f);
      EXPECT_NEAR(camera.smallest, 0.0f, 1e-4f);
    }
  }
}

TEST_F(DrawnMotionTest, TheRunIsTheSameToTheBitWhetherItIsDrawnSmoothedOrNot) {
  std::vector<std::vector<float>> runs;
  for (bool smooth : {false, true}) {
    StartRun(smooth);
    std::vector<float>& trace = runs.emplace_back();
    // Steer left and right on the way, and record where the logic has everything each frame.
    for (int frame = 0; frame < 60 * 40 && !game::GameConstants::reachEnd; ++frame) {
      if (frame % 90 == 0) engine::InputWriter::TouchDown(1, {540, 400});
      if (frame % 90 > 0 && frame % 90 < 30)
        engine::InputWriter::TouchMove(
            1, {540.0f + ((frame / 90) % 2 ? -4.0f : 4.0f) * static_cast<float>(frame % 90), 400});
      if (frame % 90 == 30) engine::InputWriter::TouchUp(1);
      Frames(1);
      game::PlayerController* pc = Chain();
      ASSERT_TRUE(pc);
      auto put = [&trace](const Vector3& p) { trace.insert(trace.end(), {p.x, p.y, p.z}); };
      put(pc->transform().position());
      for (const auto& link : pc->BodyParts) put(link->transform().position());
      put(engine::Camera::main()->transform().position());
      const engine::Quaternion r = engine::Camera::main()->transform().rotation();
      trace.insert(trace.end(), {r.x, r.y, r.z, r.w, static_cast<float>(pc->BodyParts.size())});
    }
    EXPECT_TRUE(game::GameConstants::reachEnd);
  }
  ASSERT_EQ(runs[0].size(), runs[1].size());
  EXPECT_TRUE(runs[0] == runs[1]);
}

}  // namespace
