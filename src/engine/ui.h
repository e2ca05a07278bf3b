// Screen-space UI: canvases, rect transforms, images, texts, buttons and sliders, and the input
// routing that lets touches, mouse clicks, bots and tests press buttons.
//
// What callers may rely on:
//  - Canvas scale. A root canvas (a Canvas with no Canvas above it) maps its reference
//    resolution (1080 x 1920, portrait) onto the screen with one uniform factor
//        s = (W / 1080)^(1 - m) * (H / 1920)^m,   m = matchWidthOrHeight (0.5 by default),
//    the geometric blend of the width and height ratios, so a layout keeps its proportions on
//    both taller and wider phones. The canvas's rect is the screen divided by s. The canvas drives
//    its own Transform: position = screen centre, no rotation, scale = s. So below a canvas a
//    Transform's world position() is in screen pixels (origin bottom-left) and local units are
//    reference units: tweens, SetPosition and Camera::WorldToScreenPoint results mix freely.
//  - RectTransform. The Transform is the truth for where a UI object sits. anchoredPosition is
//    the pivot's offset from the anchor reference point (the anchors lerped by the pivot) in the
//    parent's rect; it is kept when the parent's rect, the anchors or the pivot change (the
//    Transform is shifted to match), and re-read from the Transform after a reparent. A rect
//    placed for the first time while its Transform still sits at its parent's origin starts at
//    its anchors (anchoredPosition 0). Size = (anchorMax - anchorMin) * parent size + sizeDelta.
//  - Drawing. Each frame after LateUpdate every enabled root canvas (by sortingOrder, then wake
//    order) emits its active objects depth-first in child order, so a parent is under its
//    children and a later sibling over an earlier one. Inactive objects and disabled components
//    draw nothing. Rects are in screen pixels, origin bottom-left; a rotated rect keeps its own
//    size and carries its rotation.
//  - Input. Once per frame, before FixedUpdate, touches and the left mouse button are hit-tested
//    against what was drawn last frame (what the player saw). The topmost raycast-target graphic
//    under the pointer wins and blocks everything under it; its nearest enabled Button or Slider
//    (itself or an ancestor) is the target, and only if that target is interactable does it react.
//    A click is a press and a release over the same interactable button; onClick runs during the
//    input step. A slider follows a press that began on it.
//  - UI::IsPointerOverUI() tells game code, from the input step on, whether any pointer is over a
//    raycast target, or holds a press that began over one (so a drag that starts on a button
//    never steers the game).
//  - Focus (game controllers). UI::MoveFocus and UI::PressFocused let a controller's pad and A
//    button work the buttons: the focus goes only to an interactable button that a click at its
//    centre would reach in last frame's drawing, and the focused button is drawn with a frame
//    round it. With no focus yet (or once the focused button is gone, hidden or covered), the
//    first move or press puts it on the largest such button (the lower one of equal size)
//    without pressing anything, so the player sees what A will press. A pointer press drops it.
//  - No allocation per frame once the vectors have grown (texts and picture ids longer than the
//    small-string buffer excepted, because the render list is cleared each frame).
#pragma once

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/application.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/render_system.h"

namespace engine {

class Canvas;
class UISystem;

// A field that places or hides something on the UI: it reads as its value, and a write that
// changes it tells the UI to lay out again (see detail::g_uiChanges).
template <class T>
class LayoutField {
 public:
  LayoutField(const T& value) : value_(value) {}  // NOLINT: reads and writes as a T
  LayoutField(const LayoutField&) = default;
  LayoutField& operator=(const T& value) {
    if (std::memcmp(&value_, &value, sizeof(T)) != 0) {
      value_ = value;
      detail::NoteUIChange();
    }
    return *this;
  }
  LayoutField& operator=(const LayoutField& other) { return *this = other.value_; }
  operator const T&() const { return value_; }  // NOLINT
  const T& get() const { return value_; }

 private:
  T value_;
};

// An axis-aligned rectangle.
struct Rect {
  Vector2 min{0, 0};
  Vector2 max{0, 0};
  Vector2 size() const { return max - min; }
  Vector2 center() const { return (min + max) * 0.5f; }
  float width() const { return max.x - min.x; }
  float height() const { return max.y - min.y; }
  bool Contains(Vector2 p) const {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
  }
};

class RectTransform final : public Component {
 public:
  RectTransform() {
    SetNoUpdate();
    AddUIRole(kRectRole);
  }
  // The RectTransform of `object`, added when it has none (for scene builders).
  static RectTransform& Of(GameObject& object);
  // The RectTransform of `object`, or null; found by its UI role, cheap enough for every frame.
  static RectTransform* On(const GameObject& object);

  // Normalised points in the parent's rect; (0, 0) bottom-left, (1, 1) top-right.
  LayoutField<Vector2> anchorMin{{0.5f, 0.5f}};
  LayoutField<Vector2> anchorMax{{0.5f, 0.5f}};
  LayoutField<Vector2> pivot{
      {0.5f, 0.5f}};  // normalised point of this rect that the Transform sits on
  LayoutField<Vector2> sizeDelta{{100, 100}};

  Vector2 anchoredPosition();
  void SetAnchoredPosition(Vector2 position);
  // This rect in its own local space (the pivot at the origin).
  Rect rect();
  // Axis-aligned bounds of this rect on the screen, in pixels.
  Rect screenRect();
  // Sets anchors to the parent's corners and the edges `inset` units inside it.
  void Stretch(float inset = 0.0f);

 private:
  friend class UISystem;
  friend class Canvas;
  // Brings the parent chain and this rect up to date; returns this rect's local rect.
  Rect Refresh();
  // Places this rect in `parentRect` (the parent's local rect) and returns its own local rect.
  Rect Place(const Rect& parentRect, const Transform* parent);
  Rect LocalRect(Vector2 parentSize) const;

  Vector2 refPoint_{0, 0};
  const Transform* refParent_ = nullptr;
  bool placed_ = false;

  // Where the UI walk last found this rect on the screen, and the world matrix and local rect it
  // was worked out from: most panels stand still, and the angle and its sine and cosine are dear.
  struct ScreenPlacement {
    Matrix4 world{1.0f};
    Rect rect;
    Vector2 scale{1, 1}, center{0, 0}, half{0, 0};
    float angle = 0, cosR = 1, sinR = 0;
    bool known = false;
  };
  ScreenPlacement screen_;
};

class Canvas final : public Component {
 public:
  Canvas() { SetNoUpdate(); }
  Vector2 referenceResolution{1080, 1920};
  float matchWidthOrHeight = 0.5f;  // 0 follows the width, 1 the height
  int sortingOrder = 0;             // higher draws on top and is hit first

  // Reference units to screen pixels, from the current screen size.
  float scaleFactor() const;
  // True when no enabled Canvas sits above this one (nested canvases lay out like plain rects).
  bool isRootCanvas() const;

  void Awake() override;
  void OnDestroy() override;

 private:
  friend class UISystem;
  friend class RectTransform;
  void DriveRoot();  // places the canvas object on the screen
  // The last scale worked out, and the width and height ratios and blend it came from (NaN
  // ratios at first, which no answer matches).
  struct ScaleInputs {
    float widthRatio = NAN, heightRatio = NAN, match = NAN;
  };
  mutable ScaleInputs scaleInputs_;
  mutable float scale_ = 1.0f;
};

// Something drawn on a canvas that can also catch the pointer.
class Graphic : public Component {
 public:
  Color color = Color::White();
  LayoutField<bool> raycastTarget{true};  // catches (and so blocks) the pointer
  RectTransform& rectTransform() { return RectTransform::Of(gameObject()); }
  void Awake() override;
  bool IsHitTarget() const override { return raycastTarget; }

 protected:
  Graphic() {
    SetNoUpdate();
    AddUIRole(kGraphicRole);
  }

 private:
  friend class UISystem;
  friend class Selectable;
  Color tint_ = Color::White();  // set by a Selectable that targets this graphic
};

enum class FillMethod : uint8_t { Horizontal = 0, Vertical = 1, Radial360 = 2 };

class Image : public Graphic {
 public:
  Image() { AddUIRole(kImageRole); }
  std::string sprite;  // picture id; empty draws the plain colour
  FillMethod fillMethod = FillMethod::Horizontal;

  float fillAmount() const { return fillAmount_; }
  // Clamped to [0, 1]; NaN is refused with a log line.
  void SetFillAmount(float amount);
  // Sizes the rect to the picture's registered size (UI::SetPictureSize); logs when unknown.
  void SetNativeSize();

 private:
  float fillAmount_ = 1.0f;
};

class Text : public Graphic {
 public:
  Text() { AddUIRole(kTextRole); }
  std::string text;
  float fontSize = 40.0f;  // reference units per line
  TextAlign alignment = TextAlign::Center;
};

struct ColorBlock {
  Color normalColor{1, 1, 1, 1};
  Color pressedColor{0.784f, 0.784f, 0.784f, 1};
  Color disabledColor{0.784f, 0.784f, 0.784f, 0.502f};
  float colorMultiplier = 1.0f;
};

// Common part of buttons and sliders: interactable flag and the colour tint of a target graphic.
class Selectable : public Component {
 public:
  bool interactable = true;
  Ref<Graphic> targetGraphic;  // defaults to the graphic on the same object
  ColorBlock colors;

  // Interactable, enabled and on an active object.
  bool IsInteractable() const { return interactable && isActiveAndEnabled(); }
  // Held by a pointer that is still over it.
  bool isPressed() const { return pressed_; }

  void Awake() override;
  void OnDestroy() override;

 protected:
  Selectable() {
    SetNoUpdate();
    AddUIRole(kSelectableRole);
  }

 private:
  friend class UISystem;
  bool pressed_ = false;
};

class Button : public Selectable {
 public:
  Event<> onClick;
  // Runs onClick if the button is interactable (what a click does); false otherwise.
  bool Press();
};

enum class SliderDirection : uint8_t { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Selectable {
 public:
  // Optional parts: the fill is stretched from the start to the value, the handle sits at it.
  Ref<RectTransform> fillRect;
  Ref<RectTransform> handleRect;
  SliderDirection direction = SliderDirection::LeftToRight;
  bool wholeNumbers = false;
  Event<float> onValueChanged;  // runs when the value actually changes

  float value() const { return value_; }
  // Clamped to [minValue, maxValue] (rounded when wholeNumbers); NaN is refused with a log line.
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  float minValue() const { return min_; }
  float maxValue() const { return max_; }
  void SetMinValue(float v);
  void SetMaxValue(float v);
  float normalizedValue() const;
  void SetNormalizedValue(float t);

  void Awake() override;

 private:
  friend class UISystem;
  void Set(float v, bool notify);
  void UpdateVisuals();
  void DragTo(Vector2 screenPoint);
  float min_ = 0.0f, max_ = 1.0f, value_ = 0.0f;
};

// Helpers for game code, bots and tests.
class UI {
 public:
  static constexpr int kMousePointer = -1;  // pointer id of the mouse; touches use fingerId
  // Any pointer (the mouse when present, every touch) over a raycast target, or holding a press
  // that began over one.
  static bool IsPointerOverUI();
  static bool IsPointerOverUI(int pointerId);
  // The topmost raycast-target graphic at a screen point in last frame's drawing, or nullptr.
  static Graphic* RaycastAt(Vector2 screenPoint);
  // The first active, enabled button (creation order) whose object is called `name`.
  static Button* FindButton(std::string_view name);
  // Presses the first active, interactable button called `name`; false and a log line if none.
  static bool PressButton(std::string_view name);
  // Pixel size of a picture, for Image::SetNativeSize.
  static void SetPictureSize(std::string_view picture, Vector2 size);
  // Controller navigation (see the top of this file). MoveFocus takes a screen direction (y up)
  // and moves to the nearest reachable button that way, staying put when there is none.
  // PressFocused presses the focused button and returns whether it did.
  static void MoveFocus(Vector2 direction);
  static bool PressFocused();
  // The focused button while it is reachable, else nullptr.
  static Button* FocusedButton();
};

// The launch's UI service: canvas registry, layout and drawing, pointer routing.
class UISystem final : public System, public RenderContributor {
 public:
  static UISystem& Get() { return Engine::Current().GetSystem<UISystem>(); }
  UISystem();
  void OnInput() override;
  void Contribute(RenderList& list) override;

 private:
  friend class UI;
  friend class Canvas;
  friend class Selectable;
  friend class Image;
  struct Hit {
    Ref<Graphic> graphic;
    Ref<Selectable> handler;  // nearest enabled button or slider at drawing time
    Vector2 center{0, 0};
    Vector2 halfSize{0, 0};
    float cosR = 1, sinR = 0;  // world rotation about the view axis
    Rect rect;                 // the graphic's local rect, to place it again after a move
  };
  struct HitResult {
    Graphic* graphic = nullptr;
    Selectable* handler = nullptr;
  };
  struct Pointer {
    int id = 0;
    Vector2 position{0, 0};
    Ref<Selectable> pressed;
    bool beganOverUI = false;
    bool released = false;  // ended this frame; forgotten at the next input step
  };

  HitResult HitTest(Vector2 point) const;
  // The hit of `button` if a click at its centre reaches it, else nullptr.
  const Hit* Reachable(const Selectable* button) const;
  // Focuses the default button (see the top of this file); false when none is reachable.
  bool FocusDefault();
  void Begin(int id, Vector2 position);
  void Move(int id, Vector2 position);
  void End(int id, Vector2 position, bool cancelled);
  Pointer* FindPointer(int id);
  // Where `t`, with local rect `rect`, sits on the screen; remembered by its rect transform
  // (`fresh` holds it for an object without one).
  static const RectTransform::ScreenPlacement& ScreenPlacementOf(
      Transform& t, const Rect& rect, RectTransform::ScreenPlacement& fresh);
  // Emits `t` (already placed, with its local rect) and then its children.
  void Walk(Transform& t, const Rect& rect, Selectable* handler, RenderList& list);

  std::vector<Canvas*> canvases_;
  std::vector<Canvas*> drawOrder_;
  // The root canvases of the last layout and the change count it was made at: a frame that
  // draws nothing keeps that layout while neither moved.
  std::vector<Canvas*> laidOutOrder_;
  uint64_t laidOutAt_ = 0, placedAt_ = 0;  // g_uiChanges and g_uiMoves then
  bool laidOut_ = false;
  std::vector<Selectable*> selectables_;
  std::vector<Hit> hits_, building_;
  std::vector<Pointer> pointers_;
  std::unordered_map<std::string, Vector2> pictureSizes_;
  Ref<Selectable> focused_;
};

}  // namespace engine
