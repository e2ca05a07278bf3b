// Scene objects, components and transforms.
//
// A GameObject has a name, a tag, an active flag, a Transform (always its first component) and
// further components. Children are ordered: game code addresses them by index, and that order is
// exactly creation/parenting order unless changed with SetSiblingIndex.
//
// Component lifecycle, as callers may rely on it:
//  - Awake runs once, when the component first finds its object active in the hierarchy: at
//    AddComponent, or when the object (or a parent) is activated later. Inside a wake scope
//    (scene building, Instantiate) Awake is held back until the scope closes, so builders can set
//    configuration fields first; then components wake in creation order.
//  - OnEnable follows Awake directly (per component: Awake, OnEnable, next component), and runs
//    again whenever the component becomes enabled and active again. OnDisable mirrors it.
//  - Start runs once, before the component's first FixedUpdate/Update, in the frame after it was
//    first enabled.
//  - Update / LateUpdate run once per frame, FixedUpdate once per fixed step, for components that
//    are enabled on active objects, in creation order.
//  - engine::Destroy defers destruction to the end of the frame; then OnDisable (if enabled) and
//    OnDestroy (if awoken) run, children first being part of the same pass, and Refs read null.
//  - Deactivating an object stops the routines of every component below it.
//  - Exceptions thrown by a callback are logged; the frame goes on.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/mathf.h"
#include "engine/object.h"
#include "engine/routine.h"

namespace engine {

class GameObject;
class Transform;
class Collider;
class Engine;
namespace detail {
class Scheduler;
class StepMotion;
extern StepMotion* g_stepMotion;
// Counts the changes that can lay the UI out differently: objects made, parented, reordered,
// shown, hidden or going; components added, enabled, disabled or going; a rect's layout field
// set. A run that draws nothing lays its UI out again only when this moved, and when only
// g_uiMoves did (a transform under something the pointer can hit moved or turned), it just
// places its hit areas again (see UISystem::Contribute).
inline uint64_t g_uiChanges = 0;
inline uint64_t g_uiMoves = 0;
inline void NoteUIChange() {
  ++g_uiChanges;
}
}  // namespace detail
void DontDestroyOnLoad(GameObject& object);
GameObject* CloneObject(const GameObject& original, Transform* parent);
class WakeScope;

class Component : public Object {
 public:
  Component() = default;
  Component(const Component& other);
  ~Component() override;

  GameObject& gameObject() const { return *gameObject_; }
  Transform& transform() const;
  const std::string& name() const;
  const std::string& tag() const;
  bool CompareTag(std::string_view tag) const;

  // Behaviour's enabled flag. Transforms are always enabled.
  bool enabled() const { return enabled_; }
  void SetEnabled(bool value);
  bool isActiveAndEnabled() const;

  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;

  // Lifecycle, called by the engine.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider&) {}
  virtual void OnTriggerExit(Collider&) {}
  virtual void OnApplicationFocus(bool /*hasFocus*/) {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationQuit() {}
  // Something the pointer can hit on the UI (a graphic that is a raycast target).
  virtual bool IsHitTarget() const { return false; }

  // Timed routines (see routine.h). Starting one on an inactive object is refused and logged.
  Coroutine StartCoroutine(Routine routine);
  void StopCoroutine(Coroutine routine);
  void StopAllCoroutines();

  // Delayed calls: run `method` once on this component after `seconds` of game time.
  // They survive disabling and deactivation, and are dropped if the component is destroyed.
  template <class T>
  void Invoke(void (T::*method)(), float seconds);
  template <class T>
  void CancelInvoke(void (T::*method)());
  void CancelInvoke();
  template <class T>
  bool IsInvoking(void (T::*method)()) const;

  bool isAwake() const { return awoken_; }
  bool wasStarted() const { return started_; }
  bool isDestroying() const { return destroying_; }

  // What the UI's per-frame walk needs to know of a component, without asking the type system
  // for every component of every object each frame. The UI classes set their own.
  enum UIRole : uint8_t {
    kRectRole = 1,
    kGraphicRole = 2,
    kImageRole = 4,
    kTextRole = 8,
    kSelectableRole = 16,
  };
  bool HasUIRole(UIRole role) const { return (uiRoles_ & role) != 0; }

  // The per-frame steps a component's class overrides; the engine's frame walks only those
  // (most components of a level, cells and pieces, have none).
  enum UpdatePhase : uint8_t { kFixedUpdatePhase = 1, kUpdatePhase = 2, kLateUpdatePhase = 4 };
  template <class T>
  static constexpr uint8_t UpdatePhasesOf() {
    using Step = void (Component::*)();
    uint8_t phases = 0;
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), Step>) phases |= kFixedUpdatePhase;
    if constexpr (!std::is_same_v<decltype(&T::Update), Step>) phases |= kUpdatePhase;
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), Step>) phases |= kLateUpdatePhase;
    return phases;
  }

 protected:
  // For components that want to be skipped by the per-frame loops (Transform and other pure
  // data components).
  void SetNoUpdate() { wantsUpdate_ = false; }
  void AddUIRole(UIRole role) { uiRoles_ = static_cast<uint8_t>(uiRoles_ | role); }

 private:
  friend class GameObject;
  friend class Engine;
  friend class Transform;
  using InvokeKey = std::array<unsigned char, 16>;
  template <class M>
  static InvokeKey KeyOf(M method) {
    static_assert(sizeof(M) <= sizeof(InvokeKey), "member pointer too large");
    InvokeKey key{};
    std::memcpy(key.data(), &method, sizeof(M));
    return key;
  }
  void InvokeImpl(std::function<void()> fn, const InvokeKey& key, float seconds);
  void CancelInvokeImpl(const InvokeKey* key);
  bool IsInvokingImpl(const InvokeKey& key) const;

  GameObject* gameObject_ = nullptr;
  using Cloner = std::unique_ptr<Component> (*)(const Component&);
  Cloner cloner_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not
  bool destroying_ = false;
  bool startQueued_ = false;
  bool wantsUpdate_ = true;
  uint8_t uiRoles_ = 0;
  uint8_t updatePhases_ = kFixedUpdatePhase | kUpdatePhase | kLateUpdatePhase;
  uint64_t sequence_ = 0;  // creation order, for the update loops
  std::vector<uint64_t> routines_;
  friend class detail::Scheduler;
  friend void DontDestroyOnLoad(GameObject&);
  friend GameObject* CloneObject(const GameObject&, Transform*);
  friend class WakeScope;
};

class Transform final : public Component {
 public:
  Transform() { SetNoUpdate(); }
  Transform(const Transform& other);

  Vector3 localPosition() const { return localPosition_; }
  void SetLocalPosition(const Vector3& p) {
    WillMove();
    localPosition_ = p;
    Changed();
  }
  Quaternion localRotation() const { return localRotation_; }
  void SetLocalRotation(const Quaternion& q) {
    WillMove();
    localRotation_ = glm::normalize(q);
    Changed();
  }
  Vector3 localScale() const { return localScale_; }
  void SetLocalScale(const Vector3& s) {
    localScale_ = s;
    Changed();
  }
  Vector3 localEulerAngles() const;
  void SetLocalEulerAngles(const Vector3& degrees);

  Vector3 position() const;
  void SetPosition(const Vector3& p);
  Quaternion rotation() const;
  void SetRotation(const Quaternion& q);
  Vector3 eulerAngles() const;
  void SetEulerAngles(const Vector3& degrees);
  Vector3 lossyScale() const;
  void SetPositionAndRotation(const Vector3& p, const Quaternion& q);

  Vector3 forward() const;
  Vector3 up() const;
  Vector3 right() const;
  void SetForward(const Vector3& f);

  void LookAt(const Vector3& worldPoint, const Vector3& worldUp = Vec3::up);
  void LookAt(const Transform& target, const Vector3& worldUp = Vec3::up);
  void Translate(const Vector3& delta, bool worldSpace = false);
  void Rotate(const Vector3& eulerDegrees, bool worldSpace = false);

  Vector3 TransformPoint(const Vector3& local) const;
  Vector3 InverseTransformPoint(const Vector3& world) const;
  Vector3 TransformDirection(const Vector3& local) const;
  Vector3 InverseTransformDirection(const Vector3& world) const;
  Matrix4 localToWorldMatrix() const;

  Transform* parent() const { return parent_; }
  // worldPositionStays: keep world placement (recomputing local values) or keep local values.
  void SetParent(Transform* newParent, bool worldPositionStays = true);
  Transform* root();
  int childCount() const { return static_cast<int>(children_.size()); }
  // nullptr (and a log line) for an index out of range.
  Transform* GetChild(int index) const;
  const std::vector<Transform*>& children() const { return children_; }
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  bool IsChildOf(const Transform& other) const;
  // Direct child by name, or a path "a/b/c".
  Transform* Find(std::string_view path) const;

 private:
  friend class GameObject;
  friend class Engine;
  friend void DontDestroyOnLoad(GameObject&);
  friend GameObject* CloneObject(const GameObject&, Transform*);
  friend class WakeScope;
  friend class detail::StepMotion;
  // Inside a fixed step, the first move of a transform tells the step's motion record where the
  // step found it (see step_motion.h); outside fixed steps this is one test of a null pointer.
  void WillMove() {
    if (detail::g_stepMotion) [[unlikely]]
      NoteStepMove();
  }
  void NoteStepMove();
  uint64_t motionStep_ = 0;  // the fixed step that last noted this transform
  // The world matrix is remembered until the placement or parent of this transform or of one
  // above it changes. A change marks the transform and everything below it; a transform whose
  // matrix is known has known ones all the way up, so marking stops at one already marked.
  void Changed() {
    if (!worldDirty_) MarkDirty();
  }
  void MarkDirty() const;
  friend class PhysicsWorld;
  mutable bool worldDirty_ = true;
  // Counts the times this transform's world placement went from known to changed. Once its
  // matrix is known again, any later change to it or above it counts once more: the physics
  // world leaves colliders whose count stands (and whose shape is the same) where they were.
  mutable uint32_t worldChanges_ = 0;
  mutable Matrix4 world_{1.0f};

  Vector3 localPosition_{0, 0, 0};
  Quaternion localRotation_{1, 0, 0, 0};
  Vector3 localScale_{1, 1, 1};
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
};

class GameObject final : public Object {
 public:
  // Creates an active object in the active scene (or under `parent`, taking its scene).
  static GameObject* Create(std::string name = "GameObject", Transform* parent = nullptr);
  // A prototype: an object that never wakes or updates and is found by no search; copy it with
  // Instantiate. It lives as long as the scene that made it.
  static GameObject* CreatePrototype(std::string name);

  ~GameObject() override;
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  std::string name;
  std::string tag = "Untagged";
  int layer = 0;

  bool CompareTag(std::string_view t) const { return tag == t; }
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool value);
  Transform& transform() const { return *transform_; }
  // Build index of the scene the object belongs to; -1 for objects that survive loads.
  int sceneBuildIndex() const;
  bool isPrototype() const { return prototype_; }
  bool isDestroying() const { return destroying_; }
  // Grows with every object made: which of two objects came first.
  uint64_t creationOrder() const { return sequence_; }

  template <class T, class... Args>
  T* AddComponent(Args&&... args);
  template <class T>
  T* GetComponent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  // Every UI role its components have had (see Component::UIRole); one that went keeps its bit,
  // so this only tells the UI's per-frame walk which objects it need not look into.
  uint8_t uiRoles() const { return uiRoles_; }

  // Search of the loaded scenes (active objects only), in creation order.
  static GameObject* Find(std::string_view name);
  static GameObject* FindWithTag(std::string_view tag);
  static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

 private:
  friend class Engine;
  friend class Transform;
  friend class Component;
  friend void DontDestroyOnLoad(GameObject&);
  friend GameObject* CloneObject(const GameObject&, Transform*);
  friend class WakeScope;
  GameObject(std::string name, int scene);
  Component* AttachComponent(std::unique_ptr<Component> component, Component::Cloner cloner,
                             uint8_t updatePhases);
  void RefreshActiveInHierarchy();
  void ActivateTree();
  void DeactivateTree();

  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
  uint8_t uiRoles_ = 0;
  // Its first component with the rect role, if any, so that RectTransform::On need not search.
  friend class RectTransform;
  mutable Component* rect_ = nullptr;
  int scene_ = 0;  // engine scene handle
  uint64_t sequence_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool prototype_ = false;
  bool destroying_ = false;
  bool destroyed_ = false;  // destroy steps ran; memory goes at the end of the pass
};

// Marks a root object (or the root of the given object) to survive scene loads.
void DontDestroyOnLoad(GameObject& object);
// Deferred destruction at the end of this frame (or after `delay` seconds of game time).
void Destroy(GameObject* object, float delay = 0.0f);
void Destroy(Component* component, float delay = 0.0f);

// Object templates: either a function that builds a fresh object, or a prototype object to copy.
// Copies wake and enable like created objects (their builders may set fields first).
class Template {
 public:
  using Builder = std::function<GameObject*(Transform* parent)>;
  Template() = default;
  Template(Builder builder) : builder_(std::move(builder)) {}
  Template(GameObject* prototype) : prototype_(prototype) {}
  explicit operator bool() const { return builder_ || prototype_; }
  GameObject* Make(Transform* parent) const;

 private:
  Builder builder_;
  Ref<GameObject> prototype_;
};

GameObject* Instantiate(const Template& tmpl, Transform* parent = nullptr);
GameObject* Instantiate(const Template& tmpl, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr);
// Deep copy of an object (all components must be copyable); Refs into the copied hierarchy are
// re-aimed at the copies.
GameObject* CloneObject(const GameObject& original, Transform* parent);

// Holds back Awake/OnEnable of everything created while alive; wakes it all, in creation order,
// when the outermost scope closes.
class WakeScope {
 public:
  WakeScope();
  ~WakeScope();
  WakeScope(const WakeScope&) = delete;
  WakeScope& operator=(const WakeScope&) = delete;
};

// ---- templates ----

namespace detail {
// dynamic_cast of a component, remembered per (wanted class, the component's own class): the
// type system's cast compares class names, and GetComponent runs many times a frame over a few
// dozen classes. One component's class gives one answer and one pointer offset for every object
// of that class, so a small table per thread answers almost every cast with one lookup.
struct CastMemo {
  const void* wanted = nullptr;
  const std::type_info* actual = nullptr;
  std::ptrdiff_t offset = 0;
};
inline constexpr std::ptrdiff_t kNotA = PTRDIFF_MIN;
inline constexpr size_t kCastMemoBits = 9;
inline thread_local std::array<CastMemo, size_t{1} << kCastMemoBits> g_castMemo{};
template <class T>
inline char castKey = 0;  // never read: only its address counts

template <class T>
T* ComponentCast(Component* c) {
  const std::type_info* actual = &typeid(*c);
  const void* wanted = &castKey<T>;
  uint64_t h = (reinterpret_cast<uintptr_t>(actual) ^
                reinterpret_cast<uintptr_t>(wanted) * 0x9E3779B97F4A7C15ull) *
               0xBF58476D1CE4E5B9ull;
  CastMemo& m = g_castMemo[static_cast<size_t>(h >> (64 - kCastMemoBits))];
  if (m.wanted != wanted || m.actual != actual) {
    T* t = dynamic_cast<T*>(c);
    m.wanted = wanted;
    m.actual = actual;
    m.offset = t ? reinterpret_cast<char*>(t) - reinterpret_cast<char*>(c) : kNotA;
    return t;
  }
  return m.offset == kNotA ? nullptr : reinterpret_cast<T*>(reinterpret_cast<char*>(c) + m.offset);
}
}  // namespace detail

template <class T, class... Args>
T* GameObject::AddComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>, "components derive from engine::Component");
  static_assert(!std::is_same_v<T, Transform>, "every object already has a Transform");
  Component::Cloner cloner = nullptr;
  if constexpr (std::is_copy_constructible_v<T>) {
    cloner = [](const Component& c) -> std::unique_ptr<Component> {
      return std::make_unique<T>(static_cast<const T&>(c));
    };
  }
  auto component = std::make_unique<T>(std::forward<Args>(args)...);
  return static_cast<T*>(
      AttachComponent(std::move(component), cloner, Component::UpdatePhasesOf<T>()));
}

template <class T>
T* GameObject::GetComponent() const {
  for (const auto& c : components_)
    if (auto* t = detail::ComponentCast<T>(c.get()); t && !c->destroying_) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
  std::vector<T*> out;
  for (const auto& c : components_)
    if (auto* t = detail::ComponentCast<T>(c.get()); t && !c->destroying_) out.push_back(t);
  return out;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (auto* t = GetComponent<T>()) return t;
  for (Transform* child : transform_->children())
    if (auto* t = child->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  std::function<void(const GameObject&)> walk = [&](const GameObject& go) {
    if (!includeInactive && !go.activeInHierarchy()) return;
    for (T* t : go.GetComponents<T>()) out.push_back(t);
    for (Transform* child : go.transform().children()) walk(child->gameObject());
  };
  walk(*this);
  return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
  for (const Transform* t = transform_; t; t = t->parent())
    if (auto* c = t->gameObject().GetComponent<T>()) return c;
  return nullptr;
}

template <class T>
T* Component::GetComponent() const {
  return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
  return gameObject_->GetComponentInParent<T>();
}

template <class T>
void Component::Invoke(void (T::*method)(), float seconds) {
  static_assert(std::is_base_of_v<Component, T>);
  T* self = static_cast<T*>(this);
  InvokeImpl([self, method] { (self->*method)(); }, KeyOf(method), seconds);
}
template <class T>
void Component::CancelInvoke(void (T::*method)()) {
  auto key = KeyOf(method);
  CancelInvokeImpl(&key);
}
template <class T>
bool Component::IsInvoking(void (T::*method)()) const {
  return IsInvokingImpl(KeyOf(method));
}

// Finds the first active component of type T in the loaded scenes (creation order).
template <class T>
T* FindObjectOfType(bool includeInactive = false);

}  // namespace engine
