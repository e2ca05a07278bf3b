#include "engine/physics.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <utility>

#include "engine/log.h"
#include "engine/time.h"

namespace engine {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// One walk up the parent chain gives the world point of `local`, the world rotation and the lossy
// scale (the same arithmetic as Transform::TransformPoint).
detail::ColliderPose PoseOf(const Transform& t, const Vector3& local) {
  detail::ColliderPose pose;
  pose.origin = local;
  bool first = true;
  for (const Transform* x = &t; x; x = x->parent()) {
    const Quaternion r = x->localRotation();
    const Vector3 s = x->localScale();
    pose.origin = r * (s * pose.origin) + x->localPosition();
    // Unrotated levels (most track pieces) need no rotation matrix.
    glm::mat3 step(1.0f);
    if (r.w != 1.0f) step = glm::mat3_cast(r);
    step[0] *= s.x;
    step[1] *= s.y;
    step[2] *= s.z;
    pose.linear = first ? step : step * pose.linear;
    first = false;
  }
  return pose;
}

bool IsFinite(const Vector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool IsFinite(const Bounds& b) {
  return IsFinite(b.center) && IsFinite(b.extents);
}

// Whether the colliders' object or any parent is on its way out (destruction is deferred).
bool Going(const Collider& c) {
  if (c.isDestroying()) return true;
  for (const Transform* t = &c.gameObject().transform(); t; t = t->parent())
    if (t->gameObject().isDestroying()) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------- Collider

Collider::Collider(const Collider& other)
    : Component(other), center(other.center), isTrigger(other.isTrigger), shape_(other.shape_) {}

Collider::~Collider() {
  if (proxy_ < 0 || !Engine::HasCurrent()) return;
  if (auto* world = Engine::Current().FindSystem<PhysicsWorld>()) world->Remove(*this, false);
}

Bounds Collider::bounds() const {
  return ShapeBounds(PoseOf(transform(), center));
}

Rigidbody* Collider::attachedRigidbody() const {
  for (const auto& c : gameObject().components())
    if (auto* rb = dynamic_cast<Rigidbody*>(c.get());
        rb && rb->isActiveAndEnabled() && !rb->isDestroying())
      return rb;
  return nullptr;
}

void Collider::OnEnable() {
  PhysicsWorld::Get().Add(*this);
}

void Collider::OnDisable() {
  if (auto* world = Engine::Current().FindSystem<PhysicsWorld>()) world->Remove(*this, true);
}

// Destroying an enabled collider disables it first; this covers one that was already disabled.
void Collider::OnDestroy() {
  if (auto* world = Engine::Current().FindSystem<PhysicsWorld>()) world->Remove(*this, true);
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
  const Vector3 half = s * 0.5f;
  // Each world axis gets the projections of the three mapped half-axes (exact for any chain of
  // rotations and scales, sheared ones included).
  const glm::mat3& m = pose.linear;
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
  // It stays a sphere, grown by the largest scale of its object.
  const float scale = std::max({pose.AxisScale(0), pose.AxisScale(1), pose.AxisScale(2)});
  Bounds b;
  b.center = pose.origin;
  b.extents = Vector3(r * scale);
  return b;
}

// ---------------------------------------------------------------- Rigidbody

void Rigidbody::OnEnable() {
  if (!isKinematic && !warned_) {
    warned_ = true;
    Debug::LogWarning("The rigidbody on '" + name() +
                      "' is not kinematic, but forces and gravity are not simulated; it moves "
                      "only with its transform.");
  }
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
  const float rs = r * std::max(pose.AxisScale(0), pose.AxisScale(2));
  const float halfHeight = std::max(h * pose.AxisScale(1) * 0.5f, rs);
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
  loose_.push_back(Entry{kInf, -kInf, kInf, -kInf, kInf, -kInf, Vector3(kInf), Vector3(-kInf), slot,
                         p.uid, 0, 0});
  p.loose = true;
  ++unsorted_;
  if (dynamic_cast<CharacterController*>(&c)) BodyChanged(c.gameObject());
}

void PhysicsWorld::Remove(Collider& c, bool notify) {
  if (c.proxy_ < 0) return;
  const auto slot = static_cast<uint32_t>(c.proxy_);
  const uint32_t uid = proxies_[slot].uid;
  // Its contacts end here with exits. Its sweep entry is dropped lazily (it no longer matches the
  // slot), and so are its contacts when nobody is told (a scene unload, the collider being
  // freed): the next step drops contacts whose sides have left, which spares a scan per collider.
  if (notify && !(unloading_ && Going(c))) {
    size_t w = 0;
    for (size_t r = 0; r < contacts_.size(); ++r) {
      const Contact& k = contacts_[r];
      const auto lo = static_cast<uint32_t>(k.key >> 32), hi = static_cast<uint32_t>(k.key);
      if (lo != uid && hi != uid) {
        contacts_[w++] = k;
        continue;
      }
      if (k.entered && Registered(k))
        pendingExits_.push_back(Exit{proxies_[k.slotA].collider, proxies_[k.slotB].collider});
    }
    contacts_.resize(w);
    ++contactEdits_;
  }
  if (proxies_[slot].still != kNone) Loosen(proxies_[slot], kNone);
  proxies_[slot] = Proxy{};
  free_.push_back(slot);
  c.proxy_ = -1;
  --registered_;
  if (dynamic_cast<CharacterController*>(&c)) BodyChanged(c.gameObject());
  // Inside a step the step delivers them after the running callback.
  if (!stepping_) DrainExits();
}

void PhysicsWorld::BodyChanged(GameObject& go) {
  for (const auto& c : go.components())
    if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->proxy_ >= 0)
      proxies_[static_cast<size_t>(col->proxy_)].bodyDirty = true;
}

void PhysicsWorld::ResolveBody(Proxy& p) {
  p.bodyDirty = false;
  p.body = false;
  for (const auto& c : p.collider->gameObject().components()) {
    if (c->isDestroying() || !c->isActiveAndEnabled()) continue;
    if (dynamic_cast<Rigidbody*>(c.get())) p.body = true;
    if (auto* cc = dynamic_cast<CharacterController*>(c.get()); cc && cc->proxy_ >= 0)
      p.body = true;
  }
}

bool PhysicsWorld::Registered(const Contact& c) const {
  return proxies_[c.slotA].uid == static_cast<uint32_t>(c.key >> 32) &&
         proxies_[c.slotB].uid == static_cast<uint32_t>(c.key);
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
  return it != contacts_.end() && it->key == key && it->entered;
}

const std::vector<Bounds>& PhysicsWorld::SolidsNear(const CharacterController& self,
                                                    const Bounds& region) {
  solids_.clear();
  for (const Proxy& p : proxies_) {
    if (p.uid == 0 || p.collider == &self || p.collider->isTrigger) continue;
    const Bounds b = p.collider->ShapeBounds(PoseOf(*p.transform, p.collider->center));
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
  unloading_ = false;
  ++steps_;
  Refresh();
  BuildStill();
  RefreshLoose();
  Sort();
  candidates_.clear();
  if (broadphase_ == Broadphase::SweepAndPrune)
    SweepPairs();
  else
    AllPairs();
  Merge();
  // Callbacks cannot reach exits_/enters_ (a nested step is refused above).
  for (const Exit& e : exits_) {
    DeliverExit(e);
    DrainExits();
  }
  enterCursor_ = 0;
  enterEdits_ = contactEdits_;
  for (const Contact& c : enters_) {
    DeliverEnter(c);
    DrainExits();
  }
  exits_.clear();  // drop the Refs; the capacity stays
  stepping_ = false;
}

namespace {
// Steps a collider must keep its bounds and flags before it joins the still scenery, and the
// steps between two builds of it while only a few colliders wait to join (a build copies it all).
constexpr uint16_t kCalmSteps = 4;
constexpr uint64_t kBuildEvery = 32;
}  // namespace

void PhysicsWorld::Refresh() {
  // Slot order follows creation order, which keeps the walk over colliders and transforms
  // close to memory order. The look ahead fetches what a later slot's test will read.
  Proxy* const ps = proxies_.data();
  const size_t n = proxies_.size();
  constexpr size_t kAhead = 6;
  for (size_t slot = 0; slot < n; ++slot) {
    if (slot + kAhead < n && ps[slot + kAhead].uid != 0) {
      __builtin_prefetch(&ps[slot + kAhead].transform->worldChanges_);
      __builtin_prefetch(&ps[slot + kAhead].collider->center);
    }
    Proxy& p = ps[slot];
    if (p.uid == 0) continue;
    const Collider::ShapeKey key = p.collider->Key();
    const uint8_t flagsBefore = p.flags;
    const bool same = !p.fresh && p.transform->worldChanges_ == p.worldChanges && key == p.key;
    if (same) {
      // Where it was: most of a track never moves. A move in the last step ends its sweep now.
      if (p.moved) {
        p.prev = p.cur;
        p.sweptMin = p.cur.min();
        p.sweptMax = p.cur.max();
        p.moved = false;
      }
      if (p.bodyDirty) ResolveBody(p);
      p.flags = static_cast<uint8_t>((p.collider->isTrigger ? kTrigger : 0) | (p.body ? kBody : 0));
    } else {
      const Bounds now = p.collider->ShapeBounds(PoseOf(*p.transform, p.collider->center));
      // Knowing the matrix again makes the next change to this transform, or above it, count.
      p.transform->localToWorldMatrix();
      p.worldChanges = p.transform->worldChanges_;
      p.key = key;
      if (!IsFinite(now)) {
        p.collider->WarnOnce(
            "has a position, rotation, scale or size that is not a finite number; it takes part "
            "in no contacts until that is fixed.");
        p.fresh = true;  // no sweep from garbage once it is fixed
        p.sweptMin = Vector3(kInf);
        p.sweptMax = Vector3(-kInf);
        p.flags = 0;
      } else {
        if (p.fresh) {
          p.prev = now;
          p.fresh = false;
        } else {
          p.prev = p.cur;
        }
        p.cur = now;
        p.moved = true;
        if (p.bodyDirty) ResolveBody(p);
        p.sweptMin = glm::min(p.prev.min(), now.min());
        p.sweptMax = glm::max(p.prev.max(), now.max());
        p.flags =
            static_cast<uint8_t>((p.collider->isTrigger ? kTrigger : 0) | (p.body ? kBody : 0));
      }
    }
    // Still scenery: a collider whose bounds (its swept box being its box) and flags stood.
    const bool calm = same && p.flags == flagsBefore;
    if (!calm) {
      p.calm = 0;
      if (p.still != kNone) Loosen(p, static_cast<uint32_t>(slot));
    } else if (p.calm < kCalmSteps) {
      if (++p.calm == kCalmSteps && p.still == kNone && !(p.flags & kBody))
        calmed_.push_back(static_cast<uint32_t>(slot));
    }
  }
}

void PhysicsWorld::Loosen(Proxy& p, uint32_t slot) {
  std::vector<StillEntry>& tier = p.still & kLongTier ? stillLong_ : still_;
  StillEntry& e = tier[p.still & ~kLongTier];
  e.uid = 0;  // left: it pairs with nothing and the next build drops it
  e.minX = kInf;
  e.maxX = -kInf;
  ++stillHoles_;
  p.still = kNone;
  if (slot == kNone || p.loose) return;
  loose_.push_back(Entry{kInf, -kInf, kInf, -kInf, kInf, -kInf, Vector3(kInf), Vector3(-kInf), slot,
                         p.uid, 0, 0});
  p.loose = true;
  ++unsorted_;
}

void PhysicsWorld::BuildStill() {
  if (calmed_.empty() && stillHoles_ == 0) return;
  const size_t kept = still_.size() + stillLong_.size() - stillHoles_;
  // A build copies the whole scenery: a trickle of settling colliders waits a little, while a
  // scene load (or a large batch) is taken at once.
  if (steps_ - builtAt_ < kBuildEvery && calmed_.size() < 64 + kept / 4) return;
  builtAt_ = steps_;
  stillScratch_.clear();
  for (uint32_t slot : calmed_) {
    Proxy& p = proxies_[slot];
    // It may have moved, gained a body or left since; a slot listed twice is taken once.
    if (p.uid == 0 || p.still != kNone || p.calm < kCalmSteps || (p.flags & kBody)) continue;
    p.still = 0;  // placed below
    const Vector3 lo = p.cur.min(), hi = p.cur.max();
    stillScratch_.push_back(
        StillEntry{lo.x, hi.x, lo.y, hi.y, lo.z, hi.z, slot, p.uid, p.objectKey, p.flags});
  }
  calmed_.clear();
  auto gone = [](const StillEntry& e) { return e.uid == 0; };
  std::erase_if(still_, gone);
  std::erase_if(stillLong_, gone);
  stillHoles_ = 0;
  auto byZ = [](const StillEntry& a, const StillEntry& b) { return a.minZ < b.minZ; };
  auto length = [](const StillEntry& e) { return e.maxZ - e.minZ; };
  // Long entries would widen every search, so they go to a list of their own; the cut is
  // chosen again when most of the scenery is new, or when the long list has grown.
  if (stillScratch_.size() * 2 >= still_.size() + stillLong_.size() ||
      stillLong_.size() > 64 + still_.size() / 8) {
    stillScratch_.insert(stillScratch_.end(), still_.begin(), still_.end());
    stillScratch_.insert(stillScratch_.end(), stillLong_.begin(), stillLong_.end());
    still_.clear();
    stillLong_.clear();
    double sum = 0;
    for (const StillEntry& e : stillScratch_) sum += length(e);
    stillLongCut_ =
        stillScratch_.empty() ? 0.0f : static_cast<float>(8.0 * sum / stillScratch_.size());
  }
  // New short entries are sorted and merged into the sorted short list.
  const auto firstLong =
      std::partition(stillScratch_.begin(), stillScratch_.end(),
                     [&](const StillEntry& e) { return length(e) <= stillLongCut_; });
  stillLong_.insert(stillLong_.end(), firstLong, stillScratch_.end());
  stillScratch_.erase(firstLong, stillScratch_.end());
  std::sort(stillScratch_.begin(), stillScratch_.end(), byZ);
  // Merged through a kept list (an in-place merge would take a buffer from the heap each time).
  stillMerged_.resize(still_.size() + stillScratch_.size());
  std::merge(still_.begin(), still_.end(), stillScratch_.begin(), stillScratch_.end(),
             stillMerged_.begin(), byZ);
  std::swap(still_, stillMerged_);
  stillMinZ_.resize(still_.size());
  float reach = 0, far = 0;
  for (size_t i = 0; i < still_.size(); ++i) {
    const StillEntry& e = still_[i];
    proxies_[e.slot].still = static_cast<uint32_t>(i);
    stillMinZ_[i] = e.minZ;
    reach = std::max(reach, length(e));
    far = std::max({far, std::abs(e.minZ), std::abs(e.maxZ)});
  }
  for (size_t i = 0; i < stillLong_.size(); ++i)
    proxies_[stillLong_[i].slot].still = static_cast<uint32_t>(i) | kLongTier;
  // A little more than the longest, for the rounding of the search's subtraction.
  stillReach_ = reach + 1e-5f * (far + 1.0f);
}

void PhysicsWorld::RefreshLoose() {
  size_t w = 0;
  for (size_t r = 0; r < loose_.size(); ++r) {
    Entry e = loose_[r];
    Proxy& p = proxies_[e.slot];
    if (p.uid != e.uid) continue;  // unregistered since the last step
    if (p.still != kNone) {        // joined the still scenery
      p.loose = false;
      continue;
    }
    e.minX = p.sweptMin.x, e.maxX = p.sweptMax.x;
    e.minY = p.sweptMin.y, e.maxY = p.sweptMax.y;
    e.minZ = p.sweptMin.z, e.maxZ = p.sweptMax.z;
    e.curMin = p.cur.min();
    e.curMax = p.cur.max();
    e.object = p.objectKey;
    e.flags = p.flags;
    loose_[w++] = e;
  }
  loose_.resize(w);
}

void PhysicsWorld::Sort() {
  auto less = [](const Entry& a, const Entry& b) {
    return a.minZ < b.minZ || (a.minZ == b.minZ && a.uid < b.uid);
  };
  // Many new entries (a scene load): a full sort. Otherwise the list is almost sorted and an
  // insertion sort costs about one move per pair of colliders that passed each other.
  if (unsorted_ > 16) {
    std::sort(loose_.begin(), loose_.end(), less);
  } else {
    for (size_t i = 1; i < loose_.size(); ++i) {
      if (!less(loose_[i], loose_[i - 1])) continue;
      const Entry x = loose_[i];
      size_t j = i;
      do {
        loose_[j] = loose_[j - 1];
        --j;
      } while (j > 0 && less(x, loose_[j - 1]));
      loose_[j] = x;
    }
  }
  unsorted_ = 0;
}

namespace {

constexpr uint8_t kPairFlags = 3;  // kTrigger | kBody: a pair needs both among its two sides

// Without early outs: the six tests are cheaper than the branches they would take at random.
template <class A, class B>
bool SweptOverlap(const A& a, const B& b) {
  return (a.maxX >= b.minX) & (b.maxX >= a.minX) & (a.maxY >= b.minY) & (b.maxY >= a.minY) &
         (a.maxZ >= b.minZ) & (b.maxZ >= a.minZ);
}

}  // namespace

void PhysicsWorld::SweepPairs() {
  // Every pair needs a body, and bodies are few: split the loose list in two and never walk
  // static against static.
  allScratch_.clear();
  size_t nb = 0;
  for (const Entry& e : loose_)
    if (e.flags & kBody) ++nb;
  allScratch_.resize(loose_.size());
  {
    size_t bi = 0, si = nb;
    for (const Entry& e : loose_) allScratch_[e.flags & kBody ? bi++ : si++] = e;
  }
  const Entry* b = allScratch_.data();
  const Entry* s = b + nb;
  const size_t ns = allScratch_.size() - nb;
  auto pair = [this](const Entry& x, const Entry& y) {
    if (x.object == y.object) return;
    const bool overlapping = glm::all(glm::lessThanEqual(x.curMin, y.curMax)) &&
                             glm::all(glm::lessThanEqual(y.curMin, x.curMax));
    AddCandidate(x.uid, x.slot, y.uid, y.slot, overlapping);
  };
  auto acrossOverlap = [](const Entry& x, const Entry& y) {
    return x.maxX >= y.minX && y.maxX >= x.minX && x.maxY >= y.minY && y.maxY >= x.minY;
  };
  // Bodies among themselves: one of the two must be a trigger.
  for (size_t i = 0; i < nb; ++i) {
    const Entry& a = b[i];
    const uint8_t need = a.flags & kTrigger ? 0 : kTrigger;
    for (size_t j = i + 1; j < nb && b[j].minZ <= a.maxZ; ++j)
      if ((b[j].flags & need) == need && acrossOverlap(a, b[j])) pair(a, b[j]);
  }
  // Bodies against the other loose colliders, walking both lists in order: whichever starts
  // first looks ahead in the other list, so each pair is seen once.
  auto first = [](const Entry& x, const Entry& y) {
    return x.minZ < y.minZ || (x.minZ == y.minZ && x.uid < y.uid);
  };
  size_t i = 0, k = 0;
  while (i < nb && k < ns) {
    if (first(b[i], s[k])) {
      const Entry& a = b[i++];
      const uint8_t need = a.flags & kTrigger ? 0 : kTrigger;
      for (size_t m = k; m < ns && s[m].minZ <= a.maxZ; ++m)
        if ((s[m].flags & need) == need && acrossOverlap(a, s[m])) pair(a, s[m]);
    } else {
      const Entry& a = s[k++];
      const uint8_t need = a.flags & kTrigger ? 0 : kTrigger;
      for (size_t m = i; m < nb && b[m].minZ <= a.maxZ; ++m)
        if ((b[m].flags & need) == need && acrossOverlap(a, b[m])) pair(a, b[m]);
    }
  }
  // Bodies against the still scenery. The bodies come in order of minZ, so the first short entry
  // that can reach a body only moves forward: it is found by a short gallop from the last one.
  const StillEntry* st = still_.data();
  const float* mz = stillMinZ_.data();
  const size_t nst = still_.size();
  size_t from = 0;
  // The test takes no branch: each entry's place is written into the next slot of the hit list,
  // which is kept only when the pair qualifies (the bodies meet entries at random).
  auto qualifies = [](const Entry& a, const StillEntry& e) -> size_t {
    return SweptOverlap(a, e) & (((a.flags | e.flags) & kPairFlags) == kPairFlags) &
           (a.object != e.object);
  };
  auto still = [this](const Entry& a, const StillEntry& e) {
    const bool overlapping = (a.curMin.x <= e.maxX) & (e.minX <= a.curMax.x) &
                             (a.curMin.y <= e.maxY) & (e.minY <= a.curMax.y) &
                             (a.curMin.z <= e.maxZ) & (e.minZ <= a.curMax.z);
    AddCandidate(a.uid, a.slot, e.uid, e.slot, overlapping);
  };
  for (size_t bi = 0; bi < nb; ++bi) {
    const Entry& a = b[bi];
    const float low = a.minZ - stillReach_;
    if (from < nst && mz[from] < low) {
      size_t stride = 1, hi = from + 1;
      while (hi < nst && mz[hi] < low) {
        from = hi;
        stride *= 2;
        hi = from + stride;
      }
      from = static_cast<size_t>(std::lower_bound(mz + from, mz + std::min(hi, nst), low) - mz);
    }
    size_t end = from;
    while (end < nst && mz[end] <= a.maxZ) ++end;
    if (hits_.size() < end - from) hits_.resize(end - from);
    uint32_t* hit = hits_.data();
    size_t found = 0;
    for (size_t m = from; m < end; ++m) {
      hit[found] = static_cast<uint32_t>(m);
      found += qualifies(a, st[m]);
    }
    for (size_t h = 0; h < found; ++h) still(a, st[hit[h]]);
    for (const StillEntry& e : stillLong_)
      if (qualifies(a, e)) still(a, e);
  }
}

void PhysicsWorld::AllPairs() {
  // The reference: every registered collider against every other, from the proxies themselves.
  allScratch_.clear();
  for (size_t slot = 0; slot < proxies_.size(); ++slot) {
    const Proxy& p = proxies_[slot];
    if (p.uid == 0) continue;
    allScratch_.push_back(Entry{p.sweptMin.x, p.sweptMax.x, p.sweptMin.y, p.sweptMax.y,
                                p.sweptMin.z, p.sweptMax.z, p.cur.min(), p.cur.max(),
                                static_cast<uint32_t>(slot), p.uid, p.objectKey, p.flags});
  }
  const Entry* e = allScratch_.data();
  const size_t n = allScratch_.size();
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j) {
      const Entry& a = e[i];
      const Entry& b = e[j];
      if ((a.flags | b.flags) != kPairFlags || a.object == b.object) continue;
      if (!SweptOverlap(a, b)) continue;
      const bool overlapping = glm::all(glm::lessThanEqual(a.curMin, b.curMax)) &&
                               glm::all(glm::lessThanEqual(b.curMin, a.curMax));
      AddCandidate(a.uid, a.slot, b.uid, b.slot, overlapping);
    }
}

void PhysicsWorld::AddCandidate(uint32_t uidA, uint32_t slotA, uint32_t uidB, uint32_t slotB,
                                bool overlapping) {
  if (uidA > uidB) {
    std::swap(uidA, uidB);
    std::swap(slotA, slotB);
  }
  candidates_.push_back(Contact{uint64_t{uidA} << 32 | uidB, slotA, slotB, overlapping, false});
}

// Least-significant-digit radix sort on the pair key, squeezed to the bits the uids in use need:
// a few linear passes instead of a comparison sort of every candidate each step.
void PhysicsWorld::SortCandidates() {
  const size_t n = candidates_.size();
  if (n < 64) {
    std::sort(candidates_.begin(), candidates_.end(),
              [](const Contact& x, const Contact& y) { return x.key < y.key; });
    return;
  }
  const int bits = std::bit_width(nextUid_);
  auto squeezed = [bits](uint64_t key) { return (key >> 32) << bits | (key & 0xffffffffu); };
  constexpr int kDigit = 11;
  constexpr size_t kBuckets = size_t{1} << kDigit;
  sortScratch_.resize(n);
  size_t counts[kBuckets];
  for (int shift = 0; shift < 2 * bits; shift += kDigit) {
    std::fill(std::begin(counts), std::end(counts), size_t{0});
    for (const Contact& c : candidates_) ++counts[(squeezed(c.key) >> shift) & (kBuckets - 1)];
    size_t sum = 0;
    for (size_t& count : counts) sum += std::exchange(count, sum);
    for (const Contact& c : candidates_)
      sortScratch_[counts[(squeezed(c.key) >> shift) & (kBuckets - 1)]++] = c;
    std::swap(candidates_, sortScratch_);
  }
}

void PhysicsWorld::Merge() {
  SortCandidates();
  nextContacts_.clear();
  exits_.clear();
  enters_.clear();
  auto exit = [&](const Contact& c) {
    if (c.entered && Registered(c))
      exits_.push_back(Exit{proxies_[c.slotA].collider, proxies_[c.slotB].collider});
  };
  size_t i = 0, j = 0;
  const size_t ni = contacts_.size(), nj = candidates_.size();
  while (i < ni || j < nj) {
    if (j == nj || (i < ni && contacts_[i].key < candidates_[j].key)) {
      exit(contacts_[i++]);  // touching before, not even a swept overlap now
      continue;
    }
    Contact c = candidates_[j++];
    if (i == ni || c.key < contacts_[i].key) {
      enters_.push_back(c);  // swept overlap is enough to enter
      nextContacts_.push_back(c);
      continue;
    }
    // Touching before and now: it stays while the current bounds overlap.
    c.entered = contacts_[i++].entered;
    if (c.overlapping)
      nextContacts_.push_back(c);
    else
      exit(c);
  }
  std::swap(contacts_, nextContacts_);
}

void PhysicsWorld::DeliverEnter(const Contact& c) {
  const auto uidA = static_cast<uint32_t>(c.key >> 32), uidB = static_cast<uint32_t>(c.key);
  if (!Live(c.slotA, uidA) || !Live(c.slotB, uidB)) return;
  // The enters come in key order, like the contacts: the search goes on from the last one
  // unless a callback has taken contacts out meanwhile.
  if (enterEdits_ != contactEdits_) {
    enterEdits_ = contactEdits_;
    enterCursor_ = 0;
  }
  auto it = std::lower_bound(contacts_.begin() + static_cast<std::ptrdiff_t>(enterCursor_),
                             contacts_.end(), c.key,
                             [](const Contact& x, uint64_t k) { return x.key < k; });
  enterCursor_ = static_cast<size_t>(it - contacts_.begin());
  if (it == contacts_.end() || it->key != c.key) return;  // ended by an earlier callback
  it->entered = true;                                     // from here on it owes an exit
  const Ref<Collider> a(proxies_[c.slotA].collider), b(proxies_[c.slotB].collider);
  SendTo(a, b, true);
  SendTo(b, a, true);
}

void PhysicsWorld::DeliverExit(const Exit& e) {
  SendTo(e.a, e.b, false);
  SendTo(e.b, e.a, false);
}

void PhysicsWorld::DrainExits() {
  if (draining_) return;  // the outer drain picks up exits queued by its callbacks
  draining_ = true;
  for (size_t i = 0; i < pendingExits_.size(); ++i) {
    const Exit e = pendingExits_[i];  // callbacks may append (and reallocate)
    DeliverExit(e);
  }
  pendingExits_.clear();
  draining_ = false;
}

void PhysicsWorld::SendTo(const Ref<Collider>& self, const Ref<Collider>& other, bool enter) {
  Collider* mine = self.get();
  if (!mine) return;
  const Ref<GameObject> ref(&mine->gameObject());
  // Components added by a callback wait for the next event.
  const size_t n = mine->gameObject().components().size();
  // Only a callback can end the object or either collider, so they are checked again only
  // after one has run.
  bool check = true;
  GameObject* g = nullptr;
  Collider* them = nullptr;
  for (size_t i = 0; i < n; ++i) {
    if (check) {
      g = ref.get();
      if (!g || !g->activeInHierarchy() || g->isDestroying()) return;
      them = other.get();
      if (!them || !self) return;
      check = false;
    }
    const auto& comps = g->components();
    if (i >= comps.size()) return;
    Component* c = comps[i].get();
    if (c == &g->transform() || !c->enabled() || !c->isAwake() || c->isDestroying()) continue;
    check = true;
    const char* step = enter ? "OnTriggerEnter" : "OnTriggerExit";
    try {
      if (enter)
        c->OnTriggerEnter(*them);
      else
        c->OnTriggerExit(*them);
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
