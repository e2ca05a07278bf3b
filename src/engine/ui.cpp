/*
 * Lays out UI rects, turns touches and the mouse into clicks and slider drags, and fills the
 * render list with quads and texts. UISystem::Contribute tints the graphics, drives the root
 * canvases to fit the screen, then walks each tree parent first, which also builds the list of hit
 * areas in draw order. Input and focus read that list, so they act on the most recent layout, not
 * on moves made since. Selectables and canvases list themselves with the system in Awake and leave
 * in OnDestroy. Position, anchors and reference point are tied together by RectTransform::Place,
 * which both the walk and Refresh go through.
 */
#include "engine/ui.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/input.h"
#include "engine/log.h"
#include "engine/media_system.h"

namespace engine {
namespace {

// Round the button a game controller's A would press.
constexpr Color kFocusFrameColor{1.0f, 0.86f, 0.25f, 1.0f};

Color Mul(const Color& a, const Color& b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// Bit for bit, so that a -0 written over a 0 is still written.
template <class V>
bool SameBits(const V& a, const V& b) {
  // A NaN also equals itself this way, so a matrix holding one does not defeat the caches. Every
  // byte of V is compared, so a type with padding could differ where its values agree.
  return std::memcmp(&a, &b, sizeof(V)) == 0;
}

template <class T>
void Unlist(std::vector<T*>& items, T* item) {
  // Keeps the order of the rest, which matters for canvases: their order in the list settles ties
  // in sorting order.
  items.erase(std::remove(items.begin(), items.end(), item), items.end());
}

// May return nullptr, which callers must check. Used where a lack of UI is a plain answer, such as
// queries and OnDestroy, which can run while the launch is being torn down.
UISystem* FindUI() {
  return Engine::HasCurrent() ? Engine::Current().FindSystem<UISystem>() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- RectTransform

RectTransform& RectTransform::Of(GameObject& object) {
  if (RectTransform* rt = On(object)) return *rt;
  return *object.AddComponent<RectTransform>();
}

RectTransform* RectTransform::On(const GameObject& object) {
  // The remembered one is the first that is not going: components are only ever appended, and
  // one that is going never comes back.
  if (Component* r = object.rect_; r && !r->isDestroying()) return static_cast<RectTransform*>(r);
  if (!(object.uiRoles() & kRectRole)) return nullptr;
  for (const auto& c : object.components())
    if (c->HasUIRole(kRectRole) && !c->isDestroying()) {
      object.rect_ = c.get();
      return static_cast<RectTransform*>(c.get());
    }
  return nullptr;
}

// The rect is relative to the pivot, which sits at its origin. With anchors 0 to 1 in a 1080 x
// 1920 parent, a sizeDelta of (-40, -40) and a pivot of 0.5, the size is 1040 x 1880 and the rect
// runs from (-520, -940) to (520, 940). Where anchors coincide the parent drops out and sizeDelta
// is the whole size.
Rect RectTransform::LocalRect(Vector2 parentSize) const {
  Vector2 size = (anchorMax.get() - anchorMin.get()) * parentSize + sizeDelta.get();
  Rect r;
  r.min = -pivot.get() * size;
  r.max = r.min + size;
  return r;
}

// Moves the transform along with its reference point, the spot between the anchors picked out by
// the pivot. With both anchors at x = 1 in a parent spanning -540 to 540 the point is at 540; if
// the parent grows to span -600 to 600 it moves to 600, and local.x gains 60. parentRect must
// already be up to date, so parents are placed first.
Rect RectTransform::Place(const Rect& parentRect, const Transform* parent) {
  Vector2 parentSize = parentRect.size();
  const Vector2 lo = anchorMin, hi = anchorMax;
  Vector2 ref = parentRect.min + (lo + (hi - lo) * pivot.get()) * parentSize;
  Transform& t = transform();
  Vector3 local = t.localPosition();
  bool move = false;
  if (!placed_) {
    // A fresh rect that nobody placed yet starts at its anchors.
    if (local.x == 0.0f && local.y == 0.0f && (ref.x != 0.0f || ref.y != 0.0f)) {
      local.x = ref.x;
      local.y = ref.y;
      move = true;
    }
  } else if (refParent_ == parent && ref != refPoint_) {
    // The reference point moved (parent resized, anchors or pivot changed): keep the offset.
    local.x += ref.x - refPoint_.x;
    local.y += ref.y - refPoint_.y;
    move = true;
  }
  if (move) t.SetLocalPosition(local);
  // Stored even when nothing moved. After a change of parent the local position stands and only
  // the reference is renewed, so the anchored offset is what changes then. A first placement with
  // a position other than zero works the same way.
  refPoint_ = ref;
  refParent_ = parent;
  placed_ = true;
  return LocalRect(parentSize);
}

// Climbs to the root canvas, or to the first ancestor without a RectTransform, and places each
// rect on the way back down. This gives current values between layouts, at the cost of one Place
// per level.
Rect RectTransform::Refresh() {
  if (Canvas* canvas = gameObject().GetComponent<Canvas>();
      canvas && canvas->enabled() && canvas->isRootCanvas()) {
    canvas->DriveRoot();
    // DriveRoot has just set both anchors to the same point, so the parent size plays no part and
    // zero will do.
    return LocalRect({0, 0});
  }
  Transform* parent = transform().parent();
  RectTransform* parentRect = parent ? On(parent->gameObject()) : nullptr;
  // A parent without a RectTransform counts as an empty rect at its origin, so all anchors fall on
  // that point and the size is sizeDelta alone.
  Rect outer = parentRect ? parentRect->Refresh() : Rect{};
  return Place(outer, parent);
}

Vector2 RectTransform::anchoredPosition() {
  // refPoint_ may be out of date if an anchor, the pivot or a parent changed since the last
  // layout; without this the offset would be measured from the old point.
  Refresh();
  Vector3 local = transform().localPosition();
  return Vector2(local.x, local.y) - refPoint_;
}

void RectTransform::SetAnchoredPosition(Vector2 position) {
  Refresh();
  Vector3 local = transform().localPosition();
  local.x = refPoint_.x + position.x;
  local.y = refPoint_.y + position.y;
  transform().SetLocalPosition(local);
}

Rect RectTransform::rect() {
  return Refresh();
}

Rect RectTransform::screenRect() {
  Rect r = Refresh();
  Matrix4 m = transform().localToWorldMatrix();
  // Starts inside out so that the first corner replaces both ends. The result is the upright box
  // round the turned rect: a 100 x 100 square at 45 degrees gives about 141 x 141. World x and y
  // serve as screen pixels because DriveRoot scales the root canvas to match.
  Rect out{{INFINITY, INFINITY}, {-INFINITY, -INFINITY}};
  const Vector2 corners[4] = {r.min, {r.min.x, r.max.y}, r.max, {r.max.x, r.min.y}};
  for (const Vector2& c : corners) {
    Vector4 w = m * Vector4(c, 0, 1);
    out.min = glm::min(out.min, Vector2(w.x, w.y));
    out.max = glm::max(out.max, Vector2(w.x, w.y));
  }
  return out;
}

void RectTransform::Stretch(float inset) {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  // Takes the inset off both sides: 20 in a parent 1080 wide leaves 1040. With a centred pivot
  // that is an even margin all round. The position is set last, because it is measured from the
  // anchors written above.
  sizeDelta = {-2 * inset, -2 * inset};
  SetAnchoredPosition({0, 0});
}

// ---------------------------------------------------------------- Canvas

float Canvas::scaleFactor() const {
  // At least 1, so that the logarithms below stay finite on a screen that reports no size.
  float w = static_cast<float>(std::max(1, Screen::width()));
  float h = static_cast<float>(std::max(1, Screen::height()));
  float rw = referenceResolution.x > 0 ? w / referenceResolution.x : 1.0f;
  float rh = referenceResolution.y > 0 ? h / referenceResolution.y : 1.0f;
  float m = Mathf::Clamp01(std::isnan(matchWidthOrHeight) ? 0.5f : matchWidthOrHeight);
  // Asked every frame, while the screen and the settings hardly ever change.
  const ScaleInputs inputs{rw, rh, m};
  if (!SameBits(scaleInputs_, inputs)) {
    scaleInputs_ = inputs;
    // Blends the two ratios as powers of two, so half and double cancel out. With a width ratio of
    // 0.5, a height ratio of 1 and m = 0.5 this gives 2^-0.5, about 0.71, where a plain average
    // would give 0.75.
    scale_ = std::exp2(std::log2(rw) * (1.0f - m) + std::log2(rh) * m);
  }
  return scale_;
}

bool Canvas::isRootCanvas() const {
  // A disabled canvas above does not count, so switching off an outer canvas makes the enabled
  // ones nested in it roots of their own.
  for (Transform* t = transform().parent(); t; t = t->parent())
    if (Canvas* c = t->gameObject().GetComponent<Canvas>(); c && c->enabled()) return false;
  return true;
}

void Canvas::DriveRoot() {
  float s = scaleFactor();
  Vector2 screen(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
  Transform& t = transform();
  Vector3 centre(screen * 0.5f, 0.0f);
  // Written only when they differ: a write marks every transform below as moved, and the
  // canvas is driven every frame while the screen hardly ever changes.
  Vector3 position = centre, scale{s, s, s};
  Quaternion rotation = Quat::Identity();
  Transform* p = t.parent();
  if (p) {
    // What SetPosition, SetRotation and a scale that undoes the parent's would store.
    position = p->InverseTransformPoint(centre);
    rotation = glm::normalize(glm::inverse(p->rotation()) * Quat::Identity());
    Vector3 ps = p->lossyScale();
    // A parent scaled to zero on an axis cannot be undone; the plain scale is stored there instead
    // of an infinite one.
    auto div = [](float a, float b) { return b != 0.0f ? a / b : a; };
    scale = {div(s, ps.x), div(s, ps.y), div(s, ps.z)};
  }
  if (!SameBits(t.localPosition(), position)) t.SetLocalPosition(position);
  if (!SameBits(t.localRotation(), rotation)) {
    if (p)
      t.SetRotation(Quat::Identity());  // normalised once, as `rotation` was
    else
      t.SetLocalRotation(rotation);
  }
  if (!SameBits(t.localScale(), scale)) t.SetLocalScale(scale);
  RectTransform& rt = RectTransform::Of(gameObject());
  rt.anchorMin = rt.anchorMax = rt.pivot = {0.5f, 0.5f};
  // In canvas units, so that size times scale fills the screen: at 2160 x 3840 with a scale of 2
  // the canvas is 1080 x 1920 and its centre stands at (1080, 1920).
  rt.sizeDelta = screen / s;
}

void Canvas::Awake() {
  RectTransform::Of(gameObject());
  // Written as a negated comparison so that NaN is caught too. One bad axis replaces both.
  if (!(referenceResolution.x > 0) || !(referenceResolution.y > 0)) {
    Debug::LogWarning("Canvas '" + name() +
                      "' has no usable reference resolution; it uses 1080 x 1920.");
    referenceResolution = {1080, 1920};
  }
  UISystem::Get().canvases_.push_back(this);
}

void Canvas::OnDestroy() {
  if (UISystem* ui = FindUI()) Unlist(ui->canvases_, this);
}

// ---------------------------------------------------------------- graphics

void Graphic::Awake() {
  RectTransform::Of(gameObject());
}

void Image::SetFillAmount(float amount) {
  if (std::isnan(amount)) {
    Debug::LogWarning("Fill amount of '" + name() + "' was not a number; it stays " +
                      std::to_string(fillAmount_) + ".");
    return;
  }
  fillAmount_ = Mathf::Clamp01(amount);
}

void Image::SetNativeSize() {
  UISystem& ui = UISystem::Get();
  auto it = ui.pictureSizes_.find(sprite);
  if (it == ui.pictureSizes_.end()) {
    Debug::LogWarning("Picture '" + sprite + "' has no known size; '" + name() +
                      "' keeps its size.");
    return;
  }
  RectTransform& rt = rectTransform();
  // Brings the anchors together on the lower one, so that sizeDelta is the full size and no longer
  // an addition to the parent's span. The size must have been given through UI::SetPictureSize
  // before.
  rt.anchorMax = rt.anchorMin;
  rt.sizeDelta = it->second;
}

// ---------------------------------------------------------------- selectables

void Selectable::Awake() {
  RectTransform::Of(gameObject());
  // A graphic chosen before Awake is kept; otherwise the one on the same object takes the tint, if
  // there is one.
  if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
  UISystem::Get().selectables_.push_back(this);
}

void Selectable::OnDestroy() {
  // The graphic may outlive its selectable, and Contribute tints only through listed selectables,
  // so a pressed or disabled tint would otherwise stay on it.
  if (Graphic* g = targetGraphic.get()) g->tint_ = Color::White();
  if (UISystem* ui = FindUI()) Unlist(ui->selectables_, this);
}

bool Button::Press() {
  if (!IsInteractable()) return false;
  onClick.Invoke();
  return true;
}

void Slider::Awake() {
  Selectable::Awake();
  // Brings the starting value into range and lines up the fill and handle, without telling
  // listeners.
  Set(value_, false);
}

// All value changes end here. The bounds may be given in either order. A value of 7.6 in 0 to 10
// with whole numbers becomes 8. The visuals are refreshed even when the value stays the same,
// since a changed bound moves them too, and listeners are called last, so they see the new value
// and handle.
void Slider::Set(float v, bool notify) {
  if (std::isnan(v)) {
    Debug::LogWarning("Slider '" + name() + "' was given a value that is not a number.");
    return;
  }
  float lo = std::min(min_, max_), hi = std::max(min_, max_);
  v = std::clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  bool changed = v != value_;
  value_ = v;
  UpdateVisuals();
  if (changed && notify) onValueChanged.Invoke(v);
}

void Slider::SetValue(float v) {
  Set(v, true);
}
void Slider::SetValueWithoutNotify(float v) {
  Set(v, false);
}

void Slider::SetMinValue(float v) {
  // Set only logs the warning for NaN and returns; the bound keeps its old value.
  if (std::isnan(v)) return Set(NAN, false);
  min_ = v;
  // Raising the minimum can push the value along: at 2 with a new minimum of 5 it becomes 5, and
  // listeners hear of it.
  Set(value_, true);
}

void Slider::SetMaxValue(float v) {
  if (std::isnan(v)) return Set(NAN, false);
  max_ = v;
  Set(value_, true);
}

float Slider::normalizedValue() const {
  // Avoids 0 / 0 for an empty range. A reversed range needs no special case: from 10 to 0, a value
  // of 7 gives -3 / -10 = 0.3.
  if (max_ == min_) return 0.0f;
  return Mathf::Clamp01((value_ - min_) / (max_ - min_));
}

void Slider::SetNormalizedValue(float t) {
  if (std::isnan(t)) return Set(NAN, true);
  Set(min_ + (max_ - min_) * Mathf::Clamp01(t), true);
}

void Slider::UpdateVisuals() {
  // Works by anchors along one axis, so the parts follow when the slider is resized, and the other
  // axis is left alone. At 0.25 from left to right the fill spans 0 to 0.25 with the handle at
  // 0.25; from right to left it spans 0.75 to 1 with the handle at 0.75.
  float n = normalizedValue();
  bool reverse =
      direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
  int axis =
      (direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft) ? 0
                                                                                               : 1;
  if (RectTransform* fill = fillRect.get()) {
    Vector2 lo = fill->anchorMin, hi = fill->anchorMax;
    lo[axis] = reverse ? 1.0f - n : 0.0f;
    hi[axis] = reverse ? 1.0f : n;
    fill->anchorMin = lo;
    fill->anchorMax = hi;
  }
  if (RectTransform* handle = handleRect.get()) {
    Vector2 lo = handle->anchorMin, hi = handle->anchorMax;
    lo[axis] = hi[axis] = reverse ? 1.0f - n : n;
    handle->anchorMin = lo;
    handle->anchorMax = hi;
  }
}

void Slider::DragTo(Vector2 screenPoint) {
  // Refreshes the layout before the point is taken into the slider's own space, where its turn and
  // scale no longer matter. In a rect from -100 to 100, a local x of 50 gives 0.75, or 0.25 from
  // right to left.
  Rect r = RectTransform::Of(gameObject()).rect();
  Vector3 local = transform().InverseTransformPoint(Vector3(screenPoint, transform().position().z));
  bool horizontal =
      direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
  float t = horizontal ? Mathf::InverseLerp(r.min.x, r.max.x, local.x)
                       : Mathf::InverseLerp(r.min.y, r.max.y, local.y);
  if (direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom)
    t = 1.0f - t;
  SetNormalizedValue(t);
}

// ---------------------------------------------------------------- UI helpers

bool UI::IsPointerOverUI() {
  UISystem* ui = FindUI();
  if (!ui) return false;
  // Pointer records are asked first: one that began over the UI still counts after sliding off it,
  // and a released one still counts until the next input step.
  for (const auto& p : ui->pointers_)
    if (p.beganOverUI || ui->HitTest(p.position).graphic) return true;
  for (const Touch& t : Input::touches())
    if (ui->HitTest(t.position).graphic) return true;
  return Input::mousePresent() && ui->HitTest(Input::mousePosition()).graphic;
}

bool UI::IsPointerOverUI(int pointerId) {
  UISystem* ui = FindUI();
  if (!ui) return false;
  if (auto* p = ui->FindPointer(pointerId))
    if (p->beganOverUI || ui->HitTest(p->position).graphic) return true;
  if (pointerId == kMousePointer)
    return Input::mousePresent() && ui->HitTest(Input::mousePosition()).graphic;
  for (const Touch& t : Input::touches())
    if (t.fingerId == pointerId) return ui->HitTest(t.position).graphic != nullptr;
  return false;
}

Graphic* UI::RaycastAt(Vector2 screenPoint) {
  UISystem* ui = FindUI();
  return ui ? ui->HitTest(screenPoint).graphic : nullptr;
}

// The first object in creation order called `name`, live, active and not going, for which
// `accepts` holds; only objects with a button or slider can be it, so the engine's list of those
// is read instead of every object of the launch.
template <class F>
static GameObject* FirstNamedSelectableObject(std::string_view name, F&& accepts) {
  GameObject* first = nullptr;
  for (Component* c : Engine::Current().selectableComponents()) {
    GameObject& go = c->gameObject();
    // Most buttons of a scene sit on hidden panels: that is the cheaper test, so it goes first.
    if (!go.activeInHierarchy() || go.name != name || go.isDestroying() || go.isPrototype())
      continue;
    // An object with several buttons is listed once per button; the answer is the same.
    if (first && go.creationOrder() >= first->creationOrder()) continue;
    // `accepts` runs only for an object older than the best so far, so its last true answer
    // belongs to the object returned. The callers below rely on this when they note the button
    // from inside it.
    if (accepts(go)) first = &go;
  }
  return first;
}

Button* UI::FindButton(std::string_view name) {
  // Takes an enabled button even if it is not interactable, unlike PressButton, which passes over
  // such a button and goes on to another object of the same name.
  Button* found = nullptr;
  FirstNamedSelectableObject(name, [&](const GameObject& go) {
    for (const auto& c : go.components())
      if (auto* b = detail::ComponentCast<Button>(c.get());
          b && !b->isDestroying() && b->enabled()) {
        found = b;
        return true;
      }
    return false;
  });
  return found;
}

bool UI::PressButton(std::string_view name) {
  Button* target = nullptr;
  bool blocked = false;  // a button of that name is shown but cannot be pressed
  FirstNamedSelectableObject(name, [&](const GameObject& go) {
    for (const auto& c : go.components()) {
      auto* b = detail::ComponentCast<Button>(c.get());
      if (!b || b->isDestroying()) continue;
      if (b->IsInteractable()) {
        target = b;
        return true;
      }
      if (b->enabled()) blocked = true;
    }
    return false;
  });
  if (!target) {
    Debug::LogWarning(blocked ? "Button '" + std::string(name) + "' is not interactable."
                              : "No active button is called '" + std::string(name) + "'.");
    return false;
  }
  return target->Press();
}

void UI::SetPictureSize(std::string_view picture, Vector2 size) {
  // Zero is allowed; negative sizes and NaN both fail this form of the test.
  if (!(size.x >= 0) || !(size.y >= 0)) {
    Debug::LogWarning("Picture '" + std::string(picture) + "' was given an unusable size.");
    return;
  }
  UISystem::Get().pictureSizes_[std::string(picture)] = size;
}

void UI::MoveFocus(Vector2 direction) {
  UISystem& ui = UISystem::Get();
  // Without a reachable focus, the call only puts the frame on the default button and does not
  // move on from there.
  const UISystem::Hit* from = ui.Reachable(ui.focused_.get());
  if (!from) {
    ui.FocusDefault();
    return;
  }
  const float length = glm::length(direction);
  if (!(length > 0)) return;
  const Vector2 dir = direction / length;
  const UISystem::Hit* best = nullptr;
  float bestScore = 0;
  for (const UISystem::Hit& h : ui.hits_) {
    // Reachable gives one hit per button, so comparing addresses skips the further graphics of the
    // same button, as well as covered buttons and areas without one.
    if (h.handler.get() == from->handler.get() || ui.Reachable(h.handler.get()) != &h) continue;
    const Vector2 d = h.center - from->center;
    const float along = glm::dot(d, dir);
    if (along <= 1.0f) continue;  // not that way
    // Straight ahead beats nearer but off to the side.
    const float score = along + 2.0f * std::abs(d.x * dir.y - d.y * dir.x);
    if (!best || score < bestScore) {
      best = &h;
      bestScore = score;
    }
  }
  if (best) ui.focused_ = best->handler;
}

bool UI::PressFocused() {
  UISystem& ui = UISystem::Get();
  // The first press without a reachable focus only shows where the focus is; it clicks nothing.
  if (!ui.Reachable(ui.focused_.get())) {
    ui.FocusDefault();
    return false;
  }
  auto* button = dynamic_cast<Button*>(ui.focused_.get());
  return button && button->Press();
}

Button* UI::FocusedButton() {
  UISystem& ui = UISystem::Get();
  return ui.Reachable(ui.focused_.get()) ? dynamic_cast<Button*>(ui.focused_.get()) : nullptr;
}

// ---------------------------------------------------------------- UISystem

UISystem::UISystem() {
  RenderSystem::Get().Add(this);
  // Made now, so that a click handler that plays a sound never creates a system mid-frame.
  MediaSystem::Get();
  pointers_.reserve(16);
}

UISystem::HitResult UISystem::HitTest(Vector2 point) const {
  // Hit areas are in draw order, so the search runs from the end to find the topmost first.
  for (size_t i = hits_.size(); i-- > 0;) {
    const Hit& h = hits_[i];
    Graphic* g = h.graphic.get();
    if (!g || !g->raycastTarget || !g->isActiveAndEnabled()) continue;
    Vector2 d = point - h.center;
    // Turns the offset back by the area's own angle, so an upright box test is enough. For a half
    // size of (50, 10) turned by 90 degrees, a point 40 above the centre gives lx = 40, ly = 0 and
    // is inside.
    float lx = d.x * h.cosR + d.y * h.sinR;
    float ly = -d.x * h.sinR + d.y * h.cosR;
    if (std::abs(lx) > h.halfSize.x || std::abs(ly) > h.halfSize.y) continue;
    HitResult r;
    r.graphic = g;
    Selectable* s = h.handler.get();
    // A graphic without a usable handler still ends the search, so a plain panel keeps presses
    // from reaching the buttons under it.
    r.handler = s && s->isActiveAndEnabled() ? s : nullptr;
    return r;
  }
  return {};
}

// A button counts as reachable if a hit test at the centre of one of its areas comes back to it,
// so one covered there by a popup is not. Returns the first such area; the pointer goes into hits_
// and must not be kept past the next layout.
const UISystem::Hit* UISystem::Reachable(const Selectable* button) const {
  if (!button || !button->IsInteractable() || !dynamic_cast<const Button*>(button)) return nullptr;
  for (const Hit& h : hits_)
    if (h.handler.get() == button && HitTest(h.center).handler == button) return &h;
  return nullptr;
}

bool UISystem::FocusDefault() {
  const Hit* best = nullptr;
  for (const Hit& h : hits_) {
    if (Reachable(h.handler.get()) != &h) continue;
    const float area = h.halfSize.x * h.halfSize.y;
    const float bestArea = best ? best->halfSize.x * best->halfSize.y : 0;
    // Areas within one percent count as equal, and the smaller y then decides. With half sizes
    // multiplying to 4000 and 4020, the second is not larger by more than 40, so position settles
    // it.
    if (!best || area > bestArea * 1.01f ||
        (area > bestArea * 0.99f && h.center.y < best->center.y))
      best = &h;
  }
  focused_ = best ? best->handler : Ref<Selectable>();
  return best != nullptr;
}

// The pointer goes into a vector, so it must not be held across a Begin or the clean-up in
// OnInput.
UISystem::Pointer* UISystem::FindPointer(int id) {
  for (auto& p : pointers_)
    if (p.id == id) return &p;
  return nullptr;
}

void UISystem::Begin(int id, Vector2 position) {
  HitResult hit = HitTest(position);
  Pointer* p = FindPointer(id);
  if (!p) {
    pointers_.emplace_back();
    p = &pointers_.back();
  }
  p->id = id;
  p->position = position;
  p->released = false;
  focused_ = nullptr;  // the pointer is in use: no frame on a button it is not on
  p->beganOverUI = hit.graphic != nullptr;
  // A handler that is not interactable is not pressed, yet the pointer still counts as begun over
  // the UI. What is pressed here stays the target until the pointer ends, wherever it moves.
  p->pressed = hit.handler && hit.handler->IsInteractable() ? hit.handler : nullptr;
  if (auto* slider = dynamic_cast<Slider*>(p->pressed.get())) slider->DragTo(position);
}

void UISystem::Move(int id, Vector2 position) {
  Pointer* p = FindPointer(id);
  if (!p) return;
  p->position = position;
  // Asked again at each move, because the game may disable a slider in the middle of a drag.
  if (auto* slider = dynamic_cast<Slider*>(p->pressed.get()); slider && slider->IsInteractable())
    slider->DragTo(position);
}

void UISystem::End(int id, Vector2 position, bool cancelled) {
  Pointer* p = FindPointer(id);
  if (!p) return;
  p->position = position;
  // The press is taken out of the record before the click, since the click runs game code; the
  // record is already marked released by then and is not touched afterwards.
  Ref<Selectable> pressed = p->pressed;
  p->pressed = nullptr;
  p->released = true;
  if (cancelled) return;
  // The record stays until the next input step, so game code can still ask about this pointer.
  auto* button = dynamic_cast<Button*>(pressed.get());
  // A click needs the release to land on the button that was pressed. Sliding off and back still
  // clicks; ending on another button clicks neither.
  if (button && button->IsInteractable() && HitTest(position).handler == button) button->Press();
}

void UISystem::OnInput() {
  // Pointers released last frame are forgotten now.
  pointers_.erase(std::remove_if(pointers_.begin(), pointers_.end(),
                                 [](const Pointer& p) { return p.released; }),
                  pointers_.end());

  const std::vector<Touch>& touches = Input::touches();
  for (const Touch& t : touches) {
    switch (t.phase) {
      case TouchPhase::Began:
        Begin(t.fingerId, t.position);
        break;
      case TouchPhase::Moved:
      case TouchPhase::Stationary:
        Move(t.fingerId, t.position);
        break;
      case TouchPhase::Ended:
        End(t.fingerId, t.position, false);
        break;
      case TouchPhase::Canceled:
        End(t.fingerId, t.position, true);
        break;
    }
  }
  // A touch that vanished without an end is dropped without a click.
  pointers_.erase(std::remove_if(pointers_.begin(), pointers_.end(),
                                 [&](const Pointer& p) {
                                   // The mouse has no entry among the touches and would otherwise
                                   // be dropped at each step.
                                   if (p.id == UI::kMousePointer) return false;
                                   for (const Touch& t : touches)
                                     if (t.fingerId == p.id) return false;
                                   return true;
                                 }),
                  pointers_.end());

  Vector2 mouse = Input::mousePosition();
  if (Input::GetMouseButtonDown(0))
    Begin(UI::kMousePointer, mouse);
  else if (Input::GetMouseButton(0))
    Move(UI::kMousePointer, mouse);
  // Not part of the chain above, so a button that goes down and up within one frame both begins
  // and ends here and still clicks.
  if (Input::GetMouseButtonUp(0)) End(UI::kMousePointer, mouse, false);

  // Worked out afresh from the pointers, so a button looks pressed only while its pointer is over
  // it, and stays so if a second pointer holding it lifts.
  for (Selectable* s : selectables_) s->pressed_ = false;
  for (const auto& p : pointers_)
    if (Selectable* s = p.pressed.get(); s && HitTest(p.position).handler == s) s->pressed_ = true;
}

const RectTransform::ScreenPlacement& UISystem::ScreenPlacementOf(
    Transform& t, const Rect& rect, RectTransform::ScreenPlacement& fresh) {
  // The transform remembers its world matrix while nothing above it moves, so a still panel
  // costs no multiplications; the same matrix and rect give the same placement.
  RectTransform* rt = RectTransform::On(t.gameObject());
  // The result refers either to the cache in the RectTransform or to `fresh`, so the caller must
  // keep `fresh` alive as long as it uses the result.
  RectTransform::ScreenPlacement& p = rt ? rt->screen_ : fresh;
  const Matrix4 world = t.localToWorldMatrix();
  if (p.known && SameBits(p.world, world) && SameBits(p.rect, rect)) return p;
  p.known = true;
  p.world = world;
  p.rect = rect;
  Vector3 sx(world[0]), sy(world[1]);
  p.scale = Vector2(glm::length(sx), glm::length(sy));
  p.angle = std::atan2(world[0][1], world[0][0]);
  Vector4 c4 = world * Vector4(rect.center(), 0, 1);
  p.center = Vector2(c4.x, c4.y);
  // A stretched rect can come out with a negative size when its parent is smaller than the insets;
  // it then covers no area. A 100 x 40 rect at scale 2 gives a half size of (100, 40).
  p.half = glm::max(rect.size() * 0.5f * p.scale, Vector2(0, 0));
  p.cosR = std::cos(p.angle);
  p.sinR = std::sin(p.angle);
  return p;
}

void UISystem::Walk(Transform& t, const Rect& rect, Selectable* handler, RenderList& list) {
  GameObject& go = t.gameObject();
  const uint8_t roles = go.uiRoles();
  for (const auto& c : go.components()) {
    if (!(roles & Component::kSelectableRole)) break;
    if (!c->HasUIRole(Component::kSelectableRole)) continue;
    auto* s = static_cast<Selectable*>(c.get());
    if (s->enabled() && !s->isDestroying()) {
      // The nearest enabled selectable takes over from those above and is handed down to the
      // children, so a press on a button's label reaches the button. One that is not interactable
      // takes over as well.
      handler = s;
      break;
    }
  }

  // Where it sits on the screen, worked out for the first graphic that needs it: when nothing
  // draws, only raycast targets do.
  const RectTransform::ScreenPlacement* at = nullptr;
  RectTransform::ScreenPlacement fresh;
  for (const auto& c : go.components()) {
    if (!(roles & Component::kGraphicRole)) break;
    if (!c->HasUIRole(Component::kGraphicRole)) continue;
    auto* g = static_cast<Graphic*>(c.get());
    if (!g->enabled() || g->isDestroying()) continue;
    if (!list.drawn && !g->raycastTarget) continue;
    if (!at) at = &ScreenPlacementOf(t, rect, fresh);
    const Vector2 center = at->center, half = at->half;
    // When nothing draws, only the hit list is wanted.
    if (list.drawn && g->HasUIRole(Component::kImageRole)) {
      auto* image = static_cast<Image*>(g);
      if (Selectable* f = focused_.get(); f && f->targetGraphic.get() == g && f->IsInteractable()) {
        // The focus frame: the button's own shape, a little larger, under it.
        constexpr float kFrame = 6;
        // Entered before the button's own quad, which puts the frame beneath it. The index is read
        // before the quad is added.
        list.uiOrder.push_back(static_cast<int>(list.quads.size()));
        UIQuad& frame = list.quads.emplace_back();
        frame.min = center - half - Vector2(kFrame, kFrame);
        frame.max = center + half + Vector2(kFrame, kFrame);
        frame.color = kFocusFrameColor;
        frame.picture = image->sprite;
        frame.rotation = at->angle * Mathf::Rad2Deg;
      }
      list.uiOrder.push_back(static_cast<int>(list.quads.size()));
      UIQuad& q = list.quads.emplace_back();
      q.min = center - half;
      q.max = center + half;
      q.color = Mul(g->color, g->tint_);
      q.picture = image->sprite;
      q.fillAmount = image->fillAmount();
      q.fillMethod = static_cast<uint8_t>(image->fillMethod);
      q.rotation = at->angle * Mathf::Rad2Deg;
    } else if (list.drawn && g->HasUIRole(Component::kTextRole)) {
      auto* text = static_cast<Text*>(g);
      // Texts share the order list with quads as negative numbers, shifted by one so that text 0
      // differs from quad 0: the third text, index 2, is stored as -3.
      list.uiOrder.push_back(-static_cast<int>(list.screenTexts.size()) - 1);
      TextRun& r = list.screenTexts.emplace_back();
      r.text = text->text;
      r.color = Mul(g->color, g->tint_);
      r.fontSize = text->fontSize * at->scale.y;
      r.align = text->alignment;
      r.min = center - half;
      r.max = center + half;
      r.inWorld = false;
    }
    if (g->raycastTarget) {
      Hit& h = building_.emplace_back();
      h.graphic = g;
      h.handler = handler;
      h.center = center;
      h.halfSize = half;
      h.cosR = at->cosR;
      h.sinR = at->sinR;
      // Kept so that Contribute can place this area again after a move without walking the tree.
      h.rect = rect;
    }
  }

  for (Transform* child : t.children()) {
    GameObject& cg = child->gameObject();
    if (!cg.activeInHierarchy() || cg.isDestroying()) continue;
    RectTransform* crt = RectTransform::On(cg);
    // Placed before its own children are walked, since they need its final position and rect. A
    // child without a RectTransform passes on an empty rect.
    Rect childRect = crt ? crt->Place(rect, &t) : Rect{};
    Walk(*child, childRect, handler, list);
  }
}

void UISystem::Contribute(RenderList& list) {
  // Comes before the walk, which copies the tints into quads and texts. A selectable that is off
  // gives white, and not being interactable wins over being pressed.
  for (Selectable* s : selectables_) {
    Graphic* g = s->targetGraphic.get();
    if (!g) continue;
    Color tint = Color::White();
    if (s->isActiveAndEnabled()) {
      const ColorBlock& cb = s->colors;
      tint = !s->interactable ? cb.disabledColor : s->pressed_ ? cb.pressedColor : cb.normalColor;
      // Scales alpha as well and caps each channel: with a multiplier of 2, 0.4 becomes 0.8 and
      // 0.7 becomes 1.
      float k = cb.colorMultiplier;
      tint = {std::min(1.0f, tint.r * k), std::min(1.0f, tint.g * k), std::min(1.0f, tint.b * k),
              std::min(1.0f, tint.a * k)};
    }
    g->tint_ = tint;
  }

  // Root canvases by sorting order, ties in wake order (insertion keeps it stable).
  drawOrder_.clear();
  for (Canvas* c : canvases_) {
    // Nested canvases are drawn in the walk of their root, in tree order, so their own
    // sortingOrder has no effect.
    if (!c->isActiveAndEnabled() || !c->isRootCanvas()) continue;
    // Steps back past higher orders only: with 0 and 5 listed, another 0 goes between them, after
    // the one that woke first.
    auto at = drawOrder_.end();
    while (at != drawOrder_.begin() && (*(at - 1))->sortingOrder > c->sortingOrder) --at;
    drawOrder_.insert(at, c);
  }

  // Placing a canvas on the screen writes only what differs, so a resized screen counts as a
  // change and a still one does not.
  for (Canvas* c : drawOrder_) c->DriveRoot();
  // What a run that draws nothing needs of the UI, the hit list and every rect in its place,
  // stands while nothing on it changed; when only hit targets moved or turned (a spinning star, a
  // pulsing button), their areas are placed again where they now stand. A drawn frame lays out
  // every time: its quads and texts are asked for anew each frame.
  if (!list.drawn && laidOut_ && laidOutAt_ == detail::g_uiChanges && laidOutOrder_ == drawOrder_) {
    if (placedAt_ != detail::g_uiMoves) {
      for (Hit& h : hits_) {
        Graphic* g = h.graphic.get();
        if (!g) continue;
        RectTransform::ScreenPlacement fresh;
        const RectTransform::ScreenPlacement& at = ScreenPlacementOf(g->transform(), h.rect, fresh);
        h.center = at.center;
        h.halfSize = at.half;
        h.cosR = at.cosR;
        h.sinR = at.sinR;
      }
      placedAt_ = detail::g_uiMoves;
    }
    return;
  }
  building_.clear();
  for (Canvas* c : drawOrder_) {
    Rect rect = RectTransform::Of(c->gameObject()).LocalRect({0, 0});
    Walk(c->transform(), rect, nullptr, list);
  }
  // The old list stays whole until the new one is complete, and swapping lets both keep their
  // storage for later frames.
  hits_.swap(building_);
  laidOutOrder_ = drawOrder_;
  // Both counters are read after the walk, so that the moves Place made during it do not count as
  // changes next time.
  laidOutAt_ = detail::g_uiChanges;
  placedAt_ = detail::g_uiMoves;
  laidOut_ = true;
}

}  // namespace engine
