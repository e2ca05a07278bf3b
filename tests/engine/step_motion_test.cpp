// What the fixed steps move is drawn at an even pace at any frame rate, while the logic sees only
// the poses the steps computed.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/render_system.h"
#include "platform/engine.h"
#include "support/launch_fixture.h"

using namespace engine;

namespace {

// Moves and turns its object in the physics step only, as the player and the camera do.
class StepMover : public Component {
 public:
  Vector3 velocity{0, 0, 10};
  float turnRate = 0;  // degrees per second about y
  Vector3 teleportTo{NAN, NAN, NAN};
  std::vector<float> zSeenInLateUpdate;
  void FixedUpdate() override {
    const float dt = Time::fixedDeltaTime();
    if (!std::isnan(teleportTo.x)) {
      transform().SetPosition(teleportTo);
      teleportTo = {NAN, NAN, NAN};
    } else {
      transform().SetPosition(transform().position() + velocity * dt);
    }
    if (turnRate != 0) transform().Rotate({0, turnRate * dt, 0});
  }
  void LateUpdate() override { zSeenInLateUpdate.push_back(transform().position().z); }
};

// Moves in Update, as a finger drag does.
class FrameMover : public Component {
 public:
  void Update() override { transform().Translate({Time::deltaTime() * 6, 0, 0}, true); }
};

class StepMotionTest : public testing_support::LaunchFixture {
 protected:
  LaunchConfig Config() override {
    LaunchConfig c;
    c.smoothFixedSteps = smooth_;
    return c;
  }
  void Build() {
    LoadScene(1, [this] {
      GameObject* body = GameObject::Create("Body");
      mover = body->AddComponent<StepMover>();
      body->AddComponent<Camera>();
      // The model is a child: it follows its parent's drawn pose.
      GameObject* model = GameObject::Create("Model", &body->transform());
      model->transform().SetLocalPosition({0, 1, 0});
      model->AddComponent<MeshRenderer>();
      GameObject* other = GameObject::Create("Dragged");
      other->transform().SetPosition({0, 0, 50});
      other->AddComponent<FrameMover>();
      other->AddComponent<MeshRenderer>();
    });
    Frames(1);
  }
  // Drawn poses, by the order of the renderers above.
  Vector3 DrawnModel() const { return Vector3(CurrentRenderList().meshes.at(0).world[3]); }
  Vector3 DrawnDragged() const { return Vector3(CurrentRenderList().meshes.at(1).world[3]); }
  float DrawnYaw() const {
    const Quaternion q = CurrentRenderList().camera.rotation;
    const Vector3 f = q * Vector3(0, 0, 1);
    return std::atan2(f.x, f.z) * Mathf::Rad2Deg;
  }

  bool smooth_ = true;
  StepMover* mover = nullptr;
};

TEST_F(StepMotionTest, AtSixtyFramesASecondTheDrawnBodyMovesEvenlyAndTheLogicKeepsItsSteps) {
  Build();
  Frames(2);  // under way: a start from rest is one step behind from its first step on
  float lastZ = DrawnModel().z, lastCameraZ = CurrentRenderList().camera.position.z;
  for (int i = 0; i < 120; ++i) {
    Frames(1);
    SCOPED_TRACE(i);
    // 10 units a second is 1/6 a frame, every frame, for the model and the camera alike.
    EXPECT_NEAR(DrawnModel().z - lastZ, 10.0f / 60.0f, 1e-3f);
    EXPECT_NEAR(CurrentRenderList().camera.position.z - lastCameraZ, 10.0f / 60.0f, 1e-3f);
    EXPECT_NEAR(DrawnModel().y, 1.0f, 1e-5f);
    lastZ = DrawnModel().z;
    lastCameraZ = CurrentRenderList().camera.position.z;
    // The logic only ever sees whole steps of 0.2, and the drawing is at most one step behind.
    const float logic = mover->transform().position().z;
    EXPECT_NEAR(std::remainder(logic, 0.2f), 0.0f, 1e-3f);
    EXPECT_NEAR(mover->zSeenInLateUpdate.back(), logic, 0.0f);
    EXPECT_LE(logic - DrawnModel().z, 0.2f + 1e-3f);
    EXPECT_GE(logic - DrawnModel().z, -1e-3f);
  }
}

TEST_F(StepMotionTest, WithoutSmoothingTheDrawnBodyStandsStillOnFramesWithoutAStep) {
  smooth_ = false;
  Relaunch();
  Build();
  int still = 0;
  float lastZ = DrawnModel().z;
  for (int i = 0; i < 60; ++i) {
    Frames(1);
    if (DrawnModel().z == lastZ) ++still;
    lastZ = DrawnModel().z;
  }
  EXPECT_NEAR(still, 10, 1);  // one frame in six: what the smoothing is for
}

TEST_F(StepMotionTest, TurnsAreDrawnEvenlyAndUpdateMotionAndJumpsAreDrawnWhereTheyAre) {
  Build();
  mover->velocity = {0, 0, 0};
  mover->turnRate = 90;
  Frames(2);
  float lastYaw = DrawnYaw();
  for (int i = 0; i < 30; ++i) {
    Frames(1);
    EXPECT_NEAR(DrawnYaw() - lastYaw, 1.5f, 1e-2f) << i;
    lastYaw = DrawnYaw();
    // Moved in Update: drawn exactly where the logic has it.
    auto* dragged = GameObject::Find("Dragged");
    EXPECT_EQ(DrawnDragged(), dragged->transform().position());
  }
  // A jump within one step is drawn where it lands, at once.
  mover->turnRate = 0;
  mover->teleportTo = {30, 0, 500};
  Frames(2);
  EXPECT_TRUE(Vec3::Approximately(DrawnModel(), Vector3(30, 1, 500)));
}

TEST_F(StepMotionTest, AnObjectThatStopsIsDrawnWhereItStopped) {
  Build();
  Frames(30);
  mover->velocity = {0, 0, 0};
  Frames(3);
  EXPECT_TRUE(Vec3::Approximately(DrawnModel(), mover->transform().position() + Vector3(0, 1, 0)));
}

// Slides a UI rect in the physics step, as a trigger callback might.
class StepSlider : public Component {
 public:
  void FixedUpdate() override {
    transform().SetLocalPosition(transform().localPosition() + Vector3(2, 0, 0));
  }
};

TEST_F(StepMotionTest, UiRectsMovedInAStepAreDrawnWhereTheLayoutHasThem) {
  RectTransform* rect = nullptr;
  LoadScene(2, [&] {
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    GameObject* image = GameObject::Create("Image", &canvas->transform());
    image->AddComponent<Image>();
    image->AddComponent<StepSlider>();
    rect = &RectTransform::Of(*image);
  });
  for (int i = 0; i < 12; ++i) {
    Frames(1);
    const UIQuad& quad = CurrentRenderList().quads.at(0);
    EXPECT_NEAR((quad.min.x + quad.max.x) * 0.5f, rect->screenRect().center().x, 1e-3f) << i;
  }
}

}  // namespace
