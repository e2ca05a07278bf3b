// The game scene's main camera: frames its targets from behind at an offset, eases towards that
// place, takes a fixed rotation, then looks at the track's centre line at the first target's
// height and depth. The level run steers it by writing the public fields on Instance; every
// change takes effect at the next step.
#pragma once

#include <vector>

#include "platform/engine.h"

namespace game {

class qm_cameraShake;

class qm_advancedCamFollow : public engine::Component {
 public:
  static engine::Ref<qm_advancedCamFollow> Instance;

  bool endView = false;  // follow once per frame after all updates, goal x forced to 0
  std::vector<engine::Ref<engine::Transform>> targets;
  float laziness = 10;
  float minDistance = 10;
  bool useLimits = false;
  bool followTargetsCenter = true;
  bool firstFrameWithoutDamping = true;
  bool isFirstFrame = true;
  bool manageCamShake = false;
  engine::Vector3 generalRotationOffset{25, 0, 0};
  engine::Vector3 generalOffset{0, 0, 0};

  void calculateScreenLimits();
  void UpdateAspectRatio();
  void CalculateCenterAndDistance();

  // Sets target 0, growing the list if it is empty.
  void SetMainTarget(engine::Transform* target);

  engine::Vector3 goal() const { return whereCameraShouldBe; }
  engine::Vector3 framedCenter() const { return center; }

  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void FixedUpdate() override;
  void LateUpdate() override;

 private:
  void FollowStep();
  engine::Transform* Target(size_t i) const;

  float greatestDistance = 1;
  engine::Vector3 center{0, 0, 0};
  engine::Ref<engine::BoxCollider> limits;
  float screen_up = 0, screen_down = 0, screen_left = 0, screen_right = 0;
  engine::Vector3 whereCameraShouldBe{0, 0, 0};
  float aspectRatio = 1;
  float tanFieldOfView = 1;
  engine::Ref<qm_cameraShake> shakeScript;
  bool warningAlreadyShown = false;
};

}  // namespace game
