/*
 * Spins the model at a pace independent of frame rate, and runs an endless coroutine over its
 * children.
 */
#include "level/rotate_model.h"

namespace game {

void RotateModel::Update() {
  transform().Rotate(rotaionAngles * speed * engine::Time::deltaTime());
}

void RotateModel::StartFilling() {
  StartCoroutine(LightUp());
}

engine::Routine RotateModel::LightUp() {
  int i = 0;
  while (true) {
    engine::Transform& t = transform();
    if (i < t.childCount()) t.GetChild(i)->gameObject().SetActive(true);
    co_await engine::Seconds(0.1);
    ++i;
    // The count is read afresh because children may change during the wait. With three, all go
    // dark 0.3 s after the first lights.
    engine::Transform& now = transform();
    if (i >= now.childCount()) {
      for (int c = now.childCount() - 1; c >= 0; --c)
        now.GetChild(c)->gameObject().SetActive(false);
      i = 0;
    }
  }
}

}  // namespace game
