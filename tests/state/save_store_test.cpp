#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/engine.h"
#include "platform/json.h"
#include "platform/preference_store.h"
#include "state/game_constants.h"
#include "state/save_data_progress.h"
#include "support/game_fixture.h"

namespace {

using game::GameConstants;
using game::SaveDataProgress;

// Each test is a device: one preference store that outlives the launches on it.
class SaveStoreTest : public testing_support::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    engine::Prefs::Install(store_);
  }
  void Relaunch() override {
    GameFixture::Relaunch();
    engine::Prefs::Install(store_);
  }
  std::string Stored() { return store_->GetString("GameData"); }

  std::shared_ptr<engine::MemoryPreferenceStore> store_ = std::make_shared<engine::MemoryPreferenceStore>();
};

TEST_F(SaveStoreTest, FirstLaunchStoresTheDefaultRecordInFieldOrder) {
  SaveDataProgress::LoadData();
  std::string text = Stored();
  EXPECT_TRUE(log().Contains("Data Saved."));
  EXPECT_NE(text.find('\n'), std::string::npos) << "pretty-printed";
  // Read back by a parser that is not ours: keys, their order and their JSON types.
  auto doc = nlohmann::ordered_json::parse(text);
  std::vector<std::string> keys;
  for (auto it = doc.begin(); it != doc.end(); ++it) keys.push_back(it.key());
  std::vector<std::string> expected = {
      "adPerMeta", "checkInternet", "levelPerAd", "startInterFrom", "AdsRemoved", "canShowAd",
      "MaxAdmobImpression", "SizeForQuality", "IdleExitTime", "UpgradeBatteryLevel", "showMeta",
      "OffAds", "moveCamera", "selectedRocketIndex", "Coins", "Sound", "Haptics",
      "currentLevelNo", "restartLevelNo", "rocketList", "UnlockedItems", "rocketMaxY",
      "lastBestScore", "lastBestPos", "currentBatteryIndex", "idlePlayerSpeed", "playerMaxSpeed",
      "PlayerCapacity", "playerMaxCapacity", "playerSpeedPrice", "playerCapacityPrice",
      "AiCharacterCapacity", "AiMaxCapacity", "AiCharacterSpeed", "AiMaxSpeed", "offAppOpenAd",
      "rocketUnlockIndex", "unlockFillAmount"};
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(doc["Coins"], 100);
  EXPECT_EQ(doc["currentLevelNo"], 1);
  EXPECT_TRUE(doc["rocketList"].is_array() && doc["rocketList"].empty());
  EXPECT_TRUE(doc["UnlockedItems"].is_array() && doc["UnlockedItems"].empty());
  EXPECT_TRUE(doc["showMeta"].is_boolean());
  EXPECT_EQ(doc["idlePlayerSpeed"].dump(), "0.8") << "shortest float form";
  std::vector<std::string> pos;
  for (auto it = doc["lastBestPos"].begin(); it != doc["lastBestPos"].end(); ++it) pos.push_back(it.key());
  EXPECT_EQ(pos, (std::vector<std::string>{"x", "y", "z"}));
}

TEST_F(SaveStoreTest, RocketRecordsKeepTheirFieldOrderAndFloatsRoundTripExactly) {
  GameConstants::Instance().rocketList = {{.efficiency = 1, .speed = 2, .unlocked = true}};
  GameConstants::Instance().lastBestScore = 1234.5678f;
  GameConstants::Instance().unlockFillAmount = 1.0f / 3.0f;
  GameConstants::Instance().lastBestPos = {0.1f, -7.3f, 1e-7f};
  SaveDataProgress::SaveData();
  auto doc = nlohmann::ordered_json::parse(Stored());
  std::vector<std::string> keys;
  for (auto it = doc["rocketList"][0].begin(); it != doc["rocketList"][0].end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"efficiency", "speed", "speedPrice", "efficiencyPrice", "price",
                                            "chargePerBattery", "unlocked"}));
  Relaunch();
  SaveDataProgress::LoadData();
  const GameConstants& back = GameConstants::Instance();
  EXPECT_EQ(back.lastBestScore, 1234.5678f);
  EXPECT_EQ(back.unlockFillAmount, 1.0f / 3.0f);
  EXPECT_EQ(back.lastBestPos, engine::Vector3(0.1f, -7.3f, 1e-7f));
  EXPECT_EQ(back.rocketList[0].speed, 2);
}

TEST_F(SaveStoreTest, LoadReplacesTheStateOnceAndOnlyOnce) {
  GameConstants saved;
  saved.Coins = 777;
  saved.lastBestScore = 0.8f;
  saved.rocketList = {{.efficiency = 2, .speed = 1, .unlocked = true}};
  store_->SetString("GameData", engine::Json::ToJson(saved));

  SaveDataProgress::LoadData();
  EXPECT_TRUE(log().Contains("Data Loaded."));
  EXPECT_EQ(GameConstants::Instance().Coins, 777);
  EXPECT_EQ(GameConstants::Instance().lastBestScore, 0.8f);
  ASSERT_EQ(GameConstants::Instance().rocketList.size(), 1u);
  EXPECT_EQ(GameConstants::Instance().rocketList[0].efficiency, 2);

  saved.Coins = 5;
  store_->SetString("GameData", engine::Json::ToJson(saved));
  SaveDataProgress::LoadData();
  EXPECT_EQ(GameConstants::Instance().Coins, 777) << "second load in a launch changes nothing";
}

TEST_F(SaveStoreTest, FocusLossSurvivesAKillWithoutQuitting) {
  SaveDataProgress::LoadData();
  GameConstants::Instance().Coins = 250;
  GameConstants::Instance().currentLevelNo = 6;
  eng().SetFocus(false);
  Frames(1);
  GameConstants::Instance().Coins = 9999;  // changed after the last focus loss: lost on a kill

  Relaunch();
  SaveDataProgress::LoadData();
  EXPECT_EQ(GameConstants::Instance().Coins, 250);
  EXPECT_EQ(GameConstants::Instance().currentLevelNo, 6);
}

TEST_F(SaveStoreTest, BothFocusGainAndLossWriteTheRecord) {
  SaveDataProgress::LoadData();
  for (bool focus : {false, true}) {
    GameConstants::Instance().Coins = focus ? 11 : 22;
    eng().SetFocus(focus);
    Frames(1);
    GameConstants back;
    ASSERT_TRUE(engine::Json::FromJson(Stored(), back));
    EXPECT_EQ(back.Coins, focus ? 11 : 22) << "focus " << focus;
  }
}

TEST_F(SaveStoreTest, NoSavingBeforeTheLoad) {
  eng().SetFocus(false);
  Frames(1);
  EXPECT_FALSE(store_->Has("GameData"));
  SaveDataProgress::Application_focusChanged(true);
  EXPECT_FALSE(store_->Has("GameData"));
}

TEST_F(SaveStoreTest, QuittingSaves) {
  SaveDataProgress::LoadData();
  GameConstants::Instance().Coins = 4321;
  engine::Application::Quit();
  Frames(2);
  GameConstants back;
  ASSERT_TRUE(engine::Json::FromJson(Stored(), back));
  EXPECT_EQ(back.Coins, 4321);
}

TEST_F(SaveStoreTest, UnreadableRecordIsKeptAsideAndDefaultsAreUsed) {
  const std::string broken = "{\"Coins\": 12, \"rocketList\": [";
  store_->SetString("GameData", broken);
  store_->SetString("GameData.corrupt", "an older casualty");
  SaveDataProgress::LoadData();
  EXPECT_EQ(GameConstants::Instance().Coins, 100);
  EXPECT_EQ(store_->GetString("GameData.corrupt"), "an older casualty");
  EXPECT_EQ(store_->GetString("GameData.corrupt.2"), broken);
  GameConstants back;
  EXPECT_TRUE(engine::Json::FromJson(Stored(), back)) << "defaults written over the bad record";
  EXPECT_TRUE(log().Contains("could not be read"));
}

TEST_F(SaveStoreTest, OlderRecordMissingFieldsKeepsTheirDefaults) {
  store_->SetString("GameData", R"({"Coins": 300, "currentLevelNo": 4})");
  SaveDataProgress::LoadData();
  EXPECT_EQ(GameConstants::Instance().Coins, 300);
  EXPECT_EQ(GameConstants::Instance().currentLevelNo, 4);
  EXPECT_EQ(GameConstants::Instance().rocketMaxY, GameConstants().rocketMaxY);
  EXPECT_EQ(GameConstants::Instance().playerSpeedPrice, 500);
}

}  // namespace
