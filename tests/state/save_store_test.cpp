#include <gtest/gtest.h>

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
  ASSERT_FALSE(text.empty());
  EXPECT_TRUE(log().Contains("Data Saved."));
  EXPECT_NE(text.find('\n'), std::string::npos) << "pretty-printed";
  // Keys appear in declaration order; a few spot checks along the record.
  const char* order[] = {"\"adPerMeta\"", "\"Coins\"", "\"currentLevelNo\"", "\"rocketList\"",
                         "\"lastBestPos\"", "\"unlockFillAmount\""};
  size_t at = 0;
  for (const char* key : order) {
    size_t found = text.find(key, at);
    ASSERT_NE(found, std::string::npos) << key;
    at = found;
  }
  GameConstants back;
  back.Coins = 0;
  ASSERT_TRUE(engine::Json::FromJson(text, back));
  EXPECT_EQ(back.Coins, 100);
  EXPECT_EQ(back.currentLevelNo, 1);
  EXPECT_TRUE(back.rocketList.empty());
  EXPECT_TRUE(back.UnlockedItems.empty());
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
