/*
 * Keeps a tree of objects consistent while game code moves, reparents, switches, copies and
 * destroys parts of it. Transforms store local values and work out world values by walking up the
 * parents, with a cached matrix that each change marks stale. Activation flows downward: an
 * object's own flag is combined with its parent's cached state, and a change walks the subtree,
 * asking the engine to wake, enable or disable components. Their callbacks may edit the tree
 * during that walk, so loops here re-read state or work on copies. Cloning builds transforms
 * first, then components, then references, then active flags, and a wake scope delays waking until
 * all are in place.
 */
#include "engine/game_object.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/object_clone.h"
#include "engine/step_motion.h"

namespace engine {

// ---------------------------------------------------------------- Component

Component::Component(const Component& other)
    : Object(other),
      cloner_(other.cloner_),
      enabled_(other.enabled_),
      wantsUpdate_(other.wantsUpdate_),
      uiRoles_(other.uiRoles_),
      updatePhases_(other.updatePhases_) {}

Component::~Component() = default;

Transform& Component::transform() const {
  return gameObject_->transform();
}
const std::string& Component::name() const {
  return gameObject_->name;
}
const std::string& Component::tag() const {
  return gameObject_->tag;
}
bool Component::CompareTag(std::string_view t) const {
  return gameObject_->tag == t;
}

// The null test covers a component that AttachComponent has not yet given an owner; it reports
// false.
bool Component::isActiveAndEnabled() const {
  return enabled_ && gameObject_ && gameObject_->activeInHierarchy();
}

void Component::SetEnabled(bool value) {
  if (dynamic_cast<Transform*>(this)) return;
  if (enabled_ == value) return;
  enabled_ = value;
  detail::NoteUIChange();
  // Without an active owner, or before waking, only the flag is stored. ActivateTree reads it
  // later to decide whether an awoken component is enabled.
  if (!gameObject_ || !gameObject_->activeInHierarchy() || !awoken_) return;
  auto& e = Engine::Current();
  if (value)
    e.Enable(this);
  else
    e.Disable(this);
}

Coroutine Component::StartCoroutine(Routine routine) {
  if (!routine.valid()) return {};
  if (!gameObject_ || !gameObject_->activeInHierarchy() || destroying_) {
    Debug::LogWarning("Routine could not be started because the object '" +
                      (gameObject_ ? gameObject_->name : std::string("?")) + "' is inactive.");
    return {};
  }
  uint64_t id = Engine::Current().scheduler().Start(this, std::move(routine));
  return Coroutine{id};
}

void Component::StopCoroutine(Coroutine routine) {
  if (!routine) return;
  // Only ids in this component's own list are passed on, so a handle obtained from another
  // component is ignored here.
  if (std::find(routines_.begin(), routines_.end(), routine.id) == routines_.end()) return;
  Engine::Current().scheduler().Stop(routine.id);
}

void Component::StopAllCoroutines() {
  if (routines_.empty()) return;
  auto ids = routines_;  // Stop edits routines_
  auto& s = Engine::Current().scheduler();
  for (uint64_t id : ids) s.Stop(id);
}

void Component::InvokeImpl(std::function<void()> fn, const InvokeKey& key, float seconds) {
  Engine::Current().scheduler().Invoke(this, std::move(fn), key, seconds);
}
void Component::CancelInvokeImpl(const InvokeKey* key) {
  Engine::Current().scheduler().CancelInvokes(this, key);
}
// Passes no key, where the template overload passes the bytes of one member pointer to single out
// that method's calls.
void Component::CancelInvoke() {
  CancelInvokeImpl(nullptr);
}
bool Component::IsInvokingImpl(const InvokeKey& key) const {
  return Engine::Current().scheduler().IsInvoking(this, key);
}

// ---------------------------------------------------------------- Transform

Transform::Transform(const Transform& other)
    : Component(other),
      localPosition_(other.localPosition_),
      localRotation_(other.localRotation_),
      localScale_(other.localScale_) {}

// WillMove has already found g_stepMotion non-null, so it is used here without a test. Call it
// only through WillMove.
void Transform::NoteStepMove() {
  detail::g_stepMotion->Note(*this);
}

Vector3 Transform::localEulerAngles() const {
  return Quat::ToEuler(localRotation_);
}
// Like the other setters of position and rotation, this calls WillMove while the old placement is
// still stored, and Changed after the write so the cached matrix is dropped.
void Transform::SetLocalEulerAngles(const Vector3& d) {
  WillMove();
  localRotation_ = Quat::Euler(d);
  Changed();
}

// Walks up the parents on each call and does not touch the cached matrix, so the cost grows with
// depth.
Vector3 Transform::position() const {
  return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(const Vector3& p) {
  WillMove();
  localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
  Changed();
}

// Normalizing at each level keeps rounding errors from building up along a deep chain of parents.
Quaternion Transform::rotation() const {
  return parent_ ? glm::normalize(parent_->rotation() * localRotation_) : localRotation_;
}

void Transform::SetRotation(const Quaternion& q) {
  WillMove();
  // World rotation is parent * local, so local is inverse(parent) * q. The result is normalized,
  // so q need not have unit length.
  localRotation_ =
      glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * q : glm::normalize(q));
  Changed();
}

Vector3 Transform::eulerAngles() const {
  return Quat::ToEuler(rotation());
}
void Transform::SetEulerAngles(const Vector3& d) {
  SetRotation(Quat::Euler(d));
}

// Multiplies scales axis by axis and ignores rotation: a parent at (2,1,1) and a child at (3,1,1)
// give (6,1,1) even if the child is turned. It is exact only when the rotations do not mix
// unevenly scaled axes.
Vector3 Transform::lossyScale() const {
  return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
  SetPosition(p);
  SetRotation(q);
}

Vector3 Transform::forward() const {
  return rotation() * Vec3::forward;
}
Vector3 Transform::up() const {
  return rotation() * Vec3::up;
}
Vector3 Transform::right() const {
  return rotation() * Vec3::right;
}
void Transform::SetForward(const Vector3& f) {
  SetRotation(Quat::LookRotation(f, Vec3::up));
}

void Transform::LookAt(const Vector3& worldPoint, const Vector3& worldUp) {
  Vector3 d = worldPoint - position();
  // A target at practically the same point gives no direction to look along, so the rotation stays
  // as it is.
  if (glm::length(d) < 1e-7f) return;
  SetRotation(Quat::LookRotation(d, worldUp));
}
void Transform::LookAt(const Transform& target, const Vector3& worldUp) {
  LookAt(target.position(), worldUp);
}

// Both branches add a world-space offset. The local one only rotates delta, so scale does not
// stretch it: (0,0,1) on an object scaled by 5 still moves it one world unit.
void Transform::Translate(const Vector3& delta, bool worldSpace) {
  if (worldSpace)
    SetPosition(position() + delta);
  else
    SetPosition(position() + TransformDirection(delta));
}

void Transform::Rotate(const Vector3& eulerDegrees, bool worldSpace) {
  Quaternion r = Quat::Euler(eulerDegrees);
  // The side of the multiplication picks the axes: r on the left turns about the world's axes, r
  // on the right about the transform's own.
  if (worldSpace)
    SetRotation(r * rotation());
  else {
    WillMove();
    localRotation_ = glm::normalize(localRotation_ * r);
  }
  // After the world branch this finds the transform already marked by SetRotation and does
  // nothing; the local branch depends on it.
  Changed();
}

// Scale, then rotate, then translate, the same order as localToWorldMatrix. Unrotated, with scale
// 2 and position 3, a local x of 1 becomes 5 in the parent's space.
Vector3 Transform::TransformPoint(const Vector3& local) const {
  Vector3 p = localRotation_ * (localScale_ * local) + localPosition_;
  return parent_ ? parent_->TransformPoint(p) : p;
}

// Undoes TransformPoint from the outermost parent inward, with the steps reversed: at scale 2 and
// position 3, an x of 5 gives (5 - 3) / 2 = 1.
Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
  Vector3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
  p = glm::inverse(localRotation_) * (p - localPosition_);
  // An axis scaled to zero has no inverse; it yields 0 rather than infinity or NaN.
  auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
  return {safeDiv(p.x, localScale_.x), safeDiv(p.y, localScale_.y), safeDiv(p.z, localScale_.z)};
}

// Uses rotation alone, so a direction keeps its length whatever the scale or position.
Vector3 Transform::TransformDirection(const Vector3& local) const {
  return rotation() * local;
}
Vector3 Transform::InverseTransformDirection(const Vector3& world) const {
  return glm::inverse(rotation()) * world;
}

Matrix4 Transform::localToWorldMatrix() const {
  if (!worldDirty_) return world_;
  Matrix4 local = glm::translate(Matrix4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                  glm::scale(Matrix4(1.0f), localScale_);
  // The recursion also fills in the matrix of each stale ancestor. That upholds the rule that a
  // known matrix has known ones above it, which lets MarkDirty stop early.
  world_ = parent_ ? parent_->localToWorldMatrix() * local : local;
  worldDirty_ = false;
  return world_;
}

void Transform::MarkDirty() const {
  worldDirty_ = true;
  // Changed calls this only when the matrix was known, so several moves in a row without a read in
  // between count once.
  ++worldChanges_;
  // The UI's hit areas stand while no transform under a hit target moves.
  if (gameObject_ && (gameObject_->uiRoles_ & Component::kGraphicRole))
    for (const auto& c : gameObject_->components_)
      if (c->IsHitTarget()) {
        ++detail::g_uiMoves;
        // One hit target is enough to count the move; further ones on the same object would add
        // nothing.
        break;
      }
  for (const Transform* child : children_)
    if (!child->worldDirty_) child->MarkDirty();
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) {
    Debug::LogError("Child index " + std::to_string(index) + " is out of range on '" +
                    gameObject().name + "' (" + std::to_string(childCount()) + " children).");
    return nullptr;
  }
  return children_[static_cast<size_t>(index)];
}

int Transform::GetSiblingIndex() const {
  if (!parent_) {
    // Roots: their order among the scene's roots is creation order; report 0 like a lone root.
    return 0;
  }
  auto& siblings = parent_->children_;
  // A linear search, so asking each child of a large parent for its index costs quadratic time.
  return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  detail::NoteUIChange();  // the UI draws and hit-tests siblings in this order
  auto& siblings = parent_->children_;
  // Removal comes first, so the index refers to the list without this transform and is where it
  // ends up. Moving A to 1 in A, B, C leaves B, C and then gives B, A, C. The clamp turns -1 into
  // 0 and 99 into 2, the end.
  siblings.erase(std::find(siblings.begin(), siblings.end(), this));
  index = std::clamp(index, 0, static_cast<int>(siblings.size()));
  siblings.insert(siblings.begin() + index, this);
}

void Transform::SetAsLastSibling() {
  if (parent_) SetSiblingIndex(static_cast<int>(parent_->children_.size()));
}

// A transform counts as a child of itself. SetParent relies on this to refuse making a transform
// its own parent.
bool Transform::IsChildOf(const Transform& other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &other) return true;
  return false;
}

// An empty path returns this transform, and a trailing slash is ignored: "a/" finds "a". Inactive
// children are found too.
Transform* Transform::Find(std::string_view path) const {
  const Transform* at = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    // Takes the first child with the name and never backtracks: if two children are called "a" and
    // only the second holds "b", "a/b" finds nothing.
    for (Transform* c : at->children_)
      if (c->gameObject().name == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    at = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Transform*>(at);
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  if (newParent && newParent->IsChildOf(*this)) {
    Debug::LogError("Cannot make '" + gameObject().name + "' a child of its own descendant '" +
                    newParent->gameObject().name + "'.");
    return;
  }
  // World values must be read before parent_ changes, since they are computed through it.
  Vector3 worldPos = position();
  Quaternion worldRot = rotation();
  Vector3 worldScale = lossyScale();
  WillMove();  // a step that reparents it draws it where it ends up
  detail::NoteUIChange();

  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
  }
  parent_ = newParent;
  if (newParent) newParent->children_.push_back(this);
  Changed();

  if (worldPositionStays) {
    SetPosition(worldPos);
    SetRotation(worldRot);
    Vector3 ps = parent_ ? parent_->lossyScale() : Vec3::one;
    // With a world scale of 6 under a parent scale of 2, the local scale becomes 3. Where the
    // parent's scale is zero, the old world value is kept as the local one.
    auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : a; };
    localScale_ = {safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y),
                   safeDiv(worldScale.z, ps.z)};
    Changed();
  }

  GameObject& go = gameObject();
  if (newParent) {
    // A child belongs to its root's scene (and is a prototype part if the root is one).
    GameObject& p = newParent->gameObject();
    // Each object stores its own scene and prototype flag, so the whole subtree is rewritten.
    // Detaching to no parent skips this and keeps both values.
    std::function<void(GameObject&)> adopt = [&](GameObject& g) {
      g.scene_ = p.scene_;
      g.prototype_ = p.prototype_;
      for (Transform* c : g.transform().children_) adopt(c->gameObject());
    };
    adopt(go);
  }
  // Comes last because it reads the new parent and the prototype flag, and may run callbacks that
  // should see the finished move.
  go.RefreshActiveInHierarchy();
}

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(std::string n, int scene) : name(std::move(n)), scene_(scene) {
  // The transform is installed by hand rather than through AttachComponent. Its lifecycle flags
  // are preset, so ActivateTree neither wakes nor enables it.
  auto t = std::make_unique<Transform>();
  t->gameObject_ = this;
  t->awoken_ = true;
  t->enabledCalled_ = true;
  t->started_ = true;
  transform_ = t.get();
  // Room for the few components most objects get, so building a scene grows no lists.
  components_.reserve(4);
  components_.push_back(std::move(t));
}

GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string n, Transform* parent) {
  return Engine::Current().NewObject(std::move(n), parent, false);
}

GameObject* GameObject::CreatePrototype(std::string n) {
  return Engine::Current().NewObject(std::move(n), nullptr, true);
}

int GameObject::sceneBuildIndex() const {
  return Engine::Current().BuildIndexOf(scene_);
}

// Takes ownership. The raw pointer stays valid when components_ grows, because only the unique_ptr
// moves. Owner, cloner and phases are set before Register shows the component to the engine.
Component* GameObject::AttachComponent(std::unique_ptr<Component> component,
                                       Component::Cloner cloner, uint8_t updatePhases) {
  Component* c = component.get();
  c->gameObject_ = this;
  c->cloner_ = cloner;
  c->updatePhases_ = updatePhases;
  uiRoles_ = static_cast<uint8_t>(uiRoles_ | c->uiRoles_);
  if (!rect_ && c->HasUIRole(Component::kRectRole)) rect_ = c;
  components_.push_back(std::move(component));
  detail::NoteUIChange();
  Engine::Current().Register(c);
  return c;
}

void GameObject::SetActive(bool value) {
  if (activeSelf_ == value) return;
  activeSelf_ = value;
  RefreshActiveInHierarchy();
}

void GameObject::RefreshActiveInHierarchy() {
  Transform* p = transform_->parent();
  // Reads the parent's cached state, so a parent must be up to date before its children. A root
  // has no parent to ask and is active by its own flag unless it is a prototype.
  bool now = activeSelf_ && (p ? p->gameObject().activeInHierarchy_ : !prototype_);
  if (now == activeInHierarchy_) return;
  if (now)
    ActivateTree();
  else
    DeactivateTree();
}

void GameObject::ActivateTree() {
  activeInHierarchy_ = true;
  detail::NoteUIChange();
  auto& e = Engine::Current();
  // Indexed, with the size read each time, because a callback may add components and reallocate
  // the list.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (c->destroying_) continue;
    if (!c->awoken_)
      e.Wake(c);
    else if (c->enabled_ && !c->enabledCalled_)
      e.Enable(c);
    if (!activeInHierarchy_) return;  // a callback switched us off again
  }
  // Callbacks may reparent children, so a copy is walked; the parent_ test below skips those that
  // have since moved elsewhere.
  auto children = transform_->children_;
  for (Transform* child : children) {
    GameObject& g = child->gameObject();
    if (g.activeSelf_ && !g.activeInHierarchy_ && child->parent_ == transform_) g.ActivateTree();
  }
}

void GameObject::DeactivateTree() {
  activeInHierarchy_ = false;
  detail::NoteUIChange();
  auto& e = Engine::Current();
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    // The transform's enabledCalled_ is permanently set, so it has to be excluded by name.
    if (c->enabledCalled_ && c != transform_) e.Disable(c);
    // Runs for disabled components as well, since their routines may still be going. Calls pending
    // from Invoke are left alone.
    c->StopAllCoroutines();
  }
  auto children = transform_->children_;
  for (Transform* child : children) {
    GameObject& g = child->gameObject();
    if (g.activeInHierarchy_ && child->parent_ == transform_) g.DeactivateTree();
  }
}

GameObject* GameObject::Find(std::string_view n) {
  GameObject* found = nullptr;
  Engine::Current().ForEachObject([&](const GameObject& go) {
    // The visitor cannot end the walk, so !found is what keeps the first match.
    if (!found && go.activeInHierarchy() && !go.destroying_ && go.name == n)
      found = const_cast<GameObject*>(&go);
  });
  return found;
}

GameObject* GameObject::FindWithTag(std::string_view t) {
  GameObject* found = nullptr;
  Engine::Current().ForEachObject([&](const GameObject& go) {
    if (!found && go.activeInHierarchy() && !go.destroying_ && go.tag == t)
      found = const_cast<GameObject*>(&go);
  });
  return found;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view t) {
  std::vector<GameObject*> out;
  Engine::Current().ForEachObject([&](const GameObject& go) {
    if (go.activeInHierarchy() && !go.destroying_ && go.tag == t)
      out.push_back(const_cast<GameObject*>(&go));
  });
  return out;
}

// ---------------------------------------------------------------- free functions

void DontDestroyOnLoad(GameObject& object) {
  GameObject& root = object.transform().root()->gameObject();
  // Prototypes stay tied to the scene that made them.
  if (root.prototype_) return;
  std::function<void(GameObject&)> mark = [&](GameObject& g) {
    g.scene_ = Engine::kPersistentScene;
    for (Transform* c : g.transform().children()) mark(c->gameObject());
  };
  mark(root);
}

void Destroy(GameObject* object, float delay) {
  if (!object) return;
  if (delay > 0.0f) {
    // The object may be gone before the delay ends. A Ref then reads null, where a raw pointer
    // would dangle.
    Ref<GameObject> ref(object);
    Engine::Current().scheduler().After(delay, [ref] {
      if (ref) Destroy(ref.get(), 0.0f);
    });
    return;
  }
  Engine::Current().QueueDestroy(object);
}

void Destroy(Component* component, float delay) {
  if (!component) return;
  // Tested before the delay, so a delayed request on a Transform is refused at once too.
  if (dynamic_cast<Transform*>(component)) {
    Debug::LogError("A Transform cannot be destroyed; destroy its object instead.");
    return;
  }
  if (delay > 0.0f) {
    Ref<Component> ref(component);
    Engine::Current().scheduler().After(delay, [ref] {
      if (ref) Destroy(ref.get(), 0.0f);
    });
    return;
  }
  Engine::Current().QueueDestroy(component);
}

WakeScope::WakeScope() {
  ++Engine::Current().wakeDepth_;
}

WakeScope::~WakeScope() {
  auto& e = Engine::Current();
  // Scopes nest, and only the outermost one, bringing the depth to zero, goes on to wake anything.
  if (--e.wakeDepth_ > 0) return;
  // Wake in creation order; wakes may create more (those wake at once, outside any scope).
  std::vector<Ref<Component>> pending;
  // Swapping empties the shared list before callbacks run. A callback that opens its own scope
  // fills and drains that list without disturbing this loop.
  pending.swap(e.pendingWake_);
  for (auto& ref : pending) {
    Component* c = ref.get();
    if (!c || c->awoken_ || c->destroying_) continue;
    // Components on inactive objects are dropped from the list; ActivateTree wakes them when their
    // object is switched on.
    if (c->gameObject().activeInHierarchy()) e.Wake(c);
  }
}

GameObject* CloneObject(const GameObject& original, Transform* parent) {
  WakeScope scope;
  detail::CloneContext ctx;
  std::vector<const GameObject*> originals;
  // Collects parents before their children. Both the parent lookup in pass 1 and the final
  // activation loop need that order.
  std::function<void(const GameObject&)> collect = [&](const GameObject& g) {
    originals.push_back(&g);
    for (const auto& c : g.components()) ctx.originals.insert(c->instanceSlot());
    ctx.originals.insert(g.instanceSlot());
    for (Transform* c : g.transform().children()) collect(c->gameObject());
  };
  collect(original);

  auto& e = Engine::Current();
  // Pass 1: the object tree, inactive objects staying inactive.
  std::unordered_map<const GameObject*, GameObject*> copyOf;
  for (const GameObject* g : originals) {
    Transform* p =
        g == &original ? parent : &copyOf.at(&g->transform().parent()->gameObject())->transform();
    GameObject* copy = e.NewObject(g->name, nullptr, false);
    copy->tag = g->tag;
    copy->layer = g->layer;
    copy->activeSelf_ = g->activeSelf_;
    // Held inactive until the last loop, when the whole tree is linked and its components are
    // attached.
    copy->activeInHierarchy_ = false;
    Transform& t = copy->transform();
    t.localPosition_ = g->transform().localPosition_;
    t.localRotation_ = g->transform().localRotation_;
    t.localScale_ = g->transform().localScale_;
    t.Changed();
    if (p) {
      // Linked directly rather than with SetParent, which would refresh activation too early.
      // Depth-first order keeps siblings in their original order.
      t.parent_ = p;
      p->children_.push_back(&t);
      copy->scene_ = p->gameObject().scene_;
    }
    copyOf[g] = copy;
    ctx.copies[g->instanceSlot()] = copy;
    ctx.copies[g->transform().instanceSlot()] = &t;
  }
  // Pass 2: components, with Refs re-aimed while they are copied.
  for (const GameObject* g : originals) {
    GameObject* copy = copyOf.at(g);
    for (const auto& c : g->components()) {
      // The transform was already copied in pass 1.
      if (c.get() == g->transform_ || c->destroying_) continue;
      if (!c->cloner_) {
        Debug::LogError("A component of '" + g->name + "' cannot be copied; the copy lacks it.");
        continue;
      }
      detail::g_clone = &ctx;
      std::unique_ptr<Component> dup;
      // g_clone points at a local context, so it must be cleared even when a copy constructor
      // throws, or it would outlive what it points to.
      try {
        dup = c->cloner_(*c);
      } catch (...) {
        detail::g_clone = nullptr;
        throw;
      }
      detail::g_clone = nullptr;
      ctx.copies[c->instanceSlot()] = dup.get();
      copy->AttachComponent(std::move(dup), c->cloner_, c->updatePhases_);
    }
  }
  // Runs after all components are copied, because a reference may point to one copied later than
  // its holder. A target that got no copy leaves the reference unchanged.
  for (const auto& fix : ctx.fixups) {
    auto it = ctx.copies.find(fix.originalSlot);
    if (it == ctx.copies.end()) continue;
    static_cast<Ref<Object>*>(fix.ref)->Rebind(it->second->instanceSlot(),
                                               it->second->instanceGeneration());
  }
  // Activation state top-down; waking happens when the scope closes.
  GameObject* root = copyOf.at(&original);
  for (const GameObject* g : originals) {
    GameObject* copy = copyOf.at(g);
    Transform* p = copy->transform().parent_;
    // The prototype flag is not consulted, so a copy of a prototype with no parent becomes active
    // if its own flag is set.
    copy->activeInHierarchy_ = copy->activeSelf_ && (p ? p->gameObject().activeInHierarchy_ : true);
  }
  return root;
}

GameObject* Template::Make(Transform* parent) const {
  if (builder_) {
    // Keeps what the builder makes asleep until it has been parented below.
    WakeScope scope;
    GameObject* go = nullptr;
    try {
      go = builder_(parent);
    } catch (const std::exception& ex) {
      Debug::LogError(std::string("An object template failed to build : ") + ex.what());
      return nullptr;
    }
    // Covers builders that ignore their parent argument. Passing false keeps the local placement
    // they chose.
    if (go && parent && go->transform().parent() != parent)
      go->transform().SetParent(parent, false);
    return go;
  }
  if (GameObject* proto = prototype_.get()) return CloneObject(*proto, parent);
  Debug::LogError("An object template is empty or its prototype was destroyed.");
  return nullptr;
}

GameObject* Instantiate(const Template& tmpl, Transform* parent) {
  return tmpl.Make(parent);
}

GameObject* Instantiate(const Template& tmpl, const Vector3& position, const Quaternion& rotation,
                        Transform* parent) {
  WakeScope scope;  // place it before anything wakes
  // Make's own scope closes inside this one, so the depth stays above zero and nothing wakes yet.
  // The placement that follows is in world space, even under a parent.
  GameObject* go = tmpl.Make(parent);
  if (go) go->transform().SetPositionAndRotation(position, rotation);
  return go;
}

}  // namespace engine
