/*
 * Runs the idle scene frame by frame and checks the battery chain, the AI character's trips and
 * the rocket. A battery placed inside a machine passes along the relays to the store, the AI
 * character carries it from there to the final machine, and the player takes it on to the rocket,
 * which flies once fed and pays out in cash bundles. The tests act through teleports and pooled
 * batteries, then read the state of the shared manager, the rocket and GameConstants. Order
 * matters: settings and random seeds have to be in place before the step that reads them, and
 * timed checks sample just before and just after the expected moment.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "idle_fixture.h"
#include "level/battery.h"
#include "platform/tween.h"

namespace idle_test {
namespace {

// Loads the default idle layout and runs one frame, so the manager and the AI character have
// started before a test body touches them.
class MachineTest : public IdleFixture {
 protected:
  void SetUp() override {
    IdleFixture::SetUp();
    LoadIdle();
    Frames(1);
  }
  game::AICharacter& Ai() { return *Manager().AiCharacter; }
  // A pooled battery switched on at `at` (inside a machine's volume it enters at the next step).
  GameObject* BatteryAt(Vector3 at) {
    // The pool hands the battery out switched off. It is moved before it is switched on, so it
    // first becomes active at the wanted place and not wherever it last lay.
    GameObject* b = game::ObjectPool::_instance->GetPooledBattery();
    b->transform().SetPosition(at);
    b->SetActive(true);
    return b;
  }
};

struct Trip {
  float legSeconds;
  double tripSeconds;
};

class AiTripTest : public MachineTest, public ::testing::WithParamInterface<Trip> {};

TEST_P(AiTripTest, ATripOutAndHomeTakesTwoLegsAndThePauseWhateverTheDistance) {
  GameConstants::Instance().AiCharacterSpeed = GetParam().legSeconds;
  Transform* home = Ai().home();
  ASSERT_NE(home, nullptr);
  // Two targets at different places must give the same trip time. A speed in units per second
  // would make the times depend on the distance.
  for (Transform* to :
       {Manager().Machines[1].get(), GameObject::Find("ExitPad")->transform().GetChild(0)}) {
    const double start = Now();
    Ai().MoveToNextPos(to);
    EXPECT_TRUE(Ai().isMoving);
    Ai().MoveToNextPos(home);  // ignored while a trip runs
    // The limit is in frames: 60 * 20 is 20 s at 60 frames a second, well above the longest
    // expected trip of 5.8 s.
    ASSERT_TRUE(RunUntil([&] { return !Ai().isMoving; }, 60 * 20));
    EXPECT_NEAR(Now() - start, GetParam().tripSeconds, 0.05) << to->name();
    EXPECT_TRUE(engine::Vec3::Approximately(Ai().transform().position(), home->position()));
  }
}

INSTANTIATE_TEST_SUITE_P(Legs, AiTripTest, ::testing::Values(Trip{2.5f, 5.8}, Trip{1.0f, 2.8}));

TEST_F(MachineTest, TheAiCharacterFetchesUpToItsCapacityNewestFirstAndSetsThemDownForThePlayer) {
  std::vector<GameObject*> stored;
  Transform& store = Machine("Store").transform();
  // Two frames between deliveries let each battery enter the store before the next appears, so
  // storeBatteries keeps the order of stored. The later index checks rely on that.
  for (int i = 0; i < 5; ++i) {
    stored.push_back(BatteryAt(store.position() + Vector3(0, 1, 0)));
    Frames(2);
  }
  ASSERT_EQ(Manager().storeBatteries.size(), 5u);
  // A stored battery loses its "Battery" tag; the pool gives the tag back when the battery is
  // returned.
  for (GameObject* b : stored) EXPECT_EQ(b->tag, "Untagged");
  // Gives the last battery time to reach its shelf slot before positions are compared.
  Seconds(0.6);
  // Shelved on the store's slots in turn.
  Transform* shelf = Machine("Store").nextPos.get();
  for (int i = 0; i < 5; ++i)
    EXPECT_TRUE(engine::Vec3::Approximately(stored[static_cast<size_t>(i)]->transform().position(),
                                            shelf->GetChild(i)->position()))
        << i;

  // The dispatcher sends the AI character; it takes four (its capacity), newest first.
  ASSERT_TRUE(RunUntil([&] { return Manager().clearBatteries.size() == 4; }, 60 * 12));
  ASSERT_EQ(Manager().storeBatteries.size(), 1u);
  EXPECT_EQ(Manager().storeBatteries[0].get(), stored[0]);
  // Newest first means the set-down order reverses the storing order: clearBatteries holds
  // stored[4], [3], [2], [1], and stored[0] is the one left behind in the store.
  for (size_t k = 0; k < 4; ++k) EXPECT_EQ(Manager().clearBatteries[k].get(), stored[4 - k]) << k;
  EXPECT_EQ(Machine("Final").childIndex, 4);
  EXPECT_FALSE(Ai().hasBattery());
  Seconds(0.5);
  Transform* table = Machine("Final").nextPos.get();
  // Table slots fill in set-down order, so slot 0 holds stored[4] and slot 3 holds stored[1].
  for (int k = 0; k < 4; ++k)
    EXPECT_TRUE(engine::Vec3::Approximately(
        stored[static_cast<size_t>(4 - k)]->transform().position(), table->GetChild(k)->position()))
        << k;
}

// The trip must end normally with nothing to fetch: isMoving drops again, and neither the AI
// character nor the final machine gains a battery.
TEST_F(MachineTest, AnAiCharacterReachingAnEmptyStoreWalksHomeEmptyHanded) {
  Ai().MoveToNextPos(Manager().Machines[1].get());
  ASSERT_TRUE(RunUntil([&] { return !Ai().isMoving; }, 60 * 10));
  EXPECT_FALSE(Ai().hasBattery());
  EXPECT_TRUE(Manager().clearBatteries.empty());
}

// The parameter says whether the last relay of the chain is a filler, the kind that charges a
// battery passing through it.
class RelayTest : public IdleFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(RelayTest, ARelayHoldsABattery2sAndTheChainShelvesItChargedOnlyIfAFillerPassedItOn) {
  const bool filler = GetParam();
  scenes::IdleLayout layout;
  // Every relay is first made plain, so the final charge can come from the last relay alone,
  // whatever the default layout holds.
  for (auto& relay : layout.relays) relay.filler = false;
  layout.relays.back().filler = filler;
  LoadIdle(layout);
  Frames(1);
  Transform& first = *Manager().Machines[0];
  GameObject* b = game::ObjectPool::_instance->GetPooledBattery();
  b->transform().SetPosition(first.position());
  b->SetActive(true);
  // Sampled 0.1 s before the 2 s hold ends, when the battery must still sit exactly on the first
  // machine.
  Seconds(1.9);
  EXPECT_TRUE(engine::Vec3::Approximately(b->transform().position(), first.position()));
  ASSERT_TRUE(RunUntil([&] { return !Manager().storeBatteries.empty(); }, 60 * 12));
  EXPECT_EQ(Manager().storeBatteries.back().get(), b);
  EXPECT_EQ(b->tag, "Untagged");
  game::Battery* cells = b->GetComponent<game::Battery>();
  ASSERT_NE(cells, nullptr);
  // A full charge is two less than the model's child count, since two of the children do not count
  // as cells. Without a filler the charge stays 0.
  EXPECT_EQ(cells->charge(), filler ? cells->modelChildCount() - 2 : 0);
  // Back in the pool and out again, it shows empty cells.
  Manager().storeBatteries.clear();
  game::ObjectPool::_instance->ReturnPooledBattery(b);
  // Longer than the 0.5 s the pool waits before it switches a returned battery off.
  Seconds(0.6);
  ASSERT_FALSE(b->activeSelf());
  b->SetActive(true);
  EXPECT_EQ(cells->charge(), 0);
  EXPECT_EQ(b->tag, "Battery");
}

INSTANTIATE_TEST_SUITE_P(Chains, RelayTest, ::testing::Bool());

// ---------------------------------------------------------------- idle rocket

class RocketTest : public MachineTest {
 protected:
  // The player carrying `n` batteries, standing clear of everything.
  void Carry(int n) {
    // The player picks up at the final machine until holderIndex reaches n. Keep n within
    // PlayerCapacity: picking stops there, and the wait would run out after 5 s.
    for (int i = 0; i < n; ++i) DeliverBattery();
    Teleport(Machine("Final").transform().position());
    ASSERT_TRUE(RunUntil([&] { return Manager().holderIndex == n; }, 60 * 5));
    Teleport({0, 0, -5});
  }
  Transform& Slot(int i) { return *Rocket().cashPos->transform().GetChild(i); }
  GameObject& Sign() { return Rocket().batteryText->transform().parent()->gameObject(); }
  // Flies the rocket now with the reward and next count the seed gives.
  void Fly(int reward, int nextCount) {
    // Finds a seed whose first draw is the reward and whose second is the next battery count, the
    // order in which FlyRocket draws them. Upper bounds are excluded, so reward must be 10 to 16
    // and nextCount 2 to 6; nothing else may draw between InitState and FlyRocket.
    engine::Random::InitState(SeedWhere([&] {
      return engine::Random::Range(10, 17) == reward && engine::Random::Range(2, 7) == nextCount;
    }));
    Rocket().FlyRocket();
  }
};

TEST_F(RocketTest, AtLevelOneTwoCarriedBatteriesGoIn02sApartAndTheRocketFlies02sAfterTheSecond) {
  // The rest of the test depends on a level-one rocket asking for two batteries: three are
  // carried, two go in, one is left.
  ASSERT_EQ(Rocket().batteryCount, 2);
  Carry(3);
  std::vector<double> putIn;
  double flew = -1;
  Teleport(Rocket().transform().position());
  const double start = Now() - 2.0 / 60;  // the entry came in the first of Teleport's frames
  int carried = Manager().holderIndex;
  while (Now() - start < 2.0) {
    Frames(1);
    // holderIndex counts what the player carries, so a drop marks the frame in which a battery
    // went into the rocket.
    if (Manager().holderIndex < carried) putIn.push_back(Now() - start);
    carried = Manager().holderIndex;
    if (flew < 0 && !Rocket().isReady()) flew = Now() - start;
  }
  ASSERT_EQ(putIn.size(), 2u);
  // Together the gaps put the batteries at about 0.5 s and 0.7 s after entry and the take-off at
  // about 0.9 s.
  EXPECT_NEAR(putIn[0], 0.5, 0.05);
  EXPECT_NEAR(putIn[1] - putIn[0], 0.2, 0.04);
  EXPECT_NEAR(flew - putIn[1], 0.2, 0.04);
  EXPECT_EQ(Manager().holderIndex, 1);
  EXPECT_FALSE(Sign().activeSelf());
  EXPECT_TRUE(Rocket().rocketAnimator->GetBool("Fly"));
  // The batteries put in go back to the pool, switched off.
  Seconds(1.0);
  EXPECT_EQ(Rocket().rocket->transform().childCount(), 4);  // hull, nose and two fins only
}

// Each entry starts a fill of its own, and both wait at the same time. They must share the count
// of two: with three carried, one battery has to be left over and the reward must be laid out a
// single time.
TEST_F(RocketTest, SteppingOffAndBackOnDuringTheFirstWaitStillFliesTheRocketOnce) {
  Carry(3);
  Teleport(Rocket().transform().position());
  Teleport({0, 0, -5});
  Teleport(Rocket().transform().position());  // two fills now wait out their 0.5 s
  ASSERT_TRUE(RunUntil([&] { return !Rocket().isReady(); }, 60 * 3));
  // Long enough for the largest reward: 4 s until the bundles start, then 0.1 s each, so 16
  // bundles are down after about 5.6 s.
  Seconds(6.0);
  EXPECT_EQ(log().Count("Fill Rocket"), 2);
  EXPECT_EQ(log().Count("holder Index"), 2);
  EXPECT_EQ(Manager().holderIndex, 1);
  EXPECT_EQ(log().Count("Adding Cash on Index 0"), 1);
  EXPECT_EQ(Rocket().cashIndex, Rocket().rewardCash());
}

TEST_F(RocketTest, OneBatteryForARocketThatNeedsThreeLeavesTwoAndTheRocketReady) {
  // Set after SetUp has started the rocket, so it replaces the level-one count of 2. One battery
  // then brings 3 down to 2, on the counter and on the sign alike.
  Rocket().batteryCount = 3;
  Carry(1);
  Teleport(Rocket().transform().position());
  Seconds(1.5);
  EXPECT_EQ(Rocket().batteryCount, 2);
  EXPECT_EQ(Rocket().batteryText->text, "2");
  EXPECT_TRUE(Rocket().isReady());
  EXPECT_EQ(Manager().holderIndex, 0);
}

TEST_F(RocketTest,
       TwelveBundlesPay36CoinsNewestFirstAndTheRocketGetsReadyWithTheCountDrawnAtTakeOff) {
  GameConstants::Instance().Coins = 0;
  Fly(12, 5);
  EXPECT_EQ(Rocket().rewardCash(), 12);
  // 4 s before the first bundle, 12 * 0.1 s of laying out and 0.6 s for the last to land, 5.8 s in
  // all.
  Seconds(4.0 + 12 * 0.1 + 0.6);
  ASSERT_EQ(Rocket().cashIndex, 12);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(Slot(i).childCount(), i < 12 ? 1 : 0) << i;
  EXPECT_TRUE(Rocket().rocketAnimator->GetBool("Fly"));  // flown until collected

  std::vector<int> emptied;
  Teleport(Rocket().transform().position());
  // The condition runs once a frame, which lets it also record the order in which slots empty. A
  // slot is noted the first time it is seen without a child; slots 12 to 15 never held a bundle
  // and are left out of the scan.
  ASSERT_TRUE(RunUntil(
      [&] {
        for (int i = 11; i >= 0; --i)
          if (Slot(i).childCount() == 0 &&
              std::find(emptied.begin(), emptied.end(), i) == emptied.end())
            emptied.push_back(i);
        return Rocket().cashIndex == 0;
      },
      60 * 3));
  // Lets the last bundle finish before the coins are read: 12 bundles at 3 coins each give 36.
  Seconds(0.2);
  EXPECT_THAT(emptied, ::testing::ElementsAre(11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0));
  EXPECT_EQ(GameConstants::Instance().Coins, 36);
  EXPECT_FALSE(Rocket().rocketAnimator->GetBool("Fly"));
  const double collected = Now();
  ASSERT_TRUE(RunUntil([&] { return Rocket().isReady(); }, 60 * 8));
  EXPECT_NEAR(Now() - collected, 6.0, 0.1);
  EXPECT_TRUE(Sign().activeSelf());
  // The sign shows the 5 drawn back at take-off, not a number drawn when the rocket gets ready.
  EXPECT_EQ(Rocket().batteryText->text, "5");
  // The bundles went back to the pool.
  for (auto& cash : game::ObjectPool::_instance->pooledCash) EXPECT_FALSE(cash->activeSelf());
}

TEST_F(RocketTest, APlayerStandingInTheRocketWhenItFliesGetsNoCashUntilComingBack) {
  GameConstants::Instance().Coins = 0;
  // The player is already inside before the flight, so no entry happens once the cash is down.
  // Collecting starts on an entry, which is why the coins stay at 0 until the player steps out and
  // back in: 10 * 3 = 30.
  Teleport(Rocket().transform().position());
  Fly(10, 2);
  Seconds(6.0);
  EXPECT_EQ(Rocket().cashIndex, 10);
  EXPECT_EQ(GameConstants::Instance().Coins, 0);
  Teleport({0, 0, -5});
  Teleport(Rocket().transform().position());
  Seconds(1.5);
  EXPECT_EQ(GameConstants::Instance().Coins, 30);
}

TEST_F(RocketTest, MoreBundlesThanCashSlotsLayOutWhatFitsAndPayOnlyForThose) {
  GameConstants::Instance().Coins = 0;
  Transform& slots = Rocket().cashPos->transform();
  // Cuts the slots down to four. Detaching the child first lowers childCount at once, so the loop
  // ends without depending on when Destroy takes effect.
  while (slots.childCount() > 4) {
    Transform* last = slots.GetChild(slots.childCount() - 1);
    last->SetParent(nullptr);
    engine::Destroy(&last->gameObject());
  }
  Fly(12, 3);
  Seconds(6.0);
  EXPECT_TRUE(log().Contains("more cash bundles than it has cash slots (4)"));
  // Of 12 bundles, four find a slot. cashIndex counts those laid out and not the reward, so the
  // payment is 4 * 3 = 12 coins.
  EXPECT_EQ(Rocket().cashIndex, 4);
  Teleport(Rocket().transform().position());
  Seconds(1.0);
  EXPECT_EQ(GameConstants::Instance().Coins, 12);
  EXPECT_EQ(Rocket().cashIndex, 0);
}

}  // namespace
}  // namespace idle_test
