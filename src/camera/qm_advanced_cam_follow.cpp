/*
 * Eases the camera towards a point behind the centre of its targets' colliders, then turns it.
 * Both update callbacks lead to the same FollowStep, and endView decides which of them runs it. A
 * step goes in a fixed order: centre, distance, goal, eased position, rotation, and last the
 * shake, because each rotation set before it replaces the camera's whole orientation. The optional
 * limits clamp the centre before the goal is derived from it.
 */
#include "camera/qm_advanced_cam_follow.h"

#include <algorithm>
#include <cmath>

#include "camera/qm_camera_shake.h"
#include "engine/launch_statics.h"

namespace game {

using engine::Vector3;

engine::Ref<qm_advancedCamFollow> qm_advancedCamFollow::Instance;

namespace {
// Back to these at every launch.
const engine::PerLaunch kPerLaunch{[] {
  engine::LaunchStatics::Keep("qm_advancedCamFollow::Instance", qm_advancedCamFollow::Instance);
}};
}  // namespace

void qm_advancedCamFollow::Awake() {
  Instance = this;
}
// Claims Instance again, so a camera switched back on takes over from one that registered
// meanwhile.
void qm_advancedCamFollow::OnEnable() {
  Instance = this;
}

void qm_advancedCamFollow::SetMainTarget(engine::Transform* target) {
  if (targets.empty()) targets.resize(1);
  targets[0] = target;
}

engine::Transform* qm_advancedCamFollow::Target(size_t i) const {
  return i < targets.size() ? targets[i].get() : nullptr;
}

void qm_advancedCamFollow::Start() {
  calculateScreenLimits();
  UpdateAspectRatio();
  if (useLimits) {
    if (auto* box = GetComponent<engine::BoxCollider>()) {
      limits = box;
    } else {
      const char* text =
          "Warning from qm_multipleCamFollow: if 'useLimits' is checked, Camera has to have a box "
          "collider defining the bounds";
      engine::Debug::LogWarning(text);
      engine::Debug::Log(text);
      useLimits = false;
    }
  }
  // Once managedExternally is set, the shake's own FixedUpdate returns early. Otherwise it would
  // put its stored rotation back and compete with the one set in FollowStep.
  auto* shake = GetComponent<qm_cameraShake>();
  shakeScript = shake;
  if (followTargetsCenter && shake && shake->enabled()) {
    manageCamShake = true;
    shake->managedExternally = true;
  } else {
    manageCamShake = false;
  }
}

void qm_advancedCamFollow::calculateScreenLimits() {
  engine::Camera* cam = engine::Camera::main();
  if (!cam) return;
  // For a camera looking along z, this is the depth of the world plane z = 0, so the two corners
  // are measured on that plane.
  float z = -cam->transform().position().z;
  Vector3 low = cam->ScreenToWorldPoint({0, 0, z});
  Vector3 high = cam->ScreenToWorldPoint({static_cast<float>(engine::Screen::width()),
                                          static_cast<float>(engine::Screen::height()), z});
  // screen_up holds the y at screen pixel 0 and screen_down the y at full height, so a height is
  // down minus up.
  screen_up = low.y;
  screen_left = low.x;
  screen_down = high.y;
  screen_right = high.x;
}

void qm_advancedCamFollow::UpdateAspectRatio() {
  aspectRatio =
      static_cast<float>(engine::Screen::width()) / static_cast<float>(engine::Screen::height());
  engine::Camera* cam = engine::Camera::main();
  float fov = cam ? cam->fieldOfView : 60.0f;
  // The factor turns degrees into radians, and the half angle is taken: 60 degrees gives about
  // 0.577.
  tanFieldOfView = std::tan(fov * 0.017453292f * 0.5f);
}

void qm_advancedCamFollow::CalculateCenterAndDistance() {
  UpdateAspectRatio();
  engine::Transform* first = Target(0);
  Vector3 low{0, 0, 0}, high{0, 0, 0};
  // A missing first target counts as no targets at all; the framing then holds the origin.
  if (!first) {
    if (!warningAlreadyShown) {
      engine::Debug::Log(
          "Warning: You should declare at least one target in the advancedCamFollow script");
      warningAlreadyShown = true;
    }
  } else {
    // Starting from the first target's position keeps the origin out of the box and counts that
    // target even without a collider. Other targets count only through their colliders.
    low = high = first->position();
    for (const auto& ref : targets) {
      engine::Transform* t = ref.get();
      if (!t) continue;
      auto* col = t->gameObject().GetComponent<engine::Collider>();
      if (!col) continue;
      engine::Bounds b = col->bounds();
      low = glm::min(low, b.min());
      high = glm::max(high, b.max());
    }
  }
  greatestDistance = 1;
  center = (low + high) * 0.5f;
  if (useLimits && limits) {
    calculateScreenLimits();
    float w = screen_right - screen_left;
    float h = screen_down - screen_up;
    engine::Bounds box = limits->bounds();
    auto clampAxis = [](float value, float boxCenter, float boxSize, float span) {
      // The centre may come no nearer to an edge than half the visible span. A box of 20 around 0
      // with a span of 6 allows -7 to 7; with a span of 24 the bounds cross at 2 and -2, and the
      // result is 2.
      float lowBound = boxCenter - boxSize * 0.5f + span * 0.5f;
      float highBound = boxCenter + boxSize * 0.5f - span * 0.5f;
      if (value > highBound) value = highBound;
      if (value < lowBound) value = lowBound;  // the low bound wins when the two cross
      return value;
    };
    center.x = clampAxis(center.x, box.center.x, box.size().x, w);
    center.y = clampAxis(center.y, box.center.y, box.size().y, h);
  }
}

void qm_advancedCamFollow::FixedUpdate() {
  if (!endView) FollowStep();
}

void qm_advancedCamFollow::LateUpdate() {
  if (endView) FollowStep();
}

void qm_advancedCamFollow::FollowStep() {
  CalculateCenterAndDistance();
  // With greatestDistance 1, an aspect of 0.5 and a 60 degree view the quotient is about 1.73, so
  // a minDistance of 10 decides.
  float back = std::max(greatestDistance * 0.5f / aspectRatio / tanFieldOfView, minDistance);
  whereCameraShouldBe = {center.x + generalOffset.x, center.y + generalOffset.y,
                         center.z - back + generalOffset.z};
  engine::Transform& tr = transform();
  if (firstFrameWithoutDamping && isFirstFrame) tr.SetPosition(whereCameraShouldBe);
  isFirstFrame = false;

  Vector3 p = tr.position();
  Vector3 goalNow = whereCameraShouldBe;
  // Changed on a copy, so goal() still reports the x that was worked out.
  if (endView) goalNow.x = 0;
  float x0 = p.x == 0.0f ? p.x : p.x - 0.001f;
  // Set afresh each step, which also wipes the shake added in the previous one. It shows only when
  // the LookAt below does not run.
  tr.SetEulerAngles(generalRotationOffset);
  // A laziness of 10 covers a tenth of the gap per step; from 1 down towards 0 the whole gap goes
  // at once.
  float b = engine::Mathf::Clamp01(1.0f / laziness);
  tr.SetPosition(
      {x0 + b * (goalNow.x - x0), p.y + b * (goalNow.y - p.y), p.z + b * (goalNow.z - p.z)});

  if (followTargetsCenter) {
    if (engine::Transform* first = Target(0)) {
      Vector3 fp = first->position();
      tr.LookAt(Vector3{0, fp.y, fp.z});
    }
  }
  if (manageCamShake) {
    if (qm_cameraShake* shake = shakeScript.get()) shake->ApplyShake();
  }
}

}  // namespace game
