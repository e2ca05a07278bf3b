/*
 * Checks the pool that hands out batteries and cash bundles, in a small scene of its own without
 * the rest of the idle game. The pool fills itself on its first frame from two prefabs, lends
 * objects out, and takes them back after a delay. It keeps no list of loans: an object that is not
 * active counts as free, so the tests switch on what they receive to mark it as taken.
 * ObjectPool::_instance is shared by the whole game, which is why a second pool has to give way.
 */
#include <gtest/gtest.h>

#include "idle/object_pool.h"
#include "support/game_fixture.h"

namespace idle_test {
namespace {

using engine::GameObject;
using engine::Transform;
using engine::Vector3;
using game::ObjectPool;

class PoolTest : public testing_support::GameFixture {
 protected:
  // The prefabs are assigned while the scene is being built, before the frame in which the pool
  // makes its objects; later would be too late for them.
  void SetUp() override {
    GameFixture::SetUp();
    LoadScene(9, [this] {
      GameObject* go = GameObject::Create("Pool");
      pool = go->AddComponent<ObjectPool>();
      pool->prefabBattery = engine::Template([](Transform* parent) {
        GameObject* b = GameObject::Create("Battery", parent);
        // Deliberately a different tag, so that a "Battery" tag seen later must have been set by
        // the pool and not copied from the prefab.
        b->tag = "Body";
        return b;
      });
      pool->prefabCash =
          engine::Template([](Transform* parent) { return GameObject::Create("Cash", parent); });
      // A parent outside the pool, used to show whether a returned object is really moved back.
      elsewhere = GameObject::Create("Elsewhere");
    });
    Frames(1);
  }
  ObjectPool* pool = nullptr;
  GameObject* elsewhere = nullptr;
};

// The pool makes 20 of each up front. Scale and tag are applied by the pool to batteries; the cash
// bundles are just switched off.
TEST_F(PoolTest, MakesPoolCountOfEachSwitchedOffUnderThePoolAndBatteriesScaledAndTagged) {
  ASSERT_EQ(ObjectPool::_instance.get(), pool);
  ASSERT_EQ(pool->pooledBatteries.size(), 20u);
  ASSERT_EQ(pool->pooledCash.size(), 20u);
  for (auto& b : pool->pooledBatteries) {
    EXPECT_FALSE(b->activeSelf());
    EXPECT_EQ(b->tag, "Battery");
    EXPECT_EQ(b->transform().localScale(), Vector3(0.06f));
    EXPECT_EQ(b->transform().parent(), &pool->transform());
  }
  for (auto& c : pool->pooledCash) EXPECT_FALSE(c->activeSelf());
}

TEST_F(PoolTest, TheTwentyFirstRequestWithoutAReturnGrowsThePoolForGood) {
  std::vector<GameObject*> out;
  for (int i = 0; i < 21; ++i) {
    GameObject* b = pool->GetPooledBattery();
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->activeSelf());
    // Without this the object would stay free and the next request would return the same one, so
    // the pool would never run out.
    b->SetActive(true);
    out.push_back(b);
  }
  // The new battery joins the end of the list and stays there, prepared like the first 20:
  // switched off, scaled and tagged. An extra cash bundle, by contrast, comes out already switched
  // on.
  EXPECT_EQ(pool->pooledBatteries.size(), 21u);
  EXPECT_EQ(pool->pooledBatteries.back().get(), out.back());
  EXPECT_EQ(out.back()->tag, "Battery");
  EXPECT_EQ(out.back()->transform().localScale(), Vector3(0.06f));
  // Cash bundles likewise, the new one handed out as made.
  for (int i = 0; i < 20; ++i) pool->GetPooledCash()->SetActive(true);
  GameObject* extra = pool->GetPooledCash();
  EXPECT_EQ(pool->pooledCash.size(), 21u);
  EXPECT_TRUE(extra->activeSelf());
}

// Which kind of object is returned, and how many seconds the pool waits before taking it back.
struct Return {
  bool battery;
  double delay;
};

class PoolReturnTest : public PoolTest, public ::testing::WithParamInterface<Return> {};

TEST_P(PoolReturnTest, AReturnedObjectIsFreeOnlyAfterItsDelayAndBackUnderThePool) {
  const Return& c = GetParam();
  GameObject* o = c.battery ? pool->GetPooledBattery() : pool->GetPooledCash();
  o->SetActive(true);
  // Parent, position, rotation and tag are all changed, so the checks below can tell which of them
  // a return resets and which it leaves alone.
  o->transform().SetParent(&elsewhere->transform());
  o->transform().SetPosition({3, 4, 5});
  o->transform().SetEulerAngles({0, 90, 0});
  o->tag = "Untagged";
  if (c.battery)
    pool->ReturnPooledBattery(o);
  else
    pool->ReturnPooledCash(o);
  Frames(1);
  // Still in use during the delay: a request gets another object.
  EXPECT_NE(c.battery ? pool->GetPooledBattery() : pool->GetPooledCash(), o);
  // Brackets the delay: this check falls just short of it, and 0.1 s later it has passed. For a
  // battery that is about 0.47 s and then 0.57 s.
  Seconds(c.delay - 0.05);
  EXPECT_TRUE(o->activeSelf());
  Seconds(0.1);
  EXPECT_FALSE(o->activeSelf());
  EXPECT_EQ(o->transform().parent(), &pool->transform());
  // The world position survives the change of parent. Beyond that the kinds differ: a battery gets
  // its tag back, while a cash bundle keeps its tag and has its rotation cleared.
  EXPECT_TRUE(engine::Vec3::Approximately(o->transform().position(), {3, 4, 5}));
  if (c.battery) {
    EXPECT_EQ(o->tag, "Battery");
  } else {
    EXPECT_EQ(o->tag, "Untagged");
    EXPECT_LT(engine::Quat::Angle(o->transform().rotation(), engine::Quat::Identity()), 0.01f);
  }
  // The object is handed out again ahead of the 19 others that are also free, just as it was on
  // the first request.
  EXPECT_EQ(c.battery ? pool->GetPooledBattery() : pool->GetPooledCash(), o);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PoolReturnTest,
                         ::testing::Values(Return{true, 0.5}, Return{false, 0.15}));

TEST_F(PoolTest, ReturnsOfNothingOrOfAStrangerChangeNothingAndAFreeObjectMayHideUnderAnOffParent) {
  pool->ReturnPooledBattery(nullptr);
  pool->ReturnPooledCash(nullptr);
  GameObject* stranger = GameObject::Create("Stranger", &elsewhere->transform());
  pool->ReturnPooledBattery(stranger);
  // Longer than the 0.5 s return delay, so a delayed change to the stranger would show by now. An
  // object missing from the pool's list keeps its state and parent, and is not adopted.
  Seconds(1.0);
  EXPECT_TRUE(stranger->activeSelf());
  EXPECT_EQ(stranger->transform().parent(), &elsewhere->transform());
  EXPECT_EQ(pool->pooledBatteries.size(), 20u);

  for (int i = 0; i < 20; ++i) pool->GetPooledBattery()->SetActive(true);
  // This battery is itself still switched on, but its parent is off, which makes it inactive in
  // the scene. The pool must treat it as free and reuse it rather than grow to 21.
  GameObject* hidden = pool->pooledBatteries[7].get();
  hidden->transform().SetParent(&elsewhere->transform());
  elsewhere->SetActive(false);
  EXPECT_EQ(pool->GetPooledBattery(), hidden);
}

TEST_F(PoolTest, ASecondPoolRemovesItselfAndTheFirstStaysRegistered) {
  GameObject* second = GameObject::Create("Pool 2");
  // Given a working prefab, so having no children proves the second pool made nothing, not that it
  // had nothing to copy. Just its component goes; the object it sat on remains.
  second->AddComponent<ObjectPool>()->prefabBattery = pool->prefabBattery;
  Frames(1);
  EXPECT_EQ(ObjectPool::_instance.get(), pool);
  EXPECT_EQ(second->GetComponent<ObjectPool>(), nullptr);
  EXPECT_EQ(second->transform().childCount(), 0);
}

}  // namespace
}  // namespace idle_test
