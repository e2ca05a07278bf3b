// Trigger physics: box and sphere colliders as world AABBs, trigger enter/exit each fixed step,
// and a character mover that slides along solid colliders. Nothing is simulated: every collider
// moves only with its transform.
//
// Who gets events. A pair of colliders produces OnTriggerEnter/OnTriggerExit only when
//  - at least one of the two is a trigger (isTrigger), and
//  - at least one of the two objects is a body: it has an enabled Rigidbody or an enabled
//    CharacterController.
// Two static colliders never produce events, even if a scene places one inside the other.
// Colliders of the same object never pair.
//
// What callers may rely on:
//  - Detection runs once per fixed step, right after FixedUpdate. An event goes to every enabled,
//    awake component of both objects (the two objects of the pair, nothing above them); each
//    side receives the other side's collider. Every enter is followed by exactly one exit (a
//    scene unload aside).
//  - Within a step, all exits are delivered before all enters (leaving one zone and entering the
//    next in the same step ends with the new zone's state); within each group, pairs go in
//    registration order of their colliders. Both sides of a pair are told in that order too.
//  - A moving collider is swept: enter detection uses the union of its bounds at the last step and
//    at this step, so nothing passes a thin trigger unseen. A pair whose current bounds no longer
//    overlap exits on the step that sees it (a fast pass-through: enter, then exit next step).
//    The first step after a collider is enabled is not swept (placing a pooled object is no move).
//  - A collider that leaves the world while touching (disabled, its object or a parent
//    deactivated, or destroyed) ends its contacts with an exit at once, inside the call that
//    removed it (for a destroy: in the end-of-frame destroy pass). When that happens inside a
//    trigger callback, the exits follow right after that callback returns. The other side is
//    told; the leaving side is told only if its object is still active and not being destroyed
//    (a collider switched off on a live object). Enabled again while overlapping, it enters
//    afresh at the next step. A scene unload ends the unloaded scene's contacts silently.
//    A pair that stops qualifying (isTrigger cleared, body removed) exits at the next step.
//  - Callbacks may disable colliders, deactivate or destroy objects, change tags, add or enable
//    colliders. A pair's enter, once begun, reaches both sides (while their objects are active
//    and not being destroyed), even if a callback removes a collider meanwhile; enters of later
//    pairs with a collider that has left are dropped, and so are their exits (nothing exits
//    that did not enter). A callback that throws is logged; the others still run.
//  - Broadphase along z (the track axis). Colliders that are not bodies and have kept their
//    bounds and flags for a few steps are still scenery: a list sorted by z, built now and then,
//    that each body searches; a still collider costs one look at its transform and shape per
//    step. Bodies and the other colliders are swept and pruned, kept sorted by insertion sort;
//    static against static is never walked. A step allocates nothing once the collider and
//    contact counts have been reached before.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/bounds.h"
#include "engine/engine.h"
#include "engine/game_object.h"

namespace engine {

class PhysicsWorld;
class Rigidbody;

namespace detail {
// A collider's placement in world space: the world point of its `center`, and the linear part
// of its object's local-to-world map (rotations and scales of the whole parent chain; column j
// is where the local axis j goes).
struct ColliderPose {
  Vector3 origin{0, 0, 0};
  glm::mat3 linear{1.0f};
  // Length of the image of local axis `axis` (the object's world scale along it).
  float AxisScale(int axis) const { return glm::length(linear[axis]); }
};
}  // namespace detail

// Base of all colliders. Registers with the physics world while enabled on an active object.
class Collider : public Component {
 public:
  // A copy (Instantiate) starts unregistered and registers when it is enabled.
  Collider(const Collider& other);
  Collider& operator=(const Collider&) = delete;
  ~Collider() override;

  Vector3 center{0, 0, 0};  // local space
  bool isTrigger = false;

  // The world AABB now, computed from the transform (also while the collider is disabled).
  Bounds bounds() const;
  Vector3 ClosestPointOnBounds(const Vector3& point) const { return bounds().ClosestPoint(point); }
  // The enabled Rigidbody on this object, if any.
  Rigidbody* attachedRigidbody() const;

  void OnEnable() final;
  void OnDisable() final;
  void OnDestroy() final;

 protected:
  // The numbers a shape's bounds depend on besides the transform; bounds are recomputed only
  // when these or the transform change.
  struct ShapeKey {
    Vector3 center{0, 0, 0};
    Vector3 dims{0, 0, 0};
    bool operator==(const ShapeKey&) const = default;
  };
  // Which final class this is, so the step reads the shape numbers without a virtual call.
  enum class Shape : uint8_t { Box, Sphere, Character };
  explicit Collider(Shape shape) : shape_(shape) { SetNoUpdate(); }
  ShapeKey Key() const;
  // World AABB of the shape at `pose`.
  virtual Bounds ShapeBounds(const detail::ColliderPose& pose) const = 0;
  // Logs `what` once per collider (odd scene values are reported, then handled).
  void WarnOnce(const char* what) const;

 private:
  friend class PhysicsWorld;
  int32_t proxy_ = -1;  // slot in the world while registered
  Shape shape_;
  mutable bool warned_ = false;
};

// A box of `size` around `center`, turned and scaled with its object and its parents; `bounds`
// is the smallest world AABB holding the turned box.
class BoxCollider final : public Collider {
 public:
  BoxCollider() : Collider(Shape::Box) {}
  Vector3 size{1, 1, 1};

 protected:
  Bounds ShapeBounds(const detail::ColliderPose& pose) const override;
};

// A sphere of `radius` around `center`; the radius scales with the largest axis of the scale.
class SphereCollider final : public Collider {
 public:
  SphereCollider() : Collider(Shape::Sphere) {}
  float radius = 0.5f;

 protected:
  Bounds ShapeBounds(const detail::ColliderPose& pose) const override;
};

// Marks its object as a moving body, so its colliders get trigger events. Bodies move only with
// their transforms (kinematic): there is no gravity and no force.
class Rigidbody : public Component {
 public:
  Rigidbody() { SetNoUpdate(); }
  bool isKinematic = true;

  void OnEnable() override;
  void OnDisable() override;

 private:
  bool warned_ = false;  // about isKinematic, once per body
};

enum class CollisionFlags : uint8_t { None = 0, Sides = 1, Above = 2, Below = 4 };
constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
  return static_cast<CollisionFlags>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}
constexpr CollisionFlags operator&(CollisionFlags a, CollisionFlags b) {
  return static_cast<CollisionFlags>(static_cast<uint8_t>(a) & static_cast<uint8_t>(b));
}
constexpr bool Any(CollisionFlags f) {
  return f != CollisionFlags::None;
}

// An upright capsule (treated as its AABB) that is moved by Move and stopped by solid colliders.
// It makes its object a body: triggers it (or another collider of its object) passes fire, at
// the next fixed step. Its own object's and children's colliders do not block it; other
// character controllers do.
//
// Move(delta) moves the object by `delta` in world space, axis by axis (y, then x, then z): the
// part of each axis' movement that would enter a solid (enabled, non-trigger) collider is cut
// off, so it slides along walls and stops at them, never ending inside one. A controller that
// starts inside a solid is first pushed out the shortest way. Each Move reads the current bounds
// of every registered solid collider, which suits a few characters in scenes of a few thousand
// colliders.
class CharacterController final : public Collider {
 public:
  CharacterController() : Collider(Shape::Character) {}
  float radius = 0.5f;
  float height = 2.0f;

  CollisionFlags Move(const Vector3& motion);
  bool isGrounded() const { return grounded_; }
  CollisionFlags collisionFlags() const { return flags_; }
  // World displacement of the last Move divided by the delta time it was made in.
  Vector3 velocity() const { return velocity_; }

  // Distance kept from solids after a blocked move (keeps float error from counting as contact).
  static constexpr float kContactGap = 1e-3f;

 protected:
  Bounds ShapeBounds(const detail::ColliderPose& pose) const override;

 private:
  bool grounded_ = false;
  CollisionFlags flags_ = CollisionFlags::None;
  Vector3 velocity_{0, 0, 0};
};

inline Collider::ShapeKey Collider::Key() const {
  switch (shape_) {
    case Shape::Box:
      return {center, static_cast<const BoxCollider*>(this)->size};
    case Shape::Sphere:
      return {center, {static_cast<const SphereCollider*>(this)->radius, 0, 0}};
    case Shape::Character: {
      const auto* cc = static_cast<const CharacterController*>(this);
      return {center, {cc->radius, cc->height, 0}};
    }
  }
  return {center, {0, 0, 0}};
}

// The launch-wide physics world (one per launch, made on first use).
class PhysicsWorld final : public System {
 public:
  static PhysicsWorld& Get() { return Engine::Current().GetSystem<PhysicsWorld>(); }

  // All pairs is the reference the sweep is checked (and benchmarked) against.
  enum class Broadphase { SweepAndPrune, AllPairs };
  void SetBroadphase(Broadphase b) { broadphase_ = b; }
  Broadphase broadphase() const { return broadphase_; }

  void OnFixedStep() override { Step(); }
  void OnSceneUnloading() override { unloading_ = true; }
  // One detection pass: refresh bounds, find pairs, deliver exits then enters.
  void Step();

  size_t colliderCount() const { return registered_; }
  size_t contactCount() const { return contacts_.size(); }
  // True while the two colliders are in contact (entered and not yet exited).
  bool AreTouching(const Collider& a, const Collider& b) const;

 private:
  friend class Collider;
  friend class Rigidbody;
  friend class CharacterController;

  static constexpr uint32_t kNone = 0xffffffffu;
  struct Proxy {
    Collider* collider = nullptr;
    const Transform* transform = nullptr;
    uint32_t uid = 0;           // 0: free slot; a new one at each registration
    uint32_t objectKey = 0;     // identity of the collider's object
    Collider::ShapeKey key;     // the shape `cur` was computed for
    uint32_t worldChanges = 0;  // the transform's count when `cur` was computed
    uint8_t flags = 0;
    bool fresh = true, bodyDirty = true;
    bool moved = false;      // cur differs from prev
    bool body = false;       // its object has an enabled Rigidbody or CharacterController
    bool loose = false;      // it has an entry in loose_
    uint16_t calm = 0;       // steps in a row with the same bounds and flags (capped)
    uint32_t still = kNone;  // its entry in the still scenery (kLongTier marks the long list)
    Bounds cur, prev;
    Vector3 sweptMin{0, 0, 0}, sweptMax{0, 0, 0};  // union of prev and cur
  };
  // The sweep reads only these: swept box, identity and pairing flags, kept sorted by minZ.
  struct Entry {
    float minX, maxX, minY, maxY, minZ, maxZ;  // swept
    Vector3 curMin, curMax;                    // this step's bounds
    uint32_t slot, uid, object;
    uint8_t flags;
  };
  // A collider of the still scenery: not a body, and its bounds and flags have stood still for
  // a few steps, so its swept box is its box. uid 0 marks one that has left since the last build.
  struct StillEntry {
    float minX, maxX, minY, maxY, minZ, maxZ;
    uint32_t slot, uid, object;
    uint8_t flags;
  };
  struct Contact {
    uint64_t key;  // lower uid << 32 | higher uid: registration order
    uint32_t slotA, slotB;
    bool overlapping;  // current (not swept) bounds overlap
    bool entered;      // its enter has been delivered (only an entered pair exits)
  };
  // An exit to deliver; the colliders may leave the world before it is delivered.
  struct Exit {
    Ref<Collider> a, b;
  };
  static constexpr uint8_t kTrigger = 1, kBody = 2;
  static constexpr uint32_t kLongTier = 0x80000000u;

  void Add(Collider& c);
  // `notify`: end its contacts with exits (not while the collider is being freed).
  void Remove(Collider& c, bool notify);
  void BodyChanged(GameObject& go);
  // Fills `solids_` with the current bounds of solid colliders meeting `region`, leaving out
  // `self` and colliders on its object or below it.
  const std::vector<Bounds>& SolidsNear(const CharacterController& self, const Bounds& region);

  void Refresh();
  // Takes `p` out of the still scenery and lists it with the loose colliders.
  void Loosen(Proxy& p, uint32_t slot);
  void BuildStill();
  void RefreshLoose();
  void Sort();
  void SweepPairs();
  void AllPairs();
  void AddCandidate(uint32_t uidA, uint32_t slotA, uint32_t uidB, uint32_t slotB, bool overlapping);
  void SortCandidates();
  void Merge();
  void DeliverEnter(const Contact& c);
  void DeliverExit(const Exit& e);
  void DrainExits();
  // Tells the components of `self`'s object that `other` entered or left; stops early when the
  // object or either collider goes away meanwhile.
  void SendTo(const Ref<Collider>& self, const Ref<Collider>& other, bool enter);
  bool Live(uint32_t slot, uint32_t uid) const;
  // Both sides of `c` are still the registrations it was made for.
  bool Registered(const Contact& c) const;
  void ResolveBody(Proxy& p);

  Broadphase broadphase_ = Broadphase::SweepAndPrune;
  std::vector<Proxy> proxies_;
  std::vector<uint32_t> free_;
  // Bodies and the colliders that are not (or not yet) still scenery, sorted by swept minZ.
  std::vector<Entry> loose_, allScratch_;
  // The still scenery, built now and then: short entries sorted by minZ (with their minZ apart
  // for the search), and the few long ones, which every body checks.
  std::vector<StillEntry> still_, stillLong_, stillScratch_, stillMerged_;
  std::vector<float> stillMinZ_;
  std::vector<uint32_t> hits_;    // still entries a body meets, found without branches
  float stillReach_ = 0;          // the greatest z length among the short entries
  float stillLongCut_ = 0;        // longer than this goes to the long list
  std::vector<uint32_t> calmed_;  // loose slots that have been calm long enough to join
  size_t stillHoles_ = 0;         // entries marked as left since the last build
  uint64_t steps_ = 0, builtAt_ = 0;
  std::vector<Contact> candidates_, sortScratch_, contacts_, nextContacts_, enters_;
  std::vector<Exit> exits_, pendingExits_;
  // Where the last enter was found in contacts_, valid while contactEdits_ stands.
  size_t enterCursor_ = 0;
  uint64_t contactEdits_ = 0, enterEdits_ = 0;
  std::vector<Bounds> solids_;
  size_t registered_ = 0;
  size_t unsorted_ = 0;  // loose entries appended since the last sort
  uint32_t nextUid_ = 0;
  bool stepping_ = false, draining_ = false, unloading_ = false;
};

}  // namespace engine
