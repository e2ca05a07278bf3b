/*
 * Checks trigger events, collider bounds, the character controller and the two broadphases of
 * PhysicsWorld. Tests place objects with Box, which gives each a Recorder that writes its
 * callbacks into one shared event list, then move or change them and call Step, and compare the
 * list in exact order. That order is part of what is tested: the collider registered first hears
 * first. Step runs only the physics, so tests that need FixedUpdate, deferred destruction or scene
 * loading advance whole frames instead. The last tests run the same seeded scene under both
 * broadphases, or change colliders that have long stood still, to show that the faster search
 * loses nothing.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "support/launch_fixture.h"

using namespace engine;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using Events = std::vector<std::string>;

// Writes "<own object>+<other object>" on enter and "<own object>-<other object>" on exit.
class Recorder : public Component {
 public:
  // Has to be set before the first contact, since the callbacks use it without a check.
  Events* out = nullptr;
  void OnTriggerEnter(Collider& other) override { out->push_back(name() + "+" + other.name()); }
  void OnTriggerExit(Collider& other) override { out->push_back(name() + "-" + other.name()); }
};

class PhysicsTest : public testing_support::LaunchFixture {
 protected:
  // Each box carries one Recorder, so a contact between two boxes gives two events on enter and
  // two on exit. The order of Box calls matters to the expected lists, because it sets which
  // collider is registered first.
  GameObject* Box(const std::string& name, Vector3 pos, Vector3 size, bool trigger, bool body) {
    auto* go = GameObject::Create(name);
    go->transform().SetPosition(pos);
    auto* box = go->AddComponent<BoxCollider>();
    box->size = size;
    box->isTrigger = trigger;
    if (body) go->AddComponent<Rigidbody>();
    go->AddComponent<Recorder>()->out = &events;
    return go;
  }
  // Steps the physics without running a frame: no FixedUpdate is called and no pending Destroy is
  // carried out.
  void Step() { PhysicsWorld::Get().Step(); }

  Events events;
};

void ExpectNear(const Vector3& a, const Vector3& b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// The gate has two Recorders and the battery one, so each change gives three events: both of the
// gate's, then the battery's.
TEST_F(PhysicsTest, EnterAndExitReachEveryComponentOfBothObjects) {
  auto* gate = Box("gate", {0, 0, 0}, {2, 2, 0.05f}, true, false);
  gate->AddComponent<Recorder>()->out = &events;  // a second listener on the same object
  auto* battery = Box("battery", {0, 0, -3}, {1, 1, 1}, false, true);
  Step();
  EXPECT_THAT(events, IsEmpty());

  battery->transform().SetPosition({0, 0, 0});
  Step();
  EXPECT_THAT(events, ElementsAre("gate+battery", "gate+battery", "battery+gate"));
  EXPECT_TRUE(PhysicsWorld::Get().AreTouching(*gate->GetComponent<Collider>(),
                                              *battery->GetComponent<Collider>()));
  events.clear();
  Step();  // staying inside says nothing
  EXPECT_THAT(events, IsEmpty());

  battery->transform().SetPosition({0, 0, 3});
  Step();
  EXPECT_THAT(events, ElementsAre("gate-battery", "gate-battery", "battery-gate"));
}

TEST_F(PhysicsTest, DetectionRunsInTheFixedStepAfterFixedUpdate) {
  struct Mover : Component {
    void FixedUpdate() override { transform().Translate({0, 0, 20 * Time::fixedDeltaTime()}); }
  };
  Box("finish", {0, 0, 10}, {4, 4, 0.05f}, true, false);
  auto* battery = Box("battery", {0, 0, 0}, {1, 1, 1}, false, true);
  battery->AddComponent<Mover>();
  Seconds(1.0);  // 20 units at 20 units/s: through the finish line and out again
  EXPECT_THAT(events,
              ElementsAre("finish+battery", "battery+finish", "finish-battery", "battery-finish"));
}

struct PairCase {
  const char* label;
  // The flags are given per side: whether the collider is a trigger and whether the object has a
  // Rigidbody.
  bool aTrigger, aBody, bTrigger, bBody;
  bool events;
};

TEST_F(PhysicsTest, OnlyPairsWithATriggerAndABodyProduceEvents) {
  const PairCase cases[] = {
      {"trigger vs body", true, false, false, true, true},
      {"trigger body vs static solid", true, true, false, false, true},
      {"two triggers, one body", true, true, true, false, true},
      {"trigger vs static solid", true, false, false, false, false},
      {"two static triggers", true, false, true, false, false},
      {"two solid bodies", false, true, false, true, false},
  };
  // Boxes of earlier cases stay in the world, so each pair is set 10 units further along, where it
  // can only meet its own partner. Within a pair the centres are 0.5 apart and the boxes 1 wide,
  // so they overlap.
  float x = 0;
  for (const PairCase& c : cases) {
    SCOPED_TRACE(c.label);
    events.clear();
    Box("a", {x, 0, 0}, {1, 1, 1}, c.aTrigger, c.aBody);
    Box("b", {x + 0.5f, 0, 0}, {1, 1, 1}, c.bTrigger, c.bBody);
    x += 10;
    Step();
    EXPECT_EQ(events.size(), c.events ? 2u : 0u);
  }
}

// With its Rigidbody disabled, the player leaves two pairs that have a trigger but no body, and
// such pairs produce no contact. Both end in the next step, although nothing has moved, with two
// exits each.
TEST_F(PhysicsTest, CollidersOfOneObjectNeverPairAndRemovingTheBodyEndsTheContact) {
  auto* player = Box("player", {0, 0, 0}, {1, 1, 1}, false, true);
  player->AddComponent<SphereCollider>()->isTrigger = true;
  auto* zone = Box("zone", {0, 0, 0}, {3, 3, 3}, true, false);
  Step();
  // The player's trigger sphere and its box both touch the zone; neither touches the other.
  EXPECT_EQ(PhysicsWorld::Get().contactCount(), 2u);
  events.clear();
  player->GetComponent<Rigidbody>()->SetEnabled(false);
  Step();
  EXPECT_THAT(events, ElementsAre("player-zone", "zone-player", "player-zone", "zone-player"));
  EXPECT_EQ(PhysicsWorld::Get().contactCount(), 0u);
  (void)zone;
}

struct SweepCase {
  float speed;      // units per second
  float thickness;  // of the trigger, along z
  float size;       // of the mover
};

// A check of end positions alone would miss some of these. At speed 40 the mover goes 0.8 a step
// and its centre passes from z = -0.2 to 0.6, while it overlaps the gate only between -0.002 and
// 0.248. The world therefore has to look at the path between two steps, and still report one enter
// and one exit to each side.
TEST_F(PhysicsTest, FastMoversNeverPassAThinTriggerUnseen) {
  const SweepCase cases[] = {{5, 0.05f, 1.0f},  {20, 0.05f, 1.0f}, {20, 0.05f, 0.1f},
                             {40, 0.05f, 0.2f}, {60, 0.01f, 0.1f}, {150, 0.5f, 0.3f}};
  int lane = 0;
  for (const SweepCase& c : cases) {
    SCOPED_TRACE("speed " + std::to_string(c.speed) + " size " + std::to_string(c.size));
    events.clear();
    // Each case gets its own lane, 10 units from the last.
    const float x = 10.0f * static_cast<float>(lane++);
    auto* gate = Box("gate", {x, 0, 0.123f}, {2, 2, c.thickness}, true, false);
    auto* mover = Box("mover", {x, 0, -5}, {c.size, c.size, c.size}, false, true);
    const float perStep = c.speed * 0.02f;
    bool sawExitAfterLeaving = false;
    // The slowest mover goes 0.1 a step and needs about 150 steps from z = -5 to 10; the limit of
    // 400 ends the loop if it never gets there.
    for (int i = 0; i < 400 && mover->transform().position().z < 10; ++i) {
      mover->transform().Translate({0, 0, perStep});
      const size_t before = events.size();
      Step();
      // The mover is told last, so its exit closes the group. At that moment the two bounds must
      // no longer overlap: an exit sent while the mover is still inside the gate would leave the
      // flag false.
      if (events.size() > before && events.back() == "mover-gate")
        sawExitAfterLeaving = !mover->GetComponent<Collider>()->bounds().Intersects(
            gate->GetComponent<Collider>()->bounds());
    }
    EXPECT_THAT(events, ElementsAre("gate+mover", "mover+gate", "gate-mover", "mover-gate"));
    EXPECT_TRUE(sawExitAfterLeaving);
    gate->SetActive(false);
    mover->SetActive(false);
  }
}

// What happens to a touching pair when one collider leaves the world.
struct LeaveCase {
  const char* label;
  // Takes one side of the touching pair out of the world, by whichever way the case is about.
  std::function<void(GameObject* zone, GameObject* body)> leave;
  Events now;         // delivered by the call itself
  Events afterFrame;  // delivered by the end of the frame
};

TEST_F(PhysicsTest, LeavingTheWorldWhileTouchingEndsWithOneExit) {
  // Who hears the exit depends on who is still active. Disabling a collider leaves both objects
  // active, so both are told at once. Deactivating an object silences its own components, so only
  // the other side is told. Destroy waits for the end of the frame, so nothing arrives during the
  // call; a destroyed object then hears nothing itself, while an object that loses only its
  // collider still does.
  const LeaveCase cases[] = {
      {"zone collider disabled",
       [](GameObject* z, GameObject*) { z->GetComponent<BoxCollider>()->SetEnabled(false); },
       {"zone-body", "body-zone"},
       {}},
      {"body object deactivated",
       [](GameObject*, GameObject* b) { b->SetActive(false); },
       {"zone-body"},
       {}},
      {"parent of the zone deactivated",
       [](GameObject* z, GameObject*) { z->transform().parent()->gameObject().SetActive(false); },
       {"body-zone"},
       {}},
      {"body destroyed", [](GameObject*, GameObject* b) { Destroy(b); }, {}, {"zone-body"}},
      {"zone collider destroyed",
       [](GameObject* z, GameObject*) { Destroy(z->GetComponent<BoxCollider>()); },
       {},
       {"zone-body", "body-zone"}},
  };
  float x = 0;
  for (const LeaveCase& c : cases) {
    SCOPED_TRACE(c.label);
    auto* holder = GameObject::Create("holder");
    auto* zone = Box("zone", {x, 0, 0}, {2, 2, 2}, true, false);
    zone->transform().SetParent(&holder->transform());
    auto* body = Box("body", {x, 0, 0}, {1, 1, 1}, false, true);
    // The body may be destroyed by the case itself. The Ref gives null from then on, where the
    // plain pointer would dangle.
    const Ref<GameObject> bodyRef(body);
    x += 10;
    Step();
    events.clear();
    c.leave(zone, body);
    EXPECT_EQ(events, c.now);
    events.clear();
    // The frame carries out a pending Destroy. The two steps after it would bring to light a
    // second exit for the same pair.
    Frames(1);
    Step();
    Step();
    EXPECT_EQ(events, c.afterFrame);
    EXPECT_EQ(PhysicsWorld::Get().contactCount(), 0u);
    events.clear();
    Destroy(holder);
    // The zone goes with its holder, but the body has no parent and needs its own Destroy, unless
    // the case has already removed it.
    if (GameObject* b = bodyRef.get()) Destroy(b);
    Frames(1);
  }
}

// The player outlives the scene and the zone does not. Unlike a plain Destroy, unloading sends the
// survivor no exit: the list after the second load holds the enters of zone2 and no "player-zone".
TEST_F(PhysicsTest, SceneUnloadEndsItsContactsSilently) {
  GameObject* player = nullptr;
  LoadScene(1, [&] {
    player = Box("player", {0, 0, 0}, {1, 1, 1}, false, true);
    DontDestroyOnLoad(*player);
    Box("zone", {0, 0, 0}, {2, 2, 2}, true, false);
  });
  Frames(3);
  EXPECT_THAT(events, ElementsAre("player+zone", "zone+player"));
  events.clear();
  LoadScene(2, [&] { Box("zone2", {0, 0, 0}, {2, 2, 2}, true, false); });
  // Asking for the scene changes nothing yet; the switch happens in the frames that follow.
  EXPECT_THAT(events, IsEmpty());
  Frames(3);
  EXPECT_THAT(events, ElementsAre("player+zone2", "zone2+player"));
}

// The exit is sent by the disabling call and the new enter by the next step. Off and on again
// between two steps is therefore not the same as having stayed inside.
TEST_F(PhysicsTest, ColliderEnabledAgainInsideEntersAfresh) {
  auto* zone = Box("zone", {0, 0, 0}, {2, 2, 2}, true, false);
  Box("body", {0, 0, 0}, {1, 1, 1}, false, true);
  Step();
  auto* box = zone->GetComponent<BoxCollider>();
  box->SetEnabled(false);
  box->SetEnabled(true);
  Step();
  // Registered anew, the zone is now the later collider of the pair: the body hears first.
  EXPECT_THAT(events, ElementsAre("zone+body", "body+zone", "zone-body", "body-zone", "body+zone",
                                  "zone+body"));
}

// A pickup that switches its own collider off when touched, so it fires once.
class Pickup : public Component {
 public:
  Events* out = nullptr;
  void OnTriggerEnter(Collider& other) override {
    out->push_back("pickup+" + other.name());
    // Ends the contact while its enter is still being delivered. The exit has to wait, or the
    // other side would be told of the end before the start.
    GetComponent<Collider>()->SetEnabled(false);
    // Written after SetEnabled has returned, so an exit sent from inside that call would show up
    // before this entry.
    out->push_back("pickup off");
  }
  void OnTriggerExit(Collider& other) override { out->push_back("pickup-" + other.name()); }
};

// The two bodies also overlap each other, but both are solid, so that pair adds no events.
TEST_F(PhysicsTest, ColliderSwitchedOffInItsOwnEnterExitsAfterTheEnterReachedBothSides) {
  auto* cell = GameObject::Create("cell");
  cell->AddComponent<BoxCollider>()->isTrigger = true;
  cell->AddComponent<Pickup>()->out = &events;
  Box("first", {0, 0, 0}, {1, 1, 1}, false, true);
  Box("second", {0.2f, 0, 0}, {1, 1, 1}, false, true);
  Step();
  // The second body's enter is dropped: the cell had already gone.
  EXPECT_THAT(events, ElementsAre("pickup+first", "pickup off", "first+cell", "pickup-first",
                                  "first-cell"));
}

// The Thrower sits between the zone's two Recorders. The second Recorder and the body's own must
// still be called after the exception, and the log has to name the callback, the object and the
// message.
TEST_F(PhysicsTest, ThrowingCallbackIsLoggedAndOthersStillRun) {
  struct Thrower : Component {
    void OnTriggerEnter(Collider&) override { throw std::runtime_error("boom"); }
  };
  auto* zone = Box("zone", {0, 0, 0}, {2, 2, 2}, true, false);
  zone->AddComponent<Thrower>();
  zone->AddComponent<Recorder>()->out = &events;
  Box("body", {0, 0, 0}, {1, 1, 1}, false, true);
  Step();
  EXPECT_THAT(events, ElementsAre("zone+body", "zone+body", "body+zone"));
  EXPECT_TRUE(log().Contains("OnTriggerEnter of 'zone' failed : boom"));
}

struct BoundsCase {
  const char* label;
  Vector3 parentScale;
  Vector3 euler;
  Vector3 scale;
  Vector3 size, center;
  Vector3 wantCenter, wantExtents;
};

TEST_F(PhysicsTest, BoxBoundsFollowPositionRotationAndScale) {
  // Half the width of a unit square turned by 45 degrees: 0.5 * cos 45 + 0.5 * sin 45 = 0.7071.
  const float h = std::sqrt(0.5f);
  // The box is at local x = 5. With scale 2 and a centre offset of 1 its middle lies at 5 + 2 = 7;
  // mirrored with -2 it lies at 5 - 2 = 3, and the extents stay positive. In the last case the
  // parent's scale of 2 takes the position to 10. The yaw first turns the length of 2 onto x, and
  // the parent then doubles its half from 1 to 2.
  const BoundsCase cases[] = {
      {"plain", {1, 1, 1}, {0, 0, 0}, {1, 1, 1}, {2, 1, 4}, {0, 0, 0}, {5, 0, 0}, {1, 0.5f, 2}},
      {"yaw 90", {1, 1, 1}, {0, 90, 0}, {1, 1, 1}, {2, 1, 4}, {0, 0, 0}, {5, 0, 0}, {2, 0.5f, 1}},
      {"yaw 45", {1, 1, 1}, {0, 45, 0}, {1, 1, 1}, {1, 1, 1}, {0, 0, 0}, {5, 0, 0}, {h, 0.5f, h}},
      {"scaled, centre offset",
       {1, 1, 1},
       {0, 0, 0},
       {2, 3, 1},
       {1, 1, 1},
       {1, 0, 0},
       {7, 0, 0},
       {1, 1.5f, 0.5f}},
      {"mirrored",
       {1, 1, 1},
       {0, 0, 0},
       {-2, 1, 1},
       {1, 1, 1},
       {1, 0, 0},
       {3, 0, 0},
       {1, 0.5f, 0.5f}},
      {"parent scale then yaw",
       {2, 1, 1},
       {0, 90, 0},
       {1, 1, 1},
       {1, 1, 2},
       {0, 0, 0},
       {10, 0, 0},
       {2, 0.5f, 0.5f}},
  };
  for (const BoundsCase& c : cases) {
    SCOPED_TRACE(c.label);
    auto* parent = GameObject::Create("parent");
    parent->transform().SetLocalScale(c.parentScale);
    auto* go = GameObject::Create("box", &parent->transform());
    go->transform().SetLocalPosition({5, 0, 0});
    go->transform().SetLocalEulerAngles(c.euler);
    go->transform().SetLocalScale(c.scale);
    auto* box = go->AddComponent<BoxCollider>();
    box->size = c.size;
    box->center = c.center;
    // No step has run since the shape was set, so bounds() has to follow the current transform and
    // fields by itself.
    ExpectNear(box->bounds().center, c.wantCenter);
    ExpectNear(box->bounds().extents, c.wantExtents);
  }
}

// A sphere stays a sphere under uneven scale: the largest scale by size counts, whatever its sign,
// so 0.5 * |-3| = 1.5 on all three axes.
TEST_F(PhysicsTest, SphereBoundsUseTheLargestScaleAndBoundsHelpersAreInclusive) {
  auto* go = GameObject::Create("ball");
  go->transform().SetPosition({1, 2, 3});
  go->transform().SetLocalScale({1, -3, 2});
  auto* ball = go->AddComponent<SphereCollider>();
  ball->radius = 0.5f;
  ExpectNear(ball->bounds().center, {1, 2, 3});
  ExpectNear(ball->bounds().extents, {1.5f, 1.5f, 1.5f});

  // The second argument is the full size, so this box runs from -1 to 1 on each axis. ClosestPoint
  // clamps each axis alone, taking 5 to 1 and -3 to -1, and Encapsulate moves only the side that
  // has to grow.
  Bounds b({0, 0, 0}, {2, 2, 2});
  EXPECT_TRUE(b.Contains({1, 1, 1}));
  EXPECT_FALSE(b.Contains({1.01f, 0, 0}));
  EXPECT_TRUE(b.Intersects(Bounds({2, 0, 0}, {2, 2, 2})));  // sharing a face counts
  EXPECT_FALSE(b.Intersects(Bounds({2.1f, 0, 0}, {2, 2, 2})));
  ExpectNear(b.ClosestPoint({5, 0.5f, -3}), {1, 0.5f, -1});
  b.Encapsulate(Vector3(3, 0, 0));
  ExpectNear(b.min(), {-1, -1, -1});
  ExpectNear(b.max(), {3, 1, 1});
}

// The wall's face is at 1.5 and the radius is 0.5, so x must stop at 1.0, while twenty moves of
// 0.3 still add up to 6 on z. The pad is a trigger, so it does not block the hero. The hero has no
// Rigidbody, and the pad fires all the same: a CharacterController counts as a body.
TEST_F(PhysicsTest, CharacterControllerSlidesAlongAWallAndFiresTriggers) {
  auto* wall = GameObject::Create("wall");
  wall->transform().SetPosition({2, 0, 0});
  wall->AddComponent<BoxCollider>()->size = {1, 4, 40};  // face at x = 1.5
  Box("pad", {1, 0, 3}, {1, 4, 1}, true, false);
  auto* hero = GameObject::Create("hero");
  auto* cc = hero->AddComponent<CharacterController>();
  cc->radius = 0.5f;
  cc->height = 2;
  hero->AddComponent<Recorder>()->out = &events;

  CollisionFlags flags = CollisionFlags::None;
  for (int i = 0; i < 20; ++i) {
    flags = cc->Move({0.3f, 0, 0.3f});
    Step();
  }
  // Stopped by the wall on x, still walking along it on z; never inside it.
  EXPECT_NEAR(hero->transform().position().x, 1.0f, 2 * CharacterController::kContactGap);
  // Strictly less: the controller keeps a small gap to the wall instead of touching it.
  EXPECT_LT(hero->transform().position().x + 0.5f, 1.5f);
  EXPECT_NEAR(hero->transform().position().z, 6.0f, 1e-4f);
  EXPECT_TRUE(Any(flags & CollisionFlags::Sides));
  EXPECT_THAT(events, ElementsAre("pad+hero", "hero+pad", "pad-hero", "hero-pad"));
}

TEST_F(PhysicsTest, CharacterControllerLandsOnTheFloorAndLeavesASolidItStartsIn) {
  auto* floor = GameObject::Create("floor");
  floor->transform().SetPosition({0, -0.5f, 0});
  floor->AddComponent<BoxCollider>()->size = {20, 1, 20};  // top at y = 0
  auto* hero = GameObject::Create("hero");
  hero->transform().SetPosition({0, 3, 0});
  auto* cc = hero->AddComponent<CharacterController>();
  cc->center = {0, 1, 0};  // feet at the object's origin
  EXPECT_FALSE(cc->isGrounded());
  // Without the floor this would end at y = -7. The controller only becomes grounded through a
  // move that meets the ground, which is why the check before it expects false.
  cc->Move({0, -10, 0});
  EXPECT_TRUE(cc->isGrounded());
  EXPECT_NEAR(hero->transform().position().y, 0.0f, 2 * CharacterController::kContactGap);

  // A crate dropped onto the hero: the next move pushes it out the shortest way (sideways here).
  auto* crate = GameObject::Create("crate");
  crate->transform().SetPosition({0.9f, 1, 0});
  crate->AddComponent<BoxCollider>()->size = {1, 4, 4};
  // A move of zero length still resolves an overlap. The crate's near face is at x = 0.4 and it is
  // 4 units long on y and z, so the short way out is towards negative x.
  cc->Move({0, 0, 0});
  EXPECT_FALSE(cc->bounds().Intersects(crate->GetComponent<Collider>()->bounds()));
  EXPECT_LT(hero->transform().position().x, 0.0f);
}

TEST_F(PhysicsTest, MoveRejectsNonFiniteMotion) {
  auto* hero = GameObject::Create("hero");
  auto* cc = hero->AddComponent<CharacterController>();
  // The whole move is dropped, not just the bad part: z must stay 0 as well.
  cc->Move({NAN, 0, 1});
  ExpectNear(hero->transform().position(), {0, 0, 0});
  EXPECT_TRUE(log().Contains("not a finite number"));
}

// The sweep must report exactly what the all-pairs check reports, step by step.
Events RunCrowd(PhysicsWorld::Broadphase broadphase) {
  Events events;
  PhysicsWorld::Get().SetBroadphase(broadphase);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> along(0, 60), across(-3, 3), size(0.1f, 2.0f);
  std::vector<Transform*> movers;
  for (int i = 0; i < 300; ++i) {
    auto* go = GameObject::Create("c" + std::to_string(i));
    // Values in braces are evaluated from left to right, unlike function arguments, so the random
    // numbers always go to the same axes. The draws below rely on this too.
    go->transform().SetPosition({across(rng), across(rng), along(rng)});
    if (i % 3 == 0) {
      auto* s = go->AddComponent<SphereCollider>();
      s->radius = size(rng) * 0.5f;
      s->isTrigger = i % 2 == 0;
    } else {
      auto* b = go->AddComponent<BoxCollider>();
      b->size = {size(rng), size(rng), size(rng)};
      b->isTrigger = i % 4 != 1;
    }
    if (i % 5 == 0) {
      go->AddComponent<Rigidbody>();
      movers.push_back(&go->transform());
    }
    go->AddComponent<Recorder>()->out = &events;
  }
  std::uniform_real_distribution<float> step(-0.6f, 0.6f);
  for (int s = 0; s < 120; ++s) {
    for (Transform* t : movers) t->Translate({step(rng) * 0.2f, 0, step(rng)});
    PhysicsWorld::Get().Step();
  }
  return events;
}

TEST_F(PhysicsTest, SweepAndPruneMatchesAllPairs) {
  const Events swept = RunCrowd(PhysicsWorld::Broadphase::SweepAndPrune);
  // The second run needs an empty world; colliders left from the first would add pairs and events.
  Relaunch();
  const Events brute = RunCrowd(PhysicsWorld::Broadphase::AllPairs);
  // Two empty lists would be equal too, so the scene must prove that it produced enough events to
  // compare.
  EXPECT_GT(swept.size(), 100u);
  EXPECT_EQ(swept, brute);
}

// A livelier scene, for the fast step's shortcuts with still colliders: scenery that stands for a
// long time, then moves once or keeps moving a while, switches trigger on and off, is disabled
// and enabled, hangs under a moving parent; bodies that wander, jump far, lose and regain their
// body. Every step must give the same events, in the same order, and the same contacts.
Events RunBusyTrack(PhysicsWorld::Broadphase broadphase, uint32_t seed) {
  Events events;
  PhysicsWorld::Get().SetBroadphase(broadphase);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> along(0, 80), across(-3, 3), size(0.1f, 2.5f), unit(0, 1);
  auto* holder = GameObject::Create("holder");
  std::vector<GameObject*> scenery, bodies;
  for (int i = 0; i < 400; ++i) {
    const bool body = i % 6 == 0;
    // Scenery whose number is divisible by 7 hangs under the holder, so it can later be moved
    // without its own transform being touched.
    auto* go = GameObject::Create("c" + std::to_string(i),
                                  !body && i % 7 == 0 ? &holder->transform() : nullptr);
    go->transform().SetPosition({across(rng), across(rng) * 0.3f, along(rng)});
    Collider* c;
    if (i % 4 == 0) {
      auto* s = go->AddComponent<SphereCollider>();
      s->radius = size(rng) * 0.5f;
      c = s;
    } else {
      auto* b = go->AddComponent<BoxCollider>();
      b->size = {size(rng), size(rng), i % 9 == 0 ? 12.0f : size(rng)};  // a few long zones
      c = b;
    }
    // A body's number is divisible by 6, so i % 3 is 0 and every body starts as a trigger. It can
    // therefore meet solid scenery as well as trigger scenery.
    c->isTrigger = i % 3 != 1;
    if (body) go->AddComponent<Rigidbody>();
    go->AddComponent<Recorder>()->out = &events;
    (body ? bodies : scenery).push_back(go);
  }
  std::uniform_int_distribution<size_t> pickScenery(0, scenery.size() - 1),
      pickBody(0, bodies.size() - 1);
  std::vector<std::pair<GameObject*, int>> drifting;  // scenery moving for a few steps
  for (int s = 0; s < 240; ++s) {
    // The shift lies between -0.6 and 0.9, on average 0.15 forward, so bodies wander back and
    // forth but travel along the track. An inactive body draws no number. That keeps the runs
    // equal, since activity depends only on the seed.
    for (GameObject* b : bodies)
      if (b->activeSelf()) b->transform().Translate({0, 0, (unit(rng) - 0.4f) * 1.5f});
    // One roll picks at most one change per step, and from 0.63 upwards none. The scenery object
    // is drawn before the branches, whether or not one uses it.
    const float roll = unit(rng);
    GameObject* g = scenery[pickScenery(rng)];
    if (roll < 0.15f) {
      g->transform().SetPosition({across(rng), 0, along(rng)});  // moves once
    } else if (roll < 0.25f) {
      // Drifts for 1 to 20 steps. An object picked again while it drifts gets a second entry and
      // moves twice as far per step.
      drifting.emplace_back(g, 1 + static_cast<int>(unit(rng) * 20));
    } else if (roll < 0.32f) {
      g->GetComponent<Collider>()->isTrigger = !g->GetComponent<Collider>()->isTrigger;
    } else if (roll < 0.40f) {
      g->GetComponent<Collider>()->SetEnabled(!g->GetComponent<Collider>()->enabled());
    } else if (roll < 0.45f) {
      if (auto* box = g->GetComponent<BoxCollider>()) box->size.z = size(rng) * 4;
    } else if (roll < 0.50f) {
      // Moves every child of the holder at once, to an offset between -3 and 3.
      holder->transform().SetPosition({0, 0, (unit(rng) - 0.5f) * 6});
    } else if (roll < 0.56f) {
      GameObject* b = bodies[pickBody(rng)];
      b->GetComponent<Rigidbody>()->SetEnabled(!b->GetComponent<Rigidbody>()->enabled());
    } else if (roll < 0.60f) {
      bodies[pickBody(rng)]->transform().SetPosition({across(rng), 0, along(rng)});  // jumps
    } else if (roll < 0.63f) {
      GameObject* b = bodies[pickBody(rng)];
      b->SetActive(!b->activeSelf());
    }
    for (auto& [d, left] : drifting)
      if (left-- > 0) d->transform().Translate({0, 0, 0.7f});
    // An entry that started at 1 has moved once and stands at 0 here, so it is removed in the same
    // step.
    std::erase_if(drifting, [](const auto& d) { return d.second <= 0; });
    PhysicsWorld::Get().Step();
    // Marks where the step ends, so an event that comes one step late makes the lists differ, and
    // so does a different number of contacts.
    events.push_back("step " + std::to_string(s) + ": " +
                     std::to_string(PhysicsWorld::Get().contactCount()) + " contacts");
  }
  return events;
}

TEST_F(PhysicsTest, SweepMatchesAllPairsOnABusyTrack) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    const Events swept = RunBusyTrack(PhysicsWorld::Broadphase::SweepAndPrune, seed);
    Relaunch();
    const Events brute = RunBusyTrack(PhysicsWorld::Broadphase::AllPairs, seed);
    Relaunch();
    EXPECT_GT(swept.size(), 240u + 300u);  // plenty of events besides the step lines
    // The loop below indexes both lists by the size of the first, so the sizes have to match
    // before it runs. Comparing line by line names the first difference instead of printing two
    // long lists.
    ASSERT_EQ(swept.size(), brute.size());
    for (size_t i = 0; i < swept.size(); ++i) ASSERT_EQ(swept[i], brute[i]) << "line " << i;
  }
}

// Colliders that have not moved are left where they were between steps; every way a static
// collider can come to meet a body must still be seen: its own transform, a parent's, its shape
// numbers, its trigger flag.
TEST_F(PhysicsTest, AStaticColliderThatLongStoodStillStillTriggersOnceItChanges) {
  struct Case {
    const char* how;
    Vector3 holderAt;  // the gate sits at its holder's origin
    bool trigger;
    std::function<void(GameObject& gate, GameObject& holder)> change;
  };
  // The gate spans z = 4.75 to 5.25 and the battery ends at 0.5. A parent scale of 30 makes the
  // gate's half depth 7.5 and brings its near side to -2.5; a size of 30 brings it to -10; a
  // centre of -5 puts its middle at 0. In the last case the two overlap from the start, but
  // without a trigger there is nothing to report until the flag changes.
  const Case cases[] = {
      {"its own position",
       {0, 0, 5},
       true,
       [](GameObject& g, GameObject&) {
         g.transform().SetPosition({0, 0, 0});
       }},
      {"its parent's position",
       {0, 0, 5},
       true,
       [](GameObject&, GameObject& h) {
         h.transform().SetPosition({0, 0, 0});
       }},
      {"its parent's scale",
       {0, 0, 5},
       true,
       [](GameObject&, GameObject& h) {
         h.transform().SetLocalScale({1, 1, 30});
       }},
      {"its size",
       {0, 0, 5},
       true,
       [](GameObject& g, GameObject&) { g.GetComponent<BoxCollider>()->size.z = 30; }},
      {"its centre",
       {0, 0, 5},
       true,
       [](GameObject& g, GameObject&) { g.GetComponent<BoxCollider>()->center.z = -5; }},
      {"its trigger flag",
       {0, 0, 0},
       false,
       [](GameObject& g, GameObject&) { g.GetComponent<BoxCollider>()->isTrigger = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    events.clear();
    auto* holder = GameObject::Create("holder");
    holder->transform().SetPosition(c.holderAt);
    auto* gate = Box("gate", c.holderAt, {2, 2, 0.5f}, c.trigger, false);
    // The gate must keep its world position here. If it kept its local one, it would land at z =
    // 10 under a holder at 5.
    gate->transform().SetParent(&holder->transform());
    auto* battery = Box("battery", {0, 0, 0}, {1, 1, 1}, false, true);
    for (int i = 0; i < 50; ++i) Step();  // long enough to be taken for scenery
    EXPECT_THAT(events, IsEmpty());
    c.change(*gate, *holder);
    Step();
    EXPECT_THAT(events, ElementsAre("gate+battery", "battery+gate"));
    // Takes the gate with it. The frame afterwards carries out both Destroy calls, so the next
    // case starts without these objects.
    Destroy(holder);
    Destroy(battery);
    Frames(1);
  }
}

// The body comes and goes each step; the gate never moves. Its bounds must stay the ones it had
// and a body's sweep must end the step after its move.
TEST_F(PhysicsTest, AStillGateKeepsItsBoundsWhileABodyComesAndGoes) {
  Box("gate", {0, 0, 0}, {2, 2, 0.5f}, true, false);
  auto* battery = Box("battery", {0, 0, 5}, {1, 1, 1}, false, true);
  Step();
  // Each round moves the battery 5 units in and 5 units out, with one step after each move, and so
  // has to give one enter and one exit.
  for (int i = 0; i < 4; ++i) {
    battery->transform().SetPosition({0, 0, 0});
    Step();
    battery->transform().SetPosition({0, 0, 5});
    Step();
  }
  // Nothing has moved before this step. If the last path from z = 0 to 5 were still swept, the
  // gate would be entered again and the count would go past 16.
  Step();
  EXPECT_EQ(events.size(), 16u);  // four enters and four exits, told to both sides
  EXPECT_EQ(events.front(), "gate+battery");
  EXPECT_EQ(events.back(), "battery-gate");
}

}  // namespace
