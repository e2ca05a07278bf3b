/*
 * Checks the game's shared state in memory: the values a new GameConstants starts with, how a new
 * launch brings them back, coin sums that stop at the limits of int, and the find-or-create
 * singleton base. Defaults are checked by field and again through the JSON form, so a changed
 * value, an added field and a moved one all show up. The singleton tests load small registered
 * scenes and watch which Manager object remains.
 */
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/json.h"
#include "state/game_constants.h"
#include "state/generic_singleton_class.h"
#include "support/game_fixture.h"

using namespace game;

namespace {

class GameStateTest : public testing_support::GameFixture {};

TEST_F(GameStateTest, FreshStateHasTheDefaults) {
  GameConstants& s = GameConstants::Instance();
  EXPECT_EQ(s.Coins, 100);
  EXPECT_EQ(s.currentLevelNo, 1);
  EXPECT_EQ(s.restartLevelNo, -1);
  EXPECT_EQ(s.rocketMaxY, 4000);
  EXPECT_TRUE(s.rocketList.empty());
  EXPECT_TRUE(s.UnlockedItems.empty());
  EXPECT_FLOAT_EQ(s.idlePlayerSpeed, 0.8f);
  EXPECT_EQ(s.startInterFrom, 2);
  EXPECT_TRUE(s.showMeta);
  EXPECT_EQ(&GameConstants::Instance(), &s);  // one object until replaced

  Rocket r;
  EXPECT_EQ(r.speedPrice, 300);
  EXPECT_EQ(r.efficiencyPrice, 200);
  EXPECT_EQ(r.price, 500);
  EXPECT_EQ(r.chargePerBattery, 15);
  EXPECT_EQ(r.speed + r.efficiency, 0);
  EXPECT_FALSE(r.unlocked);
}

// Every one of the record's fields, with its default, in declaration order (the order the save
// record keeps them in); after the thirty-eight, the level whose payout is booked (none).
TEST_F(GameStateTest, FreshStateHasExactlyTheThirtyEightDefaultsInOrder) {
  // ordered_json keeps keys as written; the plain json type would sort them and hide a change of
  // order.
  const auto expected = nlohmann::ordered_json::parse(R"({
    "adPerMeta": 1, "checkInternet": false, "levelPerAd": 1, "startInterFrom": 2,
    "AdsRemoved": false, "canShowAd": true, "MaxAdmobImpression": true, "SizeForQuality": 2048,
    "IdleExitTime": 10, "UpgradeBatteryLevel": 5, "showMeta": true, "OffAds": false,
    "moveCamera": true, "selectedRocketIndex": 0, "Coins": 100, "Sound": true, "Haptics": true,
    "currentLevelNo": 1, "restartLevelNo": -1, "rocketList": [], "UnlockedItems": [],
    "rocketMaxY": 4000, "lastBestScore": 0.0, "lastBestPos": {"x": 0.0, "y": 0.0, "z": 0.0},
    "currentBatteryIndex": 0, "idlePlayerSpeed": 0.8, "playerMaxSpeed": 0.94,
    "PlayerCapacity": 3, "playerMaxCapacity": 8, "playerSpeedPrice": 500,
    "playerCapacityPrice": 500, "AiCharacterCapacity": 4, "AiMaxCapacity": 0,
    "AiCharacterSpeed": 2.5, "AiMaxSpeed": 0.0, "offAppOpenAd": false, "rocketUnlockIndex": 0,
    "unlockFillAmount": 0.0, "paidLevelNo": 0})");
  ASSERT_EQ(expected.size(), 39u);
  const auto fresh = nlohmann::ordered_json::parse(engine::Json::ToJson(GameConstants::Instance()));
  // Both sizes are settled before the loop, which moves two iterators but tests only one for its
  // end.
  ASSERT_EQ(fresh.size(), 39u);
  auto e = expected.begin();
  for (auto f = fresh.begin(); f != fresh.end(); ++f, ++e) {
    EXPECT_EQ(f.key(), e.key());
    // Either side being a float is enough, so a 0.0 written as a plain 0 still compares by value.
    // The comparison as float allows for the digits lost between 0.8 as a double and as a float.
    if (e->is_number_float() || f->is_number_float())
      EXPECT_FLOAT_EQ(f->get<float>(), e->get<float>()) << e.key();
    else
      EXPECT_EQ(*f, *e) << e.key();
  }
}

TEST_F(GameStateTest, StaticFlagsStartFreshEveryLaunch) {
  // These values differ from the fresh ones, so the checks below would fail if the reset missed
  // one.
  GameConstants::canShowMaxAds = false;
  GameConstants::canShowAppOpen = true;
  GameConstants::AdsCounter = 9;
  GameConstants::Instance().Coins = 5;
  engine::LaunchStatics::ResetAll();  // what the next launch does
  EXPECT_TRUE(GameConstants::canShowMaxAds);
  EXPECT_TRUE(GameConstants::canShowAdmobeAds);
  EXPECT_FALSE(GameConstants::canShowAppOpen);
  EXPECT_EQ(GameConstants::AdsCounter, 1);
  EXPECT_EQ(GameConstants::Instance().Coins, 100);
}

TEST(CoinMathTest, SaturatesInsteadOfWrapping) {
  constexpr int kMax = std::numeric_limits<int>::max();
  // The plain sum would pass the largest int, which is undefined for signed numbers; the result
  // stops at the limit instead. The next line does the same at the lower end, and 100 - 30 shows
  // that ordinary sums are exact.
  EXPECT_EQ(SaturatingAdd(kMax - 1, 5), kMax);
  EXPECT_EQ(SaturatingAdd(std::numeric_limits<int>::min(), -1), std::numeric_limits<int>::min());
  EXPECT_EQ(SaturatingAdd(100, -30), 70);
}

class Manager : public GenericSingletonClass<Manager> {
 public:
  int wakes = 0;
  void Awake() override {
    // A duplicate gets false here and must leave before any set-up of its own, so wakes counts
    // only the copy that registered.
    if (!RegisterSingleton()) return;
    ++wakes;
  }
};

TEST_F(GameStateTest, SingletonFindOrCreateSurvivesLoadsAndDuplicatesRemoveThemselves) {
  engine::SceneManager::RegisterScene(
      0, "A", [] { engine::GameObject::Create("ManagerInScene")->AddComponent<Manager>(); });
  engine::SceneManager::RegisterScene(1, "B", [] {});
  eng().LoadSceneNow(0);
  Manager* first = Manager::Instance();
  // The name shows that Instance() found the scene's object and did not make a new one.
  EXPECT_EQ(first->gameObject().name, "ManagerInScene");
  EXPECT_EQ(engine::Screen::sleepTimeout(), engine::Screen::NeverSleep);

  eng().LoadSceneNow(0);  // the scene's second copy wakes and removes itself
  // The duplicate's removal needs a frame to take effect before the count.
  Frames(1);
  EXPECT_EQ(Manager::Instance(), first);
  EXPECT_EQ(engine::FindObjectsOfType<Manager>().size(), 1u);

  eng().LoadSceneNow(1);
  EXPECT_EQ(Manager::Instance(), first);  // survives
}

TEST_F(GameStateTest, SingletonMadeOnDemandIsNamedAfterItsType) {
  engine::SceneManager::RegisterScene(1, "B", [] {});
  Manager* made = Manager::Instance();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->gameObject().name, "Manager");
  // Awake has already run, once, by the time Instance() returns a manager it made.
  EXPECT_EQ(made->wakes, 1);
  eng().LoadSceneNow(1);
  EXPECT_EQ(Manager::Instance(), made);
  // No registered scene has the index -1: the object has left the scenes, which is why loading
  // scene 1 did not remove it.
  EXPECT_EQ(made->gameObject().sceneBuildIndex(), -1);
}

}  // namespace
