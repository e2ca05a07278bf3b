/*
 * Projects world points into screen pixels each frame to place, shrink, fade or hide parts of the
 * idle scene's interface. ScreenAnchor and StickOverSigns work in LateUpdate and look up the main
 * camera on first need; one tests its element against a figure's box, the other tests the stick
 * against drawn boards and screen tags. StickOverSigns relies on Start having run, as its fading
 * is a share of the alphas read there. CashHint stands apart and only reads the rocket's cash
 * count.
 */
#include "scenes/idle_dressing.h"

#include <algorithm>
#include <cmath>

#include "engine/render_list.h"
#include "idle/idle_rocket.h"

namespace scenes {

// Projects the eight corners of an upright box around the figure and keeps their extremes. The
// rectangle starts inside out, so the first corner sets both ends.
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
    if (visible && worldHeight > 0) {
      if (engine::RectTransform* rect = engine::RectTransform::On(gameObject())) {
        const engine::Vector3 at = t->position() + worldOffset;
        const engine::Vector3 up{0, worldHeight * 0.5f, 0};
        const float room =
            std::abs(cam->WorldToScreenPoint(at + up).y - cam->WorldToScreenPoint(at - up).y);
        const engine::Transform* parent = self.parent();
        // The element's own scale is left out, because k replaces it; counting it would feed last
        // frame's shrink into this one.
        const float natural =
            rect->rect().size().y * (parent ? std::abs(parent->lossyScale().y) : 1.0f);
        float k = natural > 0 && std::isfinite(room) ? room / natural : 1.0f;
        // With `smallest` at 0.4, a 100 pixel element gets 0.6 for 60 pixels of room, 0.4 rather
        // than 0.2 for 20 pixels, and 1 for 150 pixels, so it never grows.
        k = std::clamp(k, std::clamp(smallest, 0.05f, 1.0f), 1.0f);
        if (std::abs(self.localScale().x - k) > 1e-4f) self.SetLocalScale({k, k, 1});
      }
    }
    if (visible) {
      if (engine::Transform* who = avoid.get()) {
        // Over the character? Then just above its head, where it reads and hides nothing.
        const engine::Rect figure =
            FigureOnScreen(*cam, who->position(), avoidHeight, avoidHalfWidth);
        engine::RectTransform* rect = engine::RectTransform::On(gameObject());
        // Measured after the scale is set above, so the overlap test uses this frame's size.
        const engine::Vector2 half =
            rect ? 0.5f * (rect->rect().size() * self.lossyScale().x) : engine::Vector2{0, 0};
        const bool over = screen.x + half.x > figure.min.x && screen.x - half.x < figure.max.x &&
                          screen.y + half.y > figure.min.y && screen.y - half.y < figure.max.y;
        // Only the height changes: a figure whose top is at 400 puts a 60 pixel tall element at
        // 432, leaving a gap of 2 pixels.
        if (over) screen.y = figure.max.y + half.y + 2;
      }
      self.SetPosition(engine::Vector3(screen.x, screen.y, 0));
    }
  }
  // The child is switched and this object keeps its own active state.
  engine::GameObject& content = self.children()[0]->gameObject();
  if (content.activeSelf() != visible) content.SetActive(visible);
}

namespace {

bool Overlap(const engine::Rect& a, const engine::Rect& b) {
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

// The screen rectangle of a drawn box mesh, from its eight corners.
engine::Rect BoxOnScreen(const engine::Camera& cam, const engine::Transform& t,
                         engine::PrimitiveMesh mesh) {
  engine::Rect r{{1e9f, 1e9f}, {-1e9f, -1e9f}};
  const engine::Matrix4 world = t.localToWorldMatrix();
  const engine::Vector3 h = engine::PrimitiveHalfSize(mesh);
  for (int corner = 0; corner < 8; ++corner) {
    // Bits 0, 1 and 2 of the corner pick the signs of x, y and z: corner 5 is +x, -y, +z.
    const engine::Vector3 local{corner & 1 ? h.x : -h.x, corner & 2 ? h.y : -h.y,
                                corner & 4 ? h.z : -h.z};
    const engine::Vector3 s =
        cam.WorldToScreenPoint(engine::Vector3(world * engine::Vector4(local, 1)));
    if (s.z <= 0) return {{0, 0}, {0, 0}};  // behind the camera: nothing to keep readable
    r.min = glm::min(r.min, engine::Vector2(s));
    r.max = glm::max(r.max, engine::Vector2(s));
  }
  return r;
}

}  // namespace

// Keeps the alphas the images start with. LateUpdate multiplies these rather than the current
// alphas, which would shrink further on each frame.
void StickOverSigns::Start() {
  if (const engine::Image* b = base.get()) baseAlpha_ = b->color.a;
  if (const engine::Image* k = knob.get()) knobAlpha_ = k->color.a;
}

bool StickOverSigns::OverSign() const {
  engine::Image* b = base.get();
  engine::Image* k = knob.get();
  if (!b || !k || !b->gameObject().activeInHierarchy()) return false;
  // The knob is what hides words; the base's faint disc leaves them readable.
  engine::RectTransform* knobRect = engine::RectTransform::On(k->gameObject());
  if (!knobRect) return false;
  const engine::Rect stick = knobRect->screenRect();
  auto covered = [&](const engine::Rect& r) { return Overlap(stick, r); };
  for (const auto& ref : tags)
    if (engine::Transform* t = ref.get(); t && t->gameObject().activeInHierarchy())
      if (engine::RectTransform* rect = engine::RectTransform::On(t->gameObject());
          rect && covered(rect->screenRect()))
        return true;
  // Tags are tested first, as their rectangles need no camera; until LateUpdate has found one, the
  // boards count as clear.
  const engine::Camera* cam = camera_.get();
  if (!cam) return false;
  for (const auto& ref : boards) {
    engine::Transform* t = ref.get();
    if (!t || !t->gameObject().activeInHierarchy()) continue;
    const auto* mesh = t->gameObject().GetComponent<engine::MeshRenderer>();
    if (mesh && covered(BoxOnScreen(*cam, *t, mesh->mesh))) return true;
  }
  return false;
}

void StickOverSigns::LateUpdate() {
  if (!camera_) camera_ = engine::Camera::main();
  engine::Image* b = base.get();
  engine::Image* k = knob.get();
  if (!b || !k) return;
  const bool shown = b->gameObject().activeInHierarchy();
  const bool over = shown && OverSign();
  // A stick that appears over a sign appears faded; one that slides onto a sign fades quickly.
  if (shown && !shown_)
    fade_ = over ? 1.0f : 0.0f;
  else
    fade_ = std::clamp(fade_ + (over ? 1.0f : -1.0f) * engine::Time::unscaledDeltaTime() / 0.12f,
                       0.0f, 1.0f);
  shown_ = shown;
  // At full fade the share is `faded` itself; halfway, with 0.25, it is 1 - 0.75 * 0.5 = 0.625.
  const float share = 1.0f - (1.0f - faded) * fade_;
  b->color.a = baseAlpha_ * share;
  k->color.a = knobAlpha_ * share;
}

void CashHint::Update() {
  const game::IdleRocket* r = rocket.get();
  if (transform().childCount() == 0) return;
  engine::GameObject& shown = transform().GetChild(0)->gameObject();
  const bool waiting = r && r->cashIndex > 0;
  if (shown.activeSelf() != waiting) shown.SetActive(waiting);
  if (!waiting) return;
  // Swings between 0.92 and 1.08 about once a second, on unscaled time so that a time scale of
  // zero does not stop it.
  const float k = 1.0f + 0.08f * std::sin(engine::Time::unscaledTime() * 6.0f);
  shown.transform().SetLocalScale({k, 1, k});
}

}  // namespace scenes
