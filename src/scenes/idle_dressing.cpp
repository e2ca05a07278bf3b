#include "scenes/idle_dressing.h"

#include <algorithm>
#include <cmath>

#include "idle/idle_rocket.h"

namespace scenes {

engine::Rect FigureOnScreen(const engine::Camera& cam, engine::Vector3 feet, float height,
                            float halfWidth) {
  engine::Rect r;
  r.min = {1e9f, 1e9f};
  r.max = {-1e9f, -1e9f};
  for (float up : {0.0f, height})
    for (float side : {-halfWidth, halfWidth})
      for (float depth : {-halfWidth, halfWidth}) {
        const engine::Vector3 s = cam.WorldToScreenPoint(feet + engine::Vector3{side, up, depth});
        r.min = glm::min(r.min, engine::Vector2(s));
        r.max = glm::max(r.max, engine::Vector2(s));
      }
  return r;
}

void ScreenAnchor::LateUpdate() {
  if (!camera_) camera_ = engine::Camera::main();  // looked up once, not every frame
  engine::Camera* cam = camera_.get();
  engine::Transform* t = target.get();
  engine::Transform& self = transform();
  if (self.childCount() == 0) return;
  bool visible = cam && t && (!shownWhile || shownWhile->activeInHierarchy());
  if (visible) {
    engine::Vector3 screen = cam->WorldToScreenPoint(t->position() + worldOffset);
    visible = screen.z > 0;
    if (visible) {
      if (engine::Transform* who = avoid.get()) {
        // Over the character? Then just above its head, where it reads and hides nothing.
        const engine::Rect figure =
            FigureOnScreen(*cam, who->position(), avoidHeight, avoidHalfWidth);
        engine::RectTransform* rect = engine::RectTransform::On(gameObject());
        const engine::Vector2 half =
            rect ? 0.5f * (rect->rect().size() * self.lossyScale().x) : engine::Vector2{0, 0};
        const bool over = screen.x + half.x > figure.min.x && screen.x - half.x < figure.max.x &&
                          screen.y + half.y > figure.min.y && screen.y - half.y < figure.max.y;
        if (over) screen.y = figure.max.y + half.y + 2;
      }
      self.SetPosition(engine::Vector3(screen.x, screen.y, 0));
    }
  }
  engine::GameObject& content = self.children()[0]->gameObject();
  if (content.activeSelf() != visible) content.SetActive(visible);
}

void CashHint::Update() {
  const game::IdleRocket* r = rocket.get();
  if (transform().childCount() == 0) return;
  engine::GameObject& shown = transform().GetChild(0)->gameObject();
  const bool waiting = r && r->cashIndex > 0;
  if (shown.activeSelf() != waiting) shown.SetActive(waiting);
  if (!waiting) return;
  const float k = 1.0f + 0.08f * std::sin(engine::Time::unscaledTime() * 6.0f);
  shown.transform().SetLocalScale({k, 1, k});
}

}  // namespace scenes
