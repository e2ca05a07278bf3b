/*
 * Steps small scenes through the engine to pin down how two kinds of follow camera and a shake
 * move the main camera. For the first kind, a frame of 0.02 seconds runs one fixed step: the
 * targets give a framed centre, the centre gives a goal, and the camera eases towards it and turns
 * to the track's centre line. The shake is reached through its static Instance and, once the
 * follow camera manages it, decays only when that camera applies it. The second kind keeps an
 * offset from one object, stays within a radius and zooms. A moved target shows in the camera's
 * transform only after another frame.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "camera/camera_follower.h"
#include "camera/qm_advanced_cam_follow.h"
#include "camera/qm_camera_shake.h"
#include "platform/engine.h"
#include "support/game_fixture.h"

namespace {

using engine::GameObject;
using engine::Vector3;
using game::qm_advancedCamFollow;
using game::qm_cameraShake;
using game::camera::CameraFollower;

class FollowCameraTest : public testing_support::GameFixture {
 protected:
  // A camera with the follow component (and optionally the shake) framing one target.
  qm_advancedCamFollow* Build(Vector3 targetAt, bool withShake = false, bool collider = false) {
    qm_advancedCamFollow* follow = nullptr;
    // The pointer is filled in by the scene's build callback, so it can be returned only after
    // LoadScene has run it.
    LoadScene(2, [&] {
      target_ = GameObject::Create("Player");
      target_->transform().SetPosition(targetAt);
      if (collider) target_->AddComponent<engine::BoxCollider>()->size = {2, 2, 2};
      cam_ = GameObject::Create("Main Camera");
      cam_->AddComponent<engine::Camera>();
      if (withShake) cam_->AddComponent<qm_cameraShake>();
      follow = cam_->AddComponent<qm_advancedCamFollow>();
      follow->targets = {&target_->transform()};
    });
    return follow;
  }
  GameObject* target_ = nullptr;
  GameObject* cam_ = nullptr;
};

TEST_F(FollowCameraTest, FirstStepJumpsToTheGoalThenEasesByOneOverLaziness) {
  qm_advancedCamFollow* cam = Build({0, 0, 50});
  cam->generalOffset = {0, 7, 0};
  eng().Frame(0.02);  // one fixed step
  // Portrait aspect with a 60 degree view frames 1 unit at under 10, so minDistance decides.
  Vector3 goal{0, 7, 40};
  // The target's depth 50 less the distance of 10 gives z 40, and the general offset lifts y to 7.
  EXPECT_TRUE(engine::Vec3::Approximately(cam->goal(), goal, 1e-4f));
  EXPECT_NEAR(cam_->transform().position().z, 40, 1e-3);

  target_->transform().SetPosition({0, 0, 60});
  eng().Frame(0.02);
  // The target's move takes the goal from 40 to 50, and the default laziness covers a tenth of the
  // gap in one step, so the camera arrives at 41.
  EXPECT_NEAR(cam_->transform().position().z, 40 + (50 - 40) * 0.1f, 1e-3);

  cam->laziness = 0.5f;  // at or below 1: the goal in one step
  eng().Frame(0.02);
  EXPECT_NEAR(cam_->transform().position().z, 50, 1e-3);
  // It looks at the centre line at the target's height and depth.
  Vector3 f = cam_->transform().forward();
  // The expected direction starts from where the camera stands after the step, since the turn has
  // to match its new position.
  Vector3 want = glm::normalize(Vector3{0, 0, 60} - cam_->transform().position());
  EXPECT_TRUE(engine::Vec3::Approximately(f, want, 1e-3f));
}

// The camera looks at the track's centre line (x = 0) at the first target's height and depth,
// not at the target itself.
TEST_F(FollowCameraTest, ItLooksAtTheCentreLineNotAtAnOffCentreTarget) {
  qm_advancedCamFollow* cam = Build({4, 1, 30});
  // With a laziness of 1 there is no easing, so the sideways position can be compared with the
  // target's x of 4 directly.
  cam->laziness = 1;
  eng().Frame(0.02);
  eng().Frame(0.02);
  const Vector3 at = cam_->transform().position();
  const Vector3 want = glm::normalize(Vector3{0, 1, 30} - at);
  EXPECT_TRUE(engine::Vec3::Approximately(cam_->transform().forward(), want, 1e-3f));
  EXPECT_NEAR(at.x, 4, 1e-2) << "it stands behind the target, turned towards the centre line";
}

// With limits, the framed centre stays inside the camera's box, half a screen in from its sides.
TEST_F(FollowCameraTest, LimitsKeepTheCentreHalfAScreenInsideTheBox) {
  qm_advancedCamFollow* cam = nullptr;
  engine::BoxCollider* box = nullptr;
  LoadScene(2, [&] {
    target_ = GameObject::Create("Player");
    target_->transform().SetPosition({100, 0, 0});  // the camera stands 10 in front of z 0
    cam_ = GameObject::Create("Main Camera");
    cam_->AddComponent<engine::Camera>();
    // The limiting box sits on the camera itself and travels with it, so the limits are relative
    // to where the camera stands when a step begins.
    box = cam_->AddComponent<engine::BoxCollider>();
    box->size = {10, 1000, 1000};
    cam = cam_->AddComponent<qm_advancedCamFollow>();
    cam->targets = {&target_->transform()};
    cam->useLimits = true;
    cam->followTargetsCenter = false;
    cam->generalRotationOffset = {0, 0, 0};
    cam->laziness = 1;
  });
  // One step puts the camera at its distance from the target first, because the screen width below
  // is measured at that depth.
  eng().Frame(0.02);
  ASSERT_TRUE(cam->useLimits);
  for (float targetX : {100.0f, -100.0f}) {
    target_->transform().SetPosition({targetX, 0, 0});
    // The screen's width in the world at the camera's depth, as the next step measures it.
    engine::Camera* view = engine::Camera::main();
    // The camera stands at negative z looking towards z 0, so the negated z is the positive depth
    // of the target's plane.
    const float depth = -cam_->transform().position().z;
    const float w = view->ScreenToWorldPoint({static_cast<float>(engine::Screen::width()),
                                              static_cast<float>(engine::Screen::height()), depth})
                        .x -
                    view->ScreenToWorldPoint({0, 0, depth}).x;
    ASSERT_GT(w, 0.0f);
    // Half the box is w / 2 + 2, and keeping half a screen (w / 2) inside leaves 2 units of travel
    // either way. A target at 100 or -100 is far beyond that, so the centre must stop exactly at
    // the edge.
    box->size = {w + 4, 1000, 1000};  // two units of room on each side
    // Read before the step, because the step moves the camera and the box with it.
    const float boxCentre = cam_->transform().position().x;
    eng().Frame(0.02);
    EXPECT_NEAR(cam->framedCenter().x, boxCentre + (targetX > 0 ? 2.0f : -2.0f), 1e-3)
        << "target at x " << targetX;
    EXPECT_NEAR(cam->framedCenter().y, 0, 1e-3) << "inside the box on y: left alone";
  }
}

// A shake step draws x, y and z in that order and turns the camera in its own frame.
TEST_F(FollowCameraTest, AShakeStepTurnsTheCameraInItsOwnFrameByAnglesDrawnXThenYThenZ) {
  Build({0, 0, 0}, true);
  qm_cameraShake* shake = qm_cameraShake::Instance.get();
  ASSERT_TRUE(shake);
  const engine::Quaternion start = engine::Quat::Euler(25, 40, 0);
  // A tilted start is needed to tell the two frames apart: from no rotation, turning in the
  // camera's own frame and in the world's would give the same result.
  cam_->transform().SetRotation(start);
  shake->Shake(1.5f);
  // The expected angles are drawn from a seeded generator, which is then set back to the same seed
  // so that ApplyShake draws the same three numbers. A different order or an extra draw in between
  // would break the match.
  engine::Random::InitState(77);
  const float x = engine::Random::Range(-1.5f, 1.5f);
  const float y = engine::Random::Range(-1.5f, 1.5f);
  const float z = engine::Random::Range(-1.5f, 1.5f);
  engine::Random::InitState(77);
  shake->ApplyShake();
  const engine::Quaternion want = start * engine::Quat::Euler(x, y, z);
  // A quaternion and its negation are the same rotation, so the absolute dot product is compared
  // with 1.
  EXPECT_NEAR(std::abs(glm::dot(cam_->transform().rotation(), want)), 1.0f, 1e-6f);
  // Each applied step keeps 93 percent of the magnitude, here 1.5 to 1.395.
  EXPECT_FLOAT_EQ(shake->magnitude(), 1.5f * 0.93f);
}

TEST_F(FollowCameraTest, BoundsOfCollidersWidenTheFramedCentre) {
  qm_advancedCamFollow* cam = Build({0, 0, 0}, false, true);
  GameObject* second = GameObject::Create("Rocket");
  second->transform().SetPosition({4, 0, 0});
  second->AddComponent<engine::BoxCollider>()->size = {2, 2, 2};
  GameObject* bare = GameObject::Create("NoCollider");
  bare->transform().SetPosition({100, 0, 0});
  // Averaging the three positions would give an x of about 34.7, so a result of 2 shows that the
  // edges of the collider bounds decide.
  cam->targets = {&target_->transform(), &second->transform(), &bare->transform()};
  eng().Frame(0.02);
  EXPECT_NEAR(cam->framedCenter().x, 2, 1e-4)
      << "(-1 .. 5) / 2; a target without a collider adds nothing";
}

TEST_F(FollowCameraTest, NoTargetFramesTheOriginAndWarnsOnce) {
  qm_advancedCamFollow* cam = Build({0, 0, 30});
  cam->targets.clear();
  // A frame this long has room for several fixed steps, which is what makes the count of one
  // warning meaningful.
  eng().Frame(0.1);
  EXPECT_EQ(log().Count("You should declare at least one target"), 1);
  EXPECT_TRUE(engine::Vec3::Approximately(cam->framedCenter(), {0, 0, 0}));
}

TEST_F(FollowCameraTest, EndViewFollowsPerFrameWithTheGoalOnTheCentreLine) {
  qm_advancedCamFollow* cam = Build({3, 0, 10});
  eng().Frame(0.02);
  cam->endView = true;
  cam->laziness = 1;
  eng().Frame(0.001);  // no fixed step in this frame; the late step still follows
  // The target stands at x 3, so reaching 0 shows that the end view ignores its sideways position.
  EXPECT_NEAR(cam_->transform().position().x, 0, 1e-4);
}

TEST_F(FollowCameraTest, ShakeDecaysByDurationAndRunsTheDocumentedNumberOfSteps) {
  Build({0, 0, 0}, true);
  qm_cameraShake* shake = qm_cameraShake::Instance.get();
  ASSERT_TRUE(shake);
  // The steps follow from 0.93 to the power n: 0.2 needs n above 41.3 to fall to 0.01, so 42; 0.8
  // needs 60.4, so 61; and 1.5 needs 69.04, so 70.
  for (auto [magnitude, steps] : {std::pair{0.2f, 42}, {0.8f, 61}, {1.5f, 70}}) {
    shake->Shake(magnitude);
    int n = 0;
    // The cap of 1000 ends the loop with a failed count if the magnitude ever stops shrinking.
    while (shake->magnitude() > 0.01f && n < 1000) {
      shake->ApplyShake();
      ++n;
    }
    EXPECT_EQ(n, steps) << magnitude;
  }
}

TEST_F(FollowCameraTest, ManagedShakeWaitsForTheFollowCamera) {
  qm_advancedCamFollow* cam = Build({0, 0, 0}, true);
  eng().Frame(0.02);  // Start has run: the shake is now managed by the follow camera
  qm_cameraShake* shake = qm_cameraShake::Instance.get();
  ASSERT_TRUE(shake->managedExternally);
  ASSERT_TRUE(cam->manageCamShake);
  // The shake stays marked as managed while its manager stops applying it, so neither side moves
  // it.
  cam->manageCamShake = false;
  shake->Shake(0.8f);
  Frames(10);
  EXPECT_FLOAT_EQ(shake->magnitude(), 0.8f) << "no decay while nobody applies it";
  cam->manageCamShake = true;
  Frames(10);
  EXPECT_LT(shake->magnitude(), 0.8f);
}

TEST_F(FollowCameraTest, UseLimitsWithoutABoxWarnsAndRunsWithoutLimits) {
  qm_advancedCamFollow* cam = nullptr;
  LoadScene(2, [&] {
    GameObject* c = GameObject::Create("Main Camera");
    c->AddComponent<engine::Camera>();
    cam = c->AddComponent<qm_advancedCamFollow>();
    cam->useLimits = true;
  });
  Frames(1);
  EXPECT_FALSE(cam->useLimits);
  // Two messages are expected within a single frame, unlike the missing-target warning, which
  // comes once.
  EXPECT_EQ(log().Count("Camera has to have a box collider"), 2);
}

class CameraFollowerTest : public testing_support::GameFixture {
 protected:
  CameraFollower* Build(Vector3 camAt, Vector3 targetAt, float lerp) {
    CameraFollower* f = nullptr;
    LoadScene(1, [&] {
      target_ = GameObject::Create("Target");
      target_->transform().SetPosition(targetAt);
      cam_ = GameObject::Create("Main Camera");
      cam_->transform().SetPosition(camAt);
      cam_->AddComponent<engine::Camera>();
      // The camera is inactive while the follower is added and filled in, so that player and
      // lerpFactor are set by the time it is switched on.
      cam_->SetActive(false);
      f = cam_->AddComponent<CameraFollower>();
      f->player = target_;
      f->lerpFactor = lerp;
      cam_->SetActive(true);
    });
    return f;
  }
  GameObject* target_ = nullptr;
  GameObject* cam_ = nullptr;
};

TEST_F(CameraFollowerTest, KeepsItsPlacedOffsetFromTheTarget) {
  Build({0, 10, -10}, {5, 0, 0}, 0.5f);
  // The offset is the camera's placed position itself, added to the target's: (0, 10, -10) + (5,
  // 0, 0). It already holds before any frame has run. Measuring the offset as camera minus target
  // would have left the camera at x 0.
  EXPECT_TRUE(engine::Vec3::Approximately(cam_->transform().position(), {5, 10, -10}));
  Frames(5);
  EXPECT_TRUE(engine::Vec3::Approximately(cam_->transform().position(), {5, 10, -10}, 1e-4f));
}

TEST_F(CameraFollowerTest, LerpFactorOneSnapsAndZeroFreezes) {
  // A factor of 3 must act like 1, so values above one do not overshoot the goal.
  for (float lerp : {1.0f, 0.0f, 3.0f}) {
    Build({0, 2, -4}, {0, 0, 0}, lerp);
    target_->transform().SetPosition({3, 0, 3});
    Frames(1);
    // The moved target (3, 0, 3) plus the offset (0, 2, -4) gives (3, 2, -1); with a factor of 0
    // the camera keeps its first position.
    Vector3 expected = lerp == 0.0f ? Vector3{0, 2, -4} : Vector3{3, 2, -1};
    EXPECT_TRUE(engine::Vec3::Approximately(cam_->transform().position(), expected, 1e-4f)) << lerp;
  }
}

TEST_F(CameraFollowerTest, StaysWithinTheRadiusOfTheOrigin) {
  Build({0, 0, -5}, {0, 0, 0}, 1.0f);
  // Unlimited, the camera would go to z 95, which is 100 less the offset of 5; the radius holds it
  // at 50 from the origin.
  target_->transform().SetPosition({0, 0, 100});
  Frames(1);
  EXPECT_NEAR(glm::length(cam_->transform().position()), 50, 1e-3);
}

TEST_F(CameraFollowerTest, ZoomWithZeroDurationIsImmediateAndNoTargetSwitchesOff) {
  CameraFollower* f = Build({0, 0, -5}, {0, 0, 0}, 0.5f);
  f->ZoomTo(40, 0);
  // No frame runs between the call and this check, so a zero duration has to set the view at once.
  EXPECT_FLOAT_EQ(engine::Camera::main()->fieldOfView, 40);
  f->ZoomDuration = 1;
  f->ZoomTo(80, 1);
  // Runs a little past the one-second zoom, so the end value is tested and not a point on the way.
  Seconds(1.2);
  EXPECT_NEAR(engine::Camera::main()->fieldOfView, 80, 1e-3);
  f->SetTarget(nullptr);
  EXPECT_FALSE(f->enabled());
}

}  // namespace
