// A decaying random rotation of the camera. Either it shakes by itself every physics step, or
// the follow camera on the same object applies it at the end of its own step.
#pragma once

#include "platform/engine.h"

namespace game {

class qm_cameraShake : public engine::Component {
 public:
  static engine::Ref<qm_cameraShake> Instance;

  bool managedExternally = false;
  bool shake_x = true;
  bool shake_y = true;
  bool shake_z = true;
  int32_t duration = 93;  // percent of the magnitude kept after each application

  void Shake(float magnitude);
  void LittleShake() { Shake(0.2f); }
  void MediumShake() { Shake(0.8f); }
  void BigShake() { Shake(1.5f); }
  // One step of the shake: turns the camera by a random angle and decays the magnitude.
  void ApplyShake();
  void ResetRotation() { initialRotation = engine::Quat::Identity(); }

  float magnitude() const { return shakeMagnitude; }

  void Awake() override;
  void OnEnable() override;
  void FixedUpdate() override;

 private:
  float shakeMagnitude = 0;
  engine::Quaternion initialRotation = engine::Quat::Identity();
};

}  // namespace game
