#include "engine/physics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/log.h"
#include "engine/time.h"

namespace engine {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// One walk up the parent chain gives the world point of `local`, the world rotation and the lossy
// scale (the same arithmetic as Transform::TransformPoint), and a fingerprint of the chain so a
// reparenting is noticed without asking.
detail::ColliderPose PoseOf(const Transform& t, const Vector3& local, uint64_t* chain) {
  detail::ColliderPose pose;
  pose.origin = local;
  uint64_t sig = 0xcbf29ce484222325ull;
  for (const Transform* x = &t; x; x = x->parent()) {
    const Quaternion r = x->localRotation();
    const Vector3 s = x->localScale();
    pose.origin = r * (s * pose.origin) + x->localPosition();
    pose.rotation = r * pose.rotation;
    pose.scale *= s;
    sig = (sig ^ static_cast<uint64_t>(reinterpret_cast<uintptr_t>(x))) * 0x100000001b3ull;
  }
  pose.rotation = glm::normalize(pose.rotation);
  if (chain) *chain = sig;
  return pose;
}

bool IsFinite(const Vector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool IsFinite(const Bounds& b) {
  return IsFinite(b.center) && IsFinite(b.extents);
}

float MaxAbs(float a, float b) {
  return std::max(std::abs(a), std::abs(b));
}

// Whether the colliders' object or any parent is on its way out (destruction is deferred).
bool Going(const Collider& c) {
  if (c.isDestroying()) return true;
  for (const Transform* t = &c.transform(); t; t = t->parent())
    if (t->gameObject().isDestroying()) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------- Collider

Collider::Collider(const Collider& other)
    : Component(other), center(other.center), isTrigger(other.isTrigger) {}

Collider::~Collider() {
  if (proxy_ < 0 || !Engine::HasCurrent()) return;
  if (auto* world = Engine::Current().FindSystem<PhysicsWorld>()) world->Remove(*this);
}

Bounds Collider::bounds() const {
  return ShapeBounds(PoseOf(transform(), center, nullptr));
}

Rigidbody* Collider::attachedRigidbody() const {
  for (const Transform* t = &transform(); t; t = t->parent())
    for (const auto& c : t->gameObject().components())
      if (auto* rb = dynamic_cast<Rigidbody*>(c.get());
          rb && rb->isActiveAndEnabled() && !rb->isDestroying())
        return rb;
  return nullptr;
}

void Collider::OnEnable() {
  PhysicsWorld::Get().Add(*this);
}

void Collider::OnDisable() {
  if (auto* world = Engine::Current().FindSystem<PhysicsWorld>()) world->Remove(*this);
}

void Collider::OnDestroy() {
  if (auto* world = Engine::Current().FindSystem<PhysicsWorld>()) world->Remove(*this);
}

void Collider::WarnOnce(const char* what) const {
  if (warned_) return;
  warned_ = true;
  Debug::LogWarning("The collider on '" + name() + "' " + what);
}

Bounds BoxCollider::ShapeBounds(const detail::ColliderPose& pose) const {
  Vector3 s = size;
  if (s.x < 0 || s.y < 0 || s.z < 0) {
    WarnOnce("has a negative size; its absolute value is used.");
    s = glm::abs(s);
  }
  const Vector3 half = glm::abs(s * pose.scale) * 0.5f;
  // Each world axis gets the projections of the three rotated half-axes.
  const glm::mat3 m = glm::mat3_cast(pose.rotation);
  Bounds b;
  b.center = pose.origin;
  b.extents = glm::abs(m[0]) * half.x + glm::abs(m[1]) * half.y + glm::abs(m[2]) * half.z;
  return b;
}

Bounds SphereCollider::ShapeBounds(const detail::ColliderPose& pose) const {
  float r = radius;
  if (r < 0) {
    WarnOnce("has a negative radius; its absolute value is used.");
    r = -r;
  }
  const float scale = std::max(MaxAbs(pose.scale.x, pose.scale.y), std::abs(pose.scale.z));
  Bounds b;
  b.center = pose.origin;
  b.extents = Vector3(r * scale);
  return b;
}

// ---------------------------------------------------------------- Rigidbody

void Rigidbody::OnEnable() {
  if (!isKinematic)
    Debug::LogWarning("The rigidbody on '" + name() +
                      "' is not kinematic, but forces and gravity are not simulated; it moves "
                      "only with its transform.");
  PhysicsWorld::Get().BodyChanged(gameObject());
}

void Rigidbody::OnDisable() {
  if (auto* world = Engine::Current().FindSystem<PhysicsWorld>()) world->BodyChanged(gameObject());
}

// ---------------------------------------------------------------- CharacterController

Bounds CharacterController::ShapeBounds(const detail::ColliderPose& pose) const {
  float r = radius, h = height;
  if (r < 0 || h < 0) {
    WarnOnce("has a negative radius or height; absolute values are used.");
    r = std::abs(r);
    h = std::abs(h);
  }
  // The capsule stays upright whatever the object's rotation.
  const float rs = r * MaxAbs(pose.scale.x, pose.scale.z);
  const float halfHeight = std::max(h * std::abs(pose.scale.y) * 0.5f, rs);
  Bounds b;
  b.center = pose.origin;
  b.extents = Vector3(rs, halfHeight, rs);
  return b;
}

namespace {

constexpr float kTolerance = CharacterController::kContactGap * 0.5f;

// True when `s` overlaps `box` (by more than the tolerance) on both axes other than `axis`.
bool OverlapsAcross(const Bounds& box, const Bounds& s, int axis) {
  const Vector3 bl = box.min(), bh = box.max(), sl = s.min(), sh = s.max();
  for (int a = 0; a < 3; ++a) {
    if (a == axis) continue;
    if (sl[a] >= bh[a] - kTolerance || sh[a] <= bl[a] + kTolerance) return false;
  }
  return true;
}

CollisionFlags FlagFor(int axis, float direction) {
  if (axis != 1) return CollisionFlags::Sides;
  return direction < 0 ? CollisionFlags::Below : CollisionFlags::Above;
}

}  // namespace

CollisionFlags CharacterController::Move(const Vector3& motion) {
  if (!isActiveAndEnabled() || isDestroying()) {
    Debug::LogWarning("Move was called on the character controller of '" + name() +
                      "', which is disabled or inactive; it does not move.");
    return CollisionFlags::None;
  }
  Bounds box = bounds();
  if (!IsFinite(motion) || !IsFinite(box)) {
    Debug::LogWarning("The character controller of '" + name() +
                      "' was asked to move by, or sits at, a value that is not a finite number; "
                      "it does not move.");
    return CollisionFlags::None;
  }
  Transform& t = transform();
  const Vector3 start = t.position();

  Bounds region = box;
  region.Encapsulate(Bounds(box.center + motion, box.size()));
  region.Expand(4 * kContactGap);
  const std::vector<Bounds>& solids = PhysicsWorld::Get().SolidsNear(*this, region);

  CollisionFlags flags = CollisionFlags::None;
  Vector3 shift(0.0f);

  // Started inside a solid (it was enabled or moved onto us): leave it the shortest way.
  for (int pass = 0; pass < 4; ++pass) {
    bool pushed = false;
    for (const Bounds& s : solids) {
      const Vector3 bl = box.min(), bh = box.max(), sl = s.min(), sh = s.max();
      float best = kInf, direction = 0;
      int axis = -1;
      for (int a = 0; a < 3; ++a) {
        const float up = sh[a] - bl[a], down = bh[a] - sl[a];
        if (up <= kTolerance || down <= kTolerance) {
          axis = -1;
          break;
        }
        if (up < best) best = up, axis = a, direction = 1;
        if (down < best) best = down, axis = a, direction = -1;
      }
      if (axis < 0) continue;
      const float push = direction * (best + kContactGap);
      box.center[axis] += push;
      shift[axis] += push;
      flags = flags | FlagFor(axis, -direction);
      pushed = true;
    }
    if (!pushed) break;
  }

  // Axis by axis: cut each axis' movement at the nearest solid face ahead.
  static constexpr int kOrder[3] = {1, 0, 2};
  for (int axis : kOrder) {
    const float d = motion[axis];
    if (d == 0) continue;
    float allowed = d;
    for (const Bounds& s : solids) {
      if (!OverlapsAcross(box, s, axis)) continue;
      if (d > 0) {
        const float gap = s.min()[axis] - box.max()[axis];
        if (gap >= -kTolerance) allowed = std::min(allowed, std::max(0.0f, gap - kContactGap));
      } else {
        const float gap = box.min()[axis] - s.max()[axis];
        if (gap >= -kTolerance) allowed = std::max(allowed, -std::max(0.0f, gap - kContactGap));
      }
    }
    if (allowed != d) flags = flags | FlagFor(axis, d);
    box.center[axis] += allowed;
    shift[axis] += allowed;
  }

  t.SetPosition(start + shift);
  const float dt = Time::deltaTime();
  velocity_ = dt > 0 ? (t.position() - start) / dt : Vector3(0.0f);
  flags_ = flags;
  grounded_ = Any(flags & CollisionFlags::Below);
  return flags;
}

// ---------------------------------------------------------------- PhysicsWorld: registration

void PhysicsWorld::Add(Collider& c) {
  if (c.proxy_ >= 0) return;
  uint32_t slot;
  if (!free_.empty()) {
    slot = free_.back();
    free_.pop_back();
  } else {
    slot = static_cast<uint32_t>(proxies_.size());
    proxies_.emplace_back();
  }
  Proxy& p = proxies_[slot];
  p = Proxy{};
  p.collider = &c;
  p.transform = &c.transform();
  p.objectKey = c.gameObject().instanceSlot();
  if (++nextUid_ == 0) ++nextUid_;
  p.uid = nextUid_;
  c.proxy_ = static_cast<int32_t>(slot);
  ++registered_;
  // Placed by the next Refresh; until then it pairs with nothing.
  entries_.push_back(Entry{kInf, -kInf, kInf, -kInf, kInf, -kInf, slot, p.uid, 0, 0, 0});
  ++unsorted_;
}

void PhysicsWorld::Remove(Collider& c) {
  if (c.proxy_ < 0) return;
  const auto slot = static_cast<uint32_t>(c.proxy_);
  // Its entry and contacts are dropped lazily: they no longer match the slot's uid.
  proxies_[slot] = Proxy{};
  free_.push_back(slot);
  c.proxy_ = -1;
  --registered_;
}

void PhysicsWorld::BodyChanged(GameObject& go) {
  for (const auto& c : go.components())
    if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->proxy_ >= 0)
      proxies_[static_cast<size_t>(col->proxy_)].bodyDirty = true;
  for (Transform* child : go.transform().children()) BodyChanged(child->gameObject());
}

void PhysicsWorld::ResolveBody(Proxy& p) {
  p.bodyDirty = false;
  Component* body = nullptr;
  if (auto* cc = dynamic_cast<CharacterController*>(p.collider))
    body = cc;
  else
    body = p.collider->attachedRigidbody();
  p.bodyKey = body ? body->instanceSlot() : 0;
  GameObject* own = &p.collider->gameObject();
  p.bodyObject = body && &body->gameObject() != own ? &body->gameObject() : nullptr;
}

bool PhysicsWorld::Live(uint32_t slot, uint32_t uid) const {
  return slot < proxies_.size() && proxies_[slot].uid == uid && !Going(*proxies_[slot].collider);
}

bool PhysicsWorld::AreTouching(const Collider& a, const Collider& b) const {
  if (a.proxy_ < 0 || b.proxy_ < 0) return false;
  uint64_t ua = proxies_[static_cast<size_t>(a.proxy_)].uid;
  uint64_t ub = proxies_[static_cast<size_t>(b.proxy_)].uid;
  const uint64_t key = ua < ub ? (ua << 32 | ub) : (ub << 32 | ua);
  auto it = std::lower_bound(contacts_.begin(), contacts_.end(), key,
                             [](const Contact& c, uint64_t k) { return c.key < k; });
  return it != contacts_.end() && it->key == key;
}

const std::vector<Bounds>& PhysicsWorld::SolidsNear(const CharacterController& self,
                                                    const Bounds& region) {
  solids_.clear();
  for (const Proxy& p : proxies_) {
    if (p.uid == 0 || p.collider == &self || p.collider->isTrigger) continue;
    const Bounds b = p.collider->ShapeBounds(PoseOf(*p.transform, p.collider->center, nullptr));
    if (!IsFinite(b) || !b.Intersects(region)) continue;
    if (p.transform->IsChildOf(self.transform()) || Going(*p.collider)) continue;
    solids_.push_back(b);
  }
  return solids_;
}

// ---------------------------------------------------------------- PhysicsWorld: the step

void PhysicsWorld::Step() {
  if (stepping_) {
    Debug::LogWarning("A physics step was asked for inside a trigger callback; it is skipped.");
    return;
  }
  stepping_ = true;
  Refresh();
  Sort();
  candidates_.clear();
  if (broadphase_ == Broadphase::SweepAndPrune)
    SweepPairs();
  else
    AllPairs();
  Merge();
  // Callbacks cannot reach exits_/enters_ (a nested step is refused above).
  for (const Contact& c : exits_) Deliver(c, false);
  for (const Contact& c : enters_) Deliver(c, true);
  stepping_ = false;
}

void PhysicsWorld::Refresh() {
  size_t w = 0;
  for (size_t r = 0; r < entries_.size(); ++r) {
    Entry e = entries_[r];
    Proxy& p = proxies_[e.slot];
    if (p.uid != e.uid) continue;  // unregistered since the last step
    uint64_t chain = 0;
    const Bounds now = p.collider->ShapeBounds(PoseOf(*p.transform, p.collider->center, &chain));
    if (!IsFinite(now)) {
      p.collider->WarnOnce(
          "has a position, rotation, scale or size that is not a finite number; it takes part "
          "in no contacts until that is fixed.");
      p.fresh = true;  // no sweep from garbage once it is fixed
      e = Entry{kInf, -kInf, kInf, -kInf, kInf, -kInf, e.slot, e.uid, 0, 0, 0};
      entries_[w++] = e;
      continue;
    }
    if (p.fresh) {
      p.prev = now;
      p.fresh = false;
    } else {
      p.prev = p.cur;
    }
    p.cur = now;
    if (p.bodyDirty || chain != p.chain) {
      p.chain = chain;
      ResolveBody(p);
    }
    const Vector3 lo = glm::min(p.prev.min(), now.min()), hi = glm::max(p.prev.max(), now.max());
    e.minX = lo.x, e.maxX = hi.x, e.minY = lo.y, e.maxY = hi.y, e.minZ = lo.z, e.maxZ = hi.z;
    e.body = p.bodyKey;
    e.object = p.objectKey;
    e.flags =
        static_cast<uint8_t>((p.collider->isTrigger ? kTrigger : 0) | (p.bodyKey ? kBody : 0));
    entries_[w++] = e;
  }
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(w), entries_.end());
}

void PhysicsWorld::Sort() {
  auto less = [](const Entry& a, const Entry& b) {
    return a.minZ < b.minZ || (a.minZ == b.minZ && a.uid < b.uid);
  };
  // Many new entries (a scene load): a full sort. Otherwise the list is almost sorted and an
  // insertion sort costs about one move per pair of colliders that passed each other.
  if (unsorted_ > 16) {
    std::sort(entries_.begin(), entries_.end(), less);
  } else {
    for (size_t i = 1; i < entries_.size(); ++i) {
      if (!less(entries_[i], entries_[i - 1])) continue;
      const Entry x = entries_[i];
      size_t j = i;
      do {
        entries_[j] = entries_[j - 1];
        --j;
      } while (j > 0 && less(x, entries_[j - 1]));
      entries_[j] = x;
    }
  }
  unsorted_ = 0;
}

void PhysicsWorld::SweepPairs() {
  const Entry* e = entries_.data();
  const size_t n = entries_.size();
  for (size_t i = 0; i < n; ++i) {
    const Entry& a = e[i];
    // What a partner must bring so the pair has a trigger and a body.
    const uint8_t need = static_cast<uint8_t>((kTrigger | kBody) & ~a.flags);
    for (size_t j = i + 1; j < n && e[j].minZ <= a.maxZ; ++j) {
      const Entry& b = e[j];
      if ((b.flags & need) != need) continue;
      if (a.maxX < b.minX || b.maxX < a.minX || a.maxY < b.minY || b.maxY < a.minY) continue;
      Consider(a, b);
    }
  }
}

void PhysicsWorld::AllPairs() {
  const Entry* e = entries_.data();
  const size_t n = entries_.size();
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j) {
      const Entry& a = e[i];
      const Entry& b = e[j];
      if ((a.flags | b.flags) != (kTrigger | kBody)) continue;
      if (a.maxX < b.minX || b.maxX < a.minX || a.maxY < b.minY || b.maxY < a.minY ||
          a.maxZ < b.minZ || b.maxZ < a.minZ)
        continue;
      Consider(a, b);
    }
}

void PhysicsWorld::Consider(const Entry& a, const Entry& b) {
  if (a.object == b.object || (a.body != 0 && a.body == b.body)) return;
  const Entry& lo = a.uid < b.uid ? a : b;
  const Entry& hi = a.uid < b.uid ? b : a;
  const bool overlapping = proxies_[lo.slot].cur.Intersects(proxies_[hi.slot].cur);
  candidates_.push_back(Contact{uint64_t{lo.uid} << 32 | hi.uid, lo.slot, hi.slot, overlapping});
}

void PhysicsWorld::Merge() {
  auto byKey = [](const Contact& x, const Contact& y) { return x.key < y.key; };
  std::sort(candidates_.begin(), candidates_.end(), byKey);
  nextContacts_.clear();
  exits_.clear();
  enters_.clear();
  size_t i = 0, j = 0;
  const size_t ni = contacts_.size(), nj = candidates_.size();
  while (i < ni || j < nj) {
    if (j == nj || (i < ni && contacts_[i].key < candidates_[j].key)) {
      // Touching before, not a candidate now: an exit, unless a side has left the world.
      const Contact& c = contacts_[i++];
      if (Live(c.slotA, static_cast<uint32_t>(c.key >> 32)) &&
          Live(c.slotB, static_cast<uint32_t>(c.key)))
        exits_.push_back(c);
      continue;
    }
    const Contact& c = candidates_[j++];
    if (i == ni || c.key < contacts_[i].key) {
      enters_.push_back(c);  // swept overlap is enough to enter
      nextContacts_.push_back(c);
      continue;
    }
    ++i;  // touching before and now: it stays while the current bounds overlap
    if (c.overlapping)
      nextContacts_.push_back(c);
    else
      exits_.push_back(c);
  }
  std::swap(contacts_, nextContacts_);
}

void PhysicsWorld::Deliver(const Contact& c, bool enter) {
  const auto uidA = static_cast<uint32_t>(c.key >> 32), uidB = static_cast<uint32_t>(c.key);
  DeliverSide(c.slotA, uidA, c.slotB, uidB, enter);
  DeliverSide(c.slotB, uidB, c.slotA, uidA, enter);
}

void PhysicsWorld::DeliverSide(uint32_t self, uint32_t selfUid, uint32_t other, uint32_t otherUid,
                               bool enter) {
  if (!Live(self, selfUid) || !Live(other, otherUid)) return;
  GameObject& own = proxies_[self].collider->gameObject();
  const Ref<GameObject> bodyObject = proxies_[self].bodyObject;  // callbacks may reuse the slot
  SendTo(own, self, selfUid, other, otherUid, enter);
  if (GameObject* body = bodyObject.get()) SendTo(*body, self, selfUid, other, otherUid, enter);
}

void PhysicsWorld::SendTo(GameObject& go, uint32_t self, uint32_t selfUid, uint32_t other,
                          uint32_t otherUid, bool enter) {
  const Ref<GameObject> ref(&go);
  const size_t n = go.components().size();  // components added by a callback wait for next time
  for (size_t i = 0; i < n; ++i) {
    GameObject* g = ref.get();
    if (!g || !g->activeInHierarchy() || g->isDestroying()) return;
    if (!Live(self, selfUid) || !Live(other, otherUid)) return;
    const auto& comps = g->components();
    if (i >= comps.size()) return;
    Component* c = comps[i].get();
    if (c == &g->transform() || !c->enabled() || !c->isAwake() || c->isDestroying()) continue;
    Collider& them = *proxies_[other].collider;
    const char* step = enter ? "OnTriggerEnter" : "OnTriggerExit";
    try {
      if (enter)
        c->OnTriggerEnter(them);
      else
        c->OnTriggerExit(them);
    } catch (const std::exception& ex) {
      Debug::LogError(std::string(step) + " of '" + (ref ? ref->name : std::string("?")) +
                      "' failed : " + ex.what());
    } catch (...) {
      Debug::LogError(std::string(step) + " of '" + (ref ? ref->name : std::string("?")) +
                      "' failed.");
    }
  }
}

}  // namespace engine
