/*
 * Checks the coin counter: how a balance is shortened for display, how spending and earning are
 * clamped, and how a fixed pool of flying coins is launched, exhausted and freed. Build writes a
 * balance into the shared GameConstants, loads a small scene with one counter and runs a frame so
 * that the pool exists. The tests then launch coins, let time pass with Seconds or RunUntil, and
 * read the balance, the counter text and the active coins. Ordinary flights only decorate the
 * counter, while park coins carry money that is credited on arrival.
 */
#include "economy/coin_system.h"

#include <climits>

#include "economy_fixture.h"
#include "scenes/scene_kit.h"

namespace economy_test {
namespace {

using game::CoinSystem;
using game::GameConstants;

TEST(ScoreShowTest, ShortNumberFormat) {
  struct Case {
    int coins;
    const char* shown;
  };
  // The tenth is cut, not rounded: 998999 is 998.999k and shows as 998.9k. A zero tenth is left
  // out, so 1099 gives 1k. Each unit starts one step early, at 999 and at 999000, which is why
  // these show as 0.9k and 0.9M.
  const Case cases[] = {
      {0, "0"},
      {998, "998"},
      {999, "0.9k"},
      {1000, "1k"},
      {1099, "1k"},
      {1100, "1.1k"},
      {12345, "12.3k"},
      {998999, "998.9k"},
      {999000, "0.9M"},
      {1000000, "1M"},
      {2147483647, "2.1B"},
      {-5, "-5"},  // a negative value is never stored, but shows plainly
  };
  for (const Case& c : cases) EXPECT_EQ(CoinSystem::ScoreShow(c.coins), c.shown) << c.coins;
}

// A counter group as the game screens make it: icon, target point, text; a coin template.
class CoinSystemTest : public EconomyFixture {
 protected:
  CoinSystem* Build(int balance = 100) {
    // The balance has to be in place before the scene loads, since the counter writes it to its
    // text on waking.
    GameConstants::Instance().Coins = balance;
    CoinSystem* made = nullptr;
    LoadScene(2, [&] {
      engine::GameObject* canvas = scenes::MakeCanvas("Canvas");
      engine::GameObject* group =
          scenes::Rect(&canvas->transform(), "Counter", {1, 1}, {-40, -40}, {340, 110});
      // The order of the children matters: the tests take child 0 as the icon and child 1 as the
      // target point.
      scenes::Rect(&group->transform(), "Icon", {0, 0.5f}, {12, 0}, {86, 86});
      scenes::Rect(&group->transform(), "Target", {0, 0.5f}, {55, 0}, {0, 0});
      engine::Text* text =
          scenes::Label(&group->transform(), "Text", {1, 0.5f}, {-20, 0}, {200, 80}, "");
      made = group->AddComponent<CoinSystem>();
      made->m_cashText = text;
      made->m_CoinPref = engine::Template([](engine::Transform* parent) {
        return &scenes::Picture(parent, "FlyCoin", {0.5f, 0.5f}, {0, 0}, {72, 72}, {1, 1, 1, 1},
                                "coin")
                    ->gameObject();
      });
    });
    Frames(1);  // Start fills the pool
    return made;
  }
  // Reaches the group through the text, so the text must stay a direct child of it.
  engine::Transform* Group(CoinSystem* cs) { return cs->m_cashText->transform().parent(); }
  int InFlight(CoinSystem* cs) {
    int n = 0;
    // The condition groups as (c && active) ? 1 : 0, so an empty pool entry counts as zero and is
    // not dereferenced.
    for (auto& c : cs->coins) n += c && c->activeSelf() ? 1 : 0;
    return n;
  }
};

TEST_F(CoinSystemTest, WakingShowsTheStoredBalance) {
  CoinSystem* cs = Build(12345);
  EXPECT_EQ(CoinSystem::Instance.get(), cs);
  EXPECT_EQ(cs->m_cashText->text, "12.3k");
}

TEST_F(CoinSystemTest, SpendingNeverGoesBelowZeroNorEarningPastTheTop) {
  CoinSystem* cs = Build(300);
  // 300 - 500 would be -200; the balance stops at 0 instead.
  CoinSystem::UpdateCoins(-500);
  EXPECT_EQ(Coins(), 0);
  EXPECT_EQ(cs->m_cashText->text, "0");
  // Only 5 below the top, so adding 100 in plain int arithmetic would overflow, which is undefined
  // in C++. The sum has to be limited before it is stored.
  GameConstants::Instance().Coins = INT_MAX - 5;
  CoinSystem::UpdateCoins(100);
  EXPECT_EQ(Coins(), INT_MAX);
}

TEST_F(CoinSystemTest, SpendingWorksWithoutACounterOnScreen) {
  // Build is not called, so this test makes no counter. The static UpdateCoins must change the
  // balance all the same.
  GameConstants::Instance().Coins = 300;
  CoinSystem::UpdateCoins(-120);
  EXPECT_EQ(Coins(), 180);
}

TEST_F(CoinSystemTest, TheSixteenthFlightOfAFrameIsDroppedAndNothingIsCreated) {
  CoinSystem* cs = Build();
  ASSERT_EQ(cs->coins.size(), 15u);
  for (auto& c : cs->coins) {
    ASSERT_TRUE(c);
    EXPECT_EQ(c->transform().parent(), Group(cs));
    EXPECT_FALSE(c->activeSelf());
  }
  // Counted after the pool is filled; the same number during and after the flights shows that
  // pooled coins are reused.
  size_t objects = eng().objectCount();
  engine::Vector3 from = Group(cs)->position() - engine::Vector3(300, 600, 0);
  // No frame runs between these launches, so no coin can land and return to the pool before the
  // sixteenth request.
  for (int i = 0; i < 15; ++i) cs->AnimateCoins(from);
  EXPECT_EQ(InFlight(cs), 15);
  EXPECT_EQ(cs->GetCoin(), nullptr);
  cs->AnimateCoins(from);  // the sixteenth: dropped
  EXPECT_EQ(InFlight(cs), 15);

  Seconds(0.5);
  EXPECT_EQ(eng().objectCount(), objects);
  Seconds(1.0);
  EXPECT_EQ(InFlight(cs), 0);
  EXPECT_EQ(eng().objectCount(), objects);
  // Fifteen arrivals shake the icon in close succession; it must still end at its original scale.
  EXPECT_EQ(Group(cs)->GetChild(0)->localScale(), engine::Vector3(1, 1, 1));
  // Every coin reached the counter with a light haptic; none was credited.
  EXPECT_EQ(haptics->Count(platform::HapticType::LightImpact), 15u);
  EXPECT_EQ(Coins(), 100);
}

TEST_F(CoinSystemTest, ACoinLandsOnTheTargetPoint) {
  CoinSystem* cs = Build();
  cs->AnimateCoins(Group(cs)->position() - engine::Vector3(300, 600, 0));
  // In a fresh pool the first launch takes entry 0.
  engine::GameObject* coin = cs->coins[0].get();
  engine::Vector3 target = Group(cs)->GetChild(1)->position();
  ASSERT_TRUE(
      RunUntil([&] { return glm::distance(coin->transform().position(), target) < 0.01f; }, 60));
  EXPECT_TRUE(coin->activeSelf());  // the icon still shakes before it is freed
}

TEST_F(CoinSystemTest, AParkCoinCreditsTenWhenItArrives) {
  CoinSystem* cs = Build(100);
  cs->AnimateParkCoins(Group(cs)->position() - engine::Vector3(0, 500, 0));
  EXPECT_EQ(cs->coins[0]->transform().localScale(), engine::Vector3(2, 2, 2));
  // The two waits bracket the arrival: nothing is credited at 0.5 s, and the ten coins are there
  // by 0.9 s.
  Seconds(0.5);
  EXPECT_EQ(Coins(), 100);  // not when launched
  Seconds(0.4);
  EXPECT_EQ(Coins(), 110);
  EXPECT_EQ(cs->m_cashText->text, "110");
  // Another second shows that the coin pays once and not on each later frame.
  Seconds(1);
  EXPECT_EQ(Coins(), 110);
}

TEST_F(CoinSystemTest, ADroppedParkCoinCreditsNothing) {
  CoinSystem* cs = Build(100);
  for (int i = 0; i < 16; ++i)
    cs->AnimateParkCoins(Group(cs)->position() - engine::Vector3(0, 500, 0));
  Seconds(2);
  // Sixteen launches meet a pool of fifteen, so 150 is added to the 100. The credit belongs to a
  // coin that really flies, not to the call.
  EXPECT_EQ(Coins(), 100 + 15 * 10);
}

}  // namespace
}  // namespace economy_test
