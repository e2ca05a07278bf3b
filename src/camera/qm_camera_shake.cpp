#include "camera/qm_camera_shake.h"

#include "engine/launch_statics.h"

namespace game {

engine::Ref<qm_cameraShake> qm_cameraShake::Instance;

namespace {
// Back to these at every launch.
const engine::PerLaunch kPerLaunch{
    [] { engine::LaunchStatics::Keep("qm_cameraShake::Instance", qm_cameraShake::Instance); }};
}  // namespace

void qm_cameraShake::Awake() {
  Instance = this;
}
void qm_cameraShake::OnEnable() {
  Instance = this;
}

void qm_cameraShake::Shake(float magnitude) {
  shakeMagnitude = magnitude;
  initialRotation = transform().rotation();
}

void qm_cameraShake::ApplyShake() {
  if (!(shakeMagnitude > 0.01f)) return;
  // Drawn in x, y, z order so a seeded run shakes the same way every time.
  float x = shake_x ? engine::Random::Range(-shakeMagnitude, shakeMagnitude) : 0.0f;
  float y = shake_y ? engine::Random::Range(-shakeMagnitude, shakeMagnitude) : 0.0f;
  float z = shake_z ? engine::Random::Range(-shakeMagnitude, shakeMagnitude) : 0.0f;
  transform().SetRotation(transform().rotation() * engine::Quat::Euler(x, y, z));
  // At 93 percent, a shake of 0.2 needs 42 applications to fall below the 0.01 cut-off.
  shakeMagnitude = shakeMagnitude * static_cast<float>(duration) / 100.0f;
}

void qm_cameraShake::FixedUpdate() {
  if (managedExternally) return;
  // Returning to the stored rotation first keeps the random turns from adding up.
  transform().SetRotation(initialRotation);
  ApplyShake();
}

}  // namespace game
