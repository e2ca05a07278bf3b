/*
 * Positions, rotations and scales are checked as they pass through a parent chain, and so are the
 * links of that chain. The tests build small hierarchies, change one transform and read the result
 * back from another, in world or local terms. Expected values are worked out by hand or compared
 * with a second way of computing the same thing. Yaw 90 turns +Z into +X, and Euler angles apply Z
 * first, then X, then Y; the numbers below rest on both.
 */
#include <gmock/gmock.h>

#include <functional>
#include <utility>

#include "platform/engine.h"
#include "support/launch_fixture.h"

using namespace engine;

namespace {

class TransformTest : public testing_support::LaunchFixture {};

// Compares axis by axis, so a failure names the axis that is off.
void ExpectNear(const Vector3& a, const Vector3& b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST_F(TransformTest, WorldPlacementComposesThroughParents) {
  auto* parent = GameObject::Create("p");
  parent->transform().SetPosition({10, 0, 0});
  parent->transform().SetRotation(Quat::Euler(0, 90, 0));
  parent->transform().SetLocalScale({2, 2, 2});
  auto* child = GameObject::Create("c", &parent->transform());
  child->transform().SetLocalPosition({0, 0, 1});
  // Yaw 90 turns local +Z into world +X; scale 2 doubles the offset.
  ExpectNear(child->transform().position(), {12, 0, 0});
  ExpectNear(child->transform().forward(), {1, 0, 0});
  ExpectNear(child->transform().lossyScale(), {2, 2, 2});
  // Setting a world position runs the chain backwards: (10, 4, 0) less the parent's (10, 0, 0) is
  // (0, 4, 0), the yaw leaves Y alone, and halving for the scale gives (0, 2, 0).
  child->transform().SetPosition({10, 4, 0});
  ExpectNear(child->transform().localPosition(), {0, 2, 0});
  ExpectNear(
      parent->transform().InverseTransformPoint(parent->transform().TransformPoint({1, 2, 3})),
      {1, 2, 3});
}

// The world matrix is remembered between changes; every kind of change anywhere up the chain
// must show in the next read, exactly as TransformPoint works it out.
TEST_F(TransformTest, TheWorldMatrixFollowsEveryChangeUpTheChain) {
  auto* top = GameObject::Create("top");
  auto* mid = GameObject::Create("mid", &top->transform());
  auto* leaf = GameObject::Create("leaf", &mid->transform());
  auto* other = GameObject::Create("other");
  other->transform().SetPosition({0, 50, 0});
  Transform& t = leaf->transform();
  t.SetLocalPosition({0, 0, 1});
  // The changes build on each other, so their order matters. The leaf goes from (0, 0, 1) to (1,
  // 0, 1), to (4, 0, 1) with mid, to (1, 0, -4) with the turn and to (2, 0, -8) with the scale.
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"leaf moved",
       [&] {
         t.SetLocalPosition({1, 0, 1});
       }},
      {"mid moved",
       [&] {
         mid->transform().SetPosition({3, 0, 0});
       }},
      {"top turned",
       [&] {
         top->transform().Rotate({0, 90, 0});
       }},
      {"top scaled",
       [&] {
         top->transform().SetLocalScale({2, 2, 2});
       }},
      {"mid euler",
       [&] {
         mid->transform().SetLocalEulerAngles({0, 0, 45});
       }},
      {"mid reparented", [&] { mid->transform().SetParent(&other->transform(), false); }},
      {"new parent moved",
       [&] {
         other->transform().SetPosition({0, 60, 0});
       }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    // Reading the matrix before the change also fills the remembered copy. Without this read a
    // missed refresh would go unseen, since the first read would compute it anyway.
    const Vector3 before = Vector3(t.localToWorldMatrix() * Vector4(0, 0, 0, 1));
    change();
    const Vector3 after = Vector3(t.localToWorldMatrix() * Vector4(0, 0, 0, 1));
    ExpectNear(after, t.position());
    // Guards against a change that moves nothing, for which a stale matrix would pass too.
    EXPECT_GT(glm::length(after - before), 1e-3f);
  }
}

TEST_F(TransformTest, ReparentKeepsOrResetsWorldPlacementAndChildOrder) {
  auto* a = GameObject::Create("a");
  auto* b = GameObject::Create("b");
  b->transform().SetPosition({5, 0, 0});
  std::vector<GameObject*> kids;
  for (int i = 0; i < 3; ++i)
    kids.push_back(GameObject::Create("k" + std::to_string(i), &a->transform()));
  kids[1]->transform().SetLocalPosition({1, 1, 1});

  // With true the world place is kept, so the local one becomes (1, 1, 1) less b's (5, 0, 0),
  // which is (-4, 1, 1).
  kids[1]->transform().SetParent(&b->transform(), true);
  ExpectNear(kids[1]->transform().position(), {1, 1, 1});
  ExpectNear(kids[1]->transform().localPosition(), {-4, 1, 1});
  EXPECT_EQ(a->transform().childCount(), 2);
  EXPECT_EQ(a->transform().GetChild(0), &kids[0]->transform());
  EXPECT_EQ(a->transform().GetChild(1), &kids[2]->transform());

  kids[1]->transform().SetParent(&a->transform(), false);  // keeps local values
  ExpectNear(kids[1]->transform().localPosition(), {-4, 1, 1});
  EXPECT_EQ(a->transform().GetChild(2), &kids[1]->transform());  // appended last
  kids[1]->transform().SetSiblingIndex(0);
  EXPECT_EQ(a->transform().GetChild(0), &kids[1]->transform());
  EXPECT_EQ(kids[1]->transform().GetSiblingIndex(), 0);
  // There are three children, so index 5 gives null and a log line rather than a crash.
  EXPECT_EQ(a->transform().GetChild(5), nullptr);
  EXPECT_TRUE(log().Contains("out of range"));

  // A cycle is refused.
  a->transform().SetParent(&kids[0]->transform());
  EXPECT_EQ(a->transform().parent(), nullptr);
  EXPECT_EQ(a->transform().Find("k0"), &kids[0]->transform());
}

TEST_F(TransformTest, ReparentingUnderAnInactiveParentDeactivates) {
  auto* off = GameObject::Create("off");
  off->SetActive(false);
  auto* go = GameObject::Create("go");
  go->transform().SetParent(&off->transform());
  EXPECT_FALSE(go->activeInHierarchy());
  // Its own active flag was not touched by the parent, so leaving the inactive parent is enough to
  // bring it back.
  go->transform().SetParent(nullptr);
  EXPECT_TRUE(go->activeInHierarchy());
}

TEST(EulerTest, RoundTripsAndAppliesZThenXThenY) {
  struct Case {
    Vector3 euler;
  } cases[] = {{{0, 0, 0}},    {{30, 0, 0}},   {{0, 45, 0}},    {{0, 0, 60}},
               {{25, 180, 0}}, {{10, 20, 30}}, {{350, 270, 5}}, {{89, 10, 0}}};
  for (auto& c : cases) {
    Quaternion q = Quat::Euler(c.euler);
    Vector3 back = Quat::ToEuler(q);
    // Compared as rotations, not as numbers, because different Euler triples can describe the same
    // turn.
    EXPECT_LT(Quat::Angle(q, Quat::Euler(back)), 0.05f)
        << c.euler.x << "," << c.euler.y << "," << c.euler.z;
  }
  ExpectNear(Quat::ToEuler(Quat::Euler(10, 20, 30)), {10, 20, 30}, 1e-3f);
  // Pitching down 90 about X points forward at -Y... and yaw applies after pitch.
  ExpectNear(Quat::Euler(90, 0, 0) * Vec3::forward, {0, -1, 0});
  ExpectNear(Quat::Euler(90, 90, 0) * Vec3::forward, {0, -1, 0});
  // The roll takes right to up and the yaw leaves up alone. In the other order the yaw would send
  // right to -Z, where the roll can't move it.
  ExpectNear(Quat::Euler(0, 90, 90) * Vec3::right, {0, 1, 0});
}

TEST_F(TransformTest, LookAtFacesTheTarget) {
  auto* go = GameObject::Create("cam");
  go->transform().SetPosition({0, 10, -10});
  go->transform().LookAt(Vector3(0, 0, 0));
  ExpectNear(go->transform().forward(), glm::normalize(Vector3(0, -1, 1)));
  // The target lies 10 below and 10 ahead, hence 45 degrees, and a positive pitch looks down.
  EXPECT_NEAR(go->transform().eulerAngles().x, 45.0f, 1e-3f);
}

}  // namespace
