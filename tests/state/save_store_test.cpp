/*
 * Follows the saved game record through SaveDataProgress: the first save, loading, focus changes,
 * quitting, and records that are old, too large, out of range or unreadable. The main suite seeds
 * and reads the "GameData" text in a memory store that is installed again after a relaunch, so
 * state reaches the next launch only through what was written. LoadData opens a launch: focus
 * changes save nothing before it, and a second call leaves the state alone. The on-disk suite uses
 * a SQLite store, which can hold values that are not text.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "engine/preference_store_sqlite.h"
#include "platform/engine.h"
#include "platform/json.h"
#include "platform/preference_store.h"
#include "state/game_constants.h"
#include "state/rocket.h"
#include "state/save_data_progress.h"
#include "support/files.h"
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
    // The base relaunch goes first, then the same store is put back: the game state is new, but
    // what the earlier launch wrote is still there.
    GameFixture::Relaunch();
    engine::Prefs::Install(store_);
  }
  // Reads the store itself and not the live state, so a test sees what a later launch would find.
  std::string Stored() { return store_->GetString("GameData"); }

  std::shared_ptr<engine::MemoryPreferenceStore> store_ =
      std::make_shared<engine::MemoryPreferenceStore>();
};

TEST_F(SaveStoreTest, FirstLaunchStoresTheDefaultRecordInFieldOrder) {
  // With no record stored, LoadData writes the defaults itself; no SaveData call is needed to get
  // a text.
  SaveDataProgress::LoadData();
  std::string text = Stored();
  EXPECT_TRUE(log().Contains("Data Saved."));
  EXPECT_NE(text.find('\n'), std::string::npos) << "pretty-printed";
  // Read back by a parser that is not ours: keys, their order and their JSON types.
  auto doc = nlohmann::ordered_json::parse(text);
  // ordered_json keeps the order of the text, so this list catches a field that was moved as well
  // as one added or lost.
  std::vector<std::string> keys;
  for (auto it = doc.begin(); it != doc.end(); ++it) keys.push_back(it.key());
  std::vector<std::string> expected = {"adPerMeta",
                                       "checkInternet",
                                       "levelPerAd",
                                       "startInterFrom",
                                       "AdsRemoved",
                                       "canShowAd",
                                       "MaxAdmobImpression",
                                       "SizeForQuality",
                                       "IdleExitTime",
                                       "UpgradeBatteryLevel",
                                       "showMeta",
                                       "OffAds",
                                       "moveCamera",
                                       "selectedRocketIndex",
                                       "Coins",
                                       "Sound",
                                       "Haptics",
                                       "currentLevelNo",
                                       "restartLevelNo",
                                       "rocketList",
                                       "UnlockedItems",
                                       "rocketMaxY",
                                       "lastBestScore",
                                       "lastBestPos",
                                       "currentBatteryIndex",
                                       "idlePlayerSpeed",
                                       "playerMaxSpeed",
                                       "PlayerCapacity",
                                       "playerMaxCapacity",
                                       "playerSpeedPrice",
                                       "playerCapacityPrice",
                                       "AiCharacterCapacity",
                                       "AiMaxCapacity",
                                       "AiCharacterSpeed",
                                       "AiMaxSpeed",
                                       "offAppOpenAd",
                                       "rocketUnlockIndex",
                                       "unlockFillAmount",
                                       "paidLevelNo"};
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(doc["Coins"], 100);
  EXPECT_EQ(doc["currentLevelNo"], 1);
  EXPECT_TRUE(doc["rocketList"].is_array() && doc["rocketList"].empty());
  EXPECT_TRUE(doc["UnlockedItems"].is_array() && doc["UnlockedItems"].empty());
  EXPECT_TRUE(doc["showMeta"].is_boolean());
  // 0.8f widened to a double would print as 0.800000011920929. Plain 0.8 shows that the writer
  // uses the fewest digits that read back as the same float.
  EXPECT_EQ(doc["idlePlayerSpeed"].dump(), "0.8") << "shortest float form";
  std::vector<std::string> pos;
  for (auto it = doc["lastBestPos"].begin(); it != doc["lastBestPos"].end(); ++it)
    pos.push_back(it.key());
  EXPECT_EQ(pos, (std::vector<std::string>{"x", "y", "z"}));
}

TEST_F(SaveStoreTest, RocketRecordsKeepTheirFieldOrderAndFloatsRoundTripExactly) {
  // Fields not named here keep the defaults of Rocket.
  GameConstants::Instance().rocketList = {{.efficiency = 1, .speed = 2, .unlocked = true}};
  GameConstants::Instance().lastBestScore = 1234.5678f;
  // A third has no finite decimal form, and 1e-7f below is small enough to call for an exponent.
  // Both must come back equal by ==, with no tolerance.
  GameConstants::Instance().unlockFillAmount = 1.0f / 3.0f;
  GameConstants::Instance().lastBestPos = {0.1f, -7.3f, 1e-7f};
  SaveDataProgress::SaveData();
  auto doc = nlohmann::ordered_json::parse(Stored());
  std::vector<std::string> keys;
  for (auto it = doc["rocketList"][0].begin(); it != doc["rocketList"][0].end(); ++it)
    keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"efficiency", "speed", "speedPrice", "efficiencyPrice",
                                            "price", "chargePerBattery", "unlocked"}));
  // Drops the state in memory, so the values checked below can only have come from the stored
  // text.
  Relaunch();
  SaveDataProgress::LoadData();
  const GameConstants& back = GameConstants::Instance();
  EXPECT_EQ(back.lastBestScore, 1234.5678f);
  EXPECT_EQ(back.unlockFillAmount, 1.0f / 3.0f);
  EXPECT_EQ(back.lastBestPos, engine::Vector3(0.1f, -7.3f, 1e-7f));
  EXPECT_EQ(back.rocketList[0].speed, 2);
}

// A record saved between a level's payout and the level moving on goes on at the next level;
// older records (no paidLevelNo) and records of a level not yet paid load as they are.
TEST_F(SaveStoreTest, ALevelWhosePayoutIsSavedIsNotPlayedAgain) {
  struct Case {
    const char* what;
    int level, paid;
    bool field;  // false: an older record, without the field
    int expected;
  };
  // The level moves on only where it equals the paid one: 4 and 4 load as 5, while 5 with 4 paid
  // stays 5. The last row loses its paidLevelNo, which then takes the default 0 and matches no
  // level.
  const Case cases[] = {
      {"paid, idle visit cut short", 4, 4, true, 5},
      {"paid, then moved on", 5, 4, true, 5},
      {"never paid", 1, 0, true, 1},
      {"an older record", 4, 0, false, 4},
  };
  for (const Case& c : cases) {
    // A separate object, used only to produce a record; the live state is not touched before
    // LoadData.
    GameConstants saved;
    saved.currentLevelNo = c.level;
    saved.paidLevelNo = c.paid;
    // The same 744 is expected in each row: moving on to level 5 must not pay the level out a
    // second time.
    saved.Coins = 744;
    auto doc = nlohmann::ordered_json::parse(engine::Json::ToJson(saved));
    if (!c.field) doc.erase("paidLevelNo");
    store_->SetString("GameData", doc.dump(2));
    Relaunch();
    SaveDataProgress::LoadData();
    EXPECT_EQ(GameConstants::Instance().currentLevelNo, c.expected) << c.what;
    EXPECT_EQ(GameConstants::Instance().Coins, 744) << c.what;
  }
}

// A saved list longer than any game's keeps its first kMaxRockets rockets (the rest cannot be
// any of the scene's); a record larger than any save of ours is not read at all, and is kept
// aside like any unreadable one.
TEST_F(SaveStoreTest, ASaveFarPastItsLimitsLoadsInBoundsAndLosesNothingStored) {
  GameConstants saved;
  saved.Coins = 555;
  // Five over the limit of 1000, which gives the 1005 in the message. The list is cut while the
  // rest of the record, such as the coins, still loads.
  saved.rocketList.assign(game::kMaxRockets + 5, game::Rocket{.unlocked = true});
  store_->SetString("GameData", engine::Json::ToJson(saved));
  SaveDataProgress::LoadData();
  EXPECT_EQ(GameConstants::Instance().Coins, 555);
  EXPECT_EQ(GameConstants::Instance().rocketList.size(), game::kMaxRockets);
  EXPECT_TRUE(log().Contains("GameData: rocketList: holds 1005 rockets, more than 1000"));

  Relaunch();
  std::string huge = engine::Json::ToJson(saved);
  // Spaces after the opening brace are legal JSON, so the text would still parse; its length alone
  // puts it over the limit.
  huge.insert(1, std::string(SaveDataProgress::kMaxRecordBytes, ' '));
  store_->SetString("GameData", huge);
  SaveDataProgress::LoadData();
  // The record says 555, so 100 shows that nothing of it was used, unlike the long list above,
  // which loads in part.
  EXPECT_EQ(GameConstants::Instance().Coins, 100) << "the defaults";
  EXPECT_TRUE(log().Contains("a saved game may hold"));
  EXPECT_EQ(store_->GetString("GameData.corrupt"), huge) << "the record is kept as it was";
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

  // The store now says 5, but this launch has already loaded. Reading it again would replace the
  // state in use, and with it any progress made since the first load.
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
  // The frame gives the focus change time to reach the save code before the coins change again.
  Frames(1);
  GameConstants::Instance().Coins = 9999;  // changed after the last focus loss: lost on a kill

  // No Quit() comes before this, so it stands for a killed process: 250 was written at the focus
  // loss, 9999 never was.
  Relaunch();
  SaveDataProgress::LoadData();
  EXPECT_EQ(GameConstants::Instance().Coins, 250);
  EXPECT_EQ(GameConstants::Instance().currentLevelNo, 6);
}

TEST_F(SaveStoreTest, BothFocusGainAndLossWriteTheRecord) {
  SaveDataProgress::LoadData();
  // Loss goes first, then gain. The coin values differ, 22 and then 11, so a gain that wrote
  // nothing would leave 22 in the store and fail.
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
  // A save at this point would put the defaults over a record that has not been read yet.
  eng().SetFocus(false);
  Frames(1);
  EXPECT_FALSE(store_->Has("GameData"));
  // The handler is also called directly, which shows that it refuses by itself, whether or not it
  // has been subscribed to focus changes.
  SaveDataProgress::Application_focusChanged(true);
  EXPECT_FALSE(store_->Has("GameData"));
}

TEST_F(SaveStoreTest, QuittingSaves) {
  SaveDataProgress::LoadData();
  GameConstants::Instance().Coins = 4321;
  // Focus does not change in this test, so the new coins can reach the store only through
  // quitting.
  engine::Application::Quit();
  Frames(2);
  GameConstants back;
  ASSERT_TRUE(engine::Json::FromJson(Stored(), back));
  EXPECT_EQ(back.Coins, 4321);
}

TEST_F(SaveStoreTest, UnreadableRecordIsKeptAsideAndDefaultsAreUsed) {
  // Cut off inside the list. The 12 coins before the break are readable, but a broken record is
  // not used in part: the coins below are the default 100.
  const std::string broken = "{\"Coins\": 12, \"rocketList\": [";
  store_->SetString("GameData", broken);
  // The name for bad records is already taken. The older one must stay, so the new one goes under
  // the same name with .2 added.
  store_->SetString("GameData.corrupt", "an older casualty");
  SaveDataProgress::LoadData();
  EXPECT_EQ(GameConstants::Instance().Coins, 100);
  EXPECT_EQ(store_->GetString("GameData.corrupt"), "an older casualty");
  EXPECT_EQ(store_->GetString("GameData.corrupt.2"), broken);
  GameConstants back;
  EXPECT_TRUE(engine::Json::FromJson(Stored(), back)) << "defaults written over the bad record";
  EXPECT_TRUE(log().Contains("could not be read"));
}

TEST_F(SaveStoreTest, LoadedValuesThatMakeNoSenseAreUsedAsTheNearestSaneOneUntilTheNextSave) {
  // One bad field per record. The reader returns a double so that int and float fields share one
  // check, and limits such as 0.1f are widened in the same way as the value read, so an exact
  // comparison holds. The rows show levels raised to 1, the two player speeds held within 0.1 to
  // 10, and AiCharacterSpeed within 0.25 to 30.
  struct Case {
    const char* record;
    const char* field;
    std::function<double(const GameConstants&)> read;
    double used;
  } cases[] = {
      {R"({"currentLevelNo": 0})", "currentLevelNo", [](auto& gc) { return gc.currentLevelNo; }, 1},
      {R"({"currentLevelNo": -7})", "currentLevelNo", [](auto& gc) { return gc.currentLevelNo; },
       1},
      {R"({"currentLevelNo": -2147483648})", "currentLevelNo",
       [](auto& gc) { return gc.currentLevelNo; }, 1},
      {R"({"idlePlayerSpeed": 0})", "idlePlayerSpeed", [](auto& gc) { return gc.idlePlayerSpeed; },
       0.1f},
      {R"({"idlePlayerSpeed": -2.5})", "idlePlayerSpeed",
       [](auto& gc) { return gc.idlePlayerSpeed; }, 0.1f},
      {R"({"idlePlayerSpeed": 1e30})", "idlePlayerSpeed",
       [](auto& gc) { return gc.idlePlayerSpeed; }, 10},
      {R"({"playerMaxSpeed": -1})", "playerMaxSpeed", [](auto& gc) { return gc.playerMaxSpeed; },
       0.1f},
      {R"({"playerMaxSpeed": 1e30})", "playerMaxSpeed", [](auto& gc) { return gc.playerMaxSpeed; },
       10},
      {R"({"AiCharacterSpeed": 0})", "AiCharacterSpeed",
       [](auto& gc) { return gc.AiCharacterSpeed; }, 0.25f},
      {R"({"AiCharacterSpeed": -4})", "AiCharacterSpeed",
       [](auto& gc) { return gc.AiCharacterSpeed; }, 0.25f},
      {R"({"AiCharacterSpeed": 1e30})", "AiCharacterSpeed",
       [](auto& gc) { return gc.AiCharacterSpeed; }, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    Relaunch();
    // Several rows name the same field, so a warning left from the row before would satisfy the
    // check below.
    log().Clear();
    store_->SetString("GameData", c.record);
    SaveDataProgress::LoadData();
    EXPECT_EQ(c.read(GameConstants::Instance()), c.used);
    EXPECT_TRUE(log().Contains(std::string("The saved ") + c.field));
    EXPECT_EQ(Stored(), c.record) << "the stored record is not rewritten by the load";
    EXPECT_FALSE(store_->Has("GameData.corrupt")) << "the rest of the record is good";
    // Until here the corrected value was in memory only; this save is what puts it in the store.
    SaveDataProgress::SaveData();
    GameConstants back;
    ASSERT_TRUE(engine::Json::FromJson(Stored(), back));
    EXPECT_EQ(c.read(back), c.used);
  }
  // Values inside the bounds, the defaults among them, are used as they are, without a word.
  Relaunch();
  log().Clear();
  // 2147483647 is the largest int, so a level has a lower limit but none above. The two speeds lie
  // inside their ranges.
  store_->SetString(
      "GameData",
      R"({"currentLevelNo": 2147483647, "idlePlayerSpeed": 0.95, "AiCharacterSpeed": 2.5})");
  SaveDataProgress::LoadData();
  EXPECT_EQ(GameConstants::Instance().currentLevelNo, INT_MAX);
  EXPECT_EQ(GameConstants::Instance().idlePlayerSpeed, 0.95f);
  EXPECT_FALSE(log().Contains("makes no sense"));
}

// A device with the persistent store, whose "GameData" some other program wrote as a kind the
// game never writes, or as a text that is no record of ours.
class SaveStoreOnDiskTest : public testing_support::GameFixture {
 protected:
  // Runs `sql` on the store's file in `dir`; the first row's columns joined by '|'.
  static std::string Sql(const std::filesystem::path& dir, const std::string& sql) {
    // Opens a connection of its own for one statement and closes it again, so nothing is held on
    // the file between calls.
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open((dir / "prefs.sqlite3").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    std::string row;
    // One step is enough: an INSERT finishes in it without a row and the result stays empty, while
    // a SELECT delivers its first row.
    if (sqlite3_step(s) == SQLITE_ROW)
      for (int i = 0; i < sqlite3_column_count(s); ++i) {
        // The pointer is null for an SQL NULL, which becomes an empty text here. SQLite owns the
        // memory and frees it with the statement, so the text is copied into row at once.
        const unsigned char* t = sqlite3_column_text(s, i);
        row += (i ? "|" : "") + std::string(t ? reinterpret_cast<const char*>(t) : "");
      }
    // Must come before the close: sqlite3_close refuses while a statement is still open.
    sqlite3_finalize(s);
    sqlite3_close(db);
    return row;
  }
  testing_support::ScratchDir scratch_{"voltlift-save"};
  // Refers into scratch_, so it has to be declared after it; members are built in order of
  // declaration.
  const std::filesystem::path& dir_ = scratch_.path();
};

TEST_F(SaveStoreOnDiskTest, ARecordOfAnotherKindOrWithNoFieldOfOursIsKeptAsideAsItWasStored) {
  // These are SQL literals, placed in the INSERT as they stand, so SQLite stores integers, a real,
  // a blob, a NULL and several texts. An object that parses but has no field of the game's, such
  // as the one with "foo", counts as unreadable too.
  const char* values[] = {
      "7",    "-9223372036854775808",    "2.5",      "x'00ff7b7d'", "NULL", "'{\"foo\": 1}'",
      "'{}'", "CAST(x'7b2243' AS TEXT)", "'[1, 2]'", "''",
  };
  int device = 0;
  for (const char* value : values) {
    SCOPED_TRACE(value);
    // A directory for each value, numbered from 1, so that no row sees the record or the kept copy
    // of another.
    const std::filesystem::path dir = dir_ / std::to_string(++device);
    { engine::SqlitePreferenceStore make(dir); }
    // The store made in the block above has created the file and its table and is already
    // destroyed, so this connection has the file to itself.
    Sql(dir, std::string("INSERT INTO prefs VALUES('GameData', ") + value + ")");
    // The kind is read along with the bytes because hex alone cannot tell them apart: the integer
    // 7 and the text '7' both give 37.
    const std::string original =
        Sql(dir, "SELECT typeof(value), hex(value) FROM prefs WHERE key = 'GameData'");
    Relaunch();
    log().Clear();
    // Goes in after the relaunch and before the load, as a new object on the file that was just
    // changed.
    engine::Prefs::Install(std::make_shared<engine::SqlitePreferenceStore>(dir));
    SaveDataProgress::LoadData();
    EXPECT_EQ(GameConstants::Instance().Coins, 100);
    EXPECT_TRUE(log().Contains("Saved game record is not readable"));
    EXPECT_TRUE(log().Contains("kept as \"GameData.corrupt\""));
    // Kind and bytes must both match, so a copy that went through a text, turning the integer 7
    // into '7', would fail.
    EXPECT_EQ(
        Sql(dir, "SELECT typeof(value), hex(value) FROM prefs WHERE key = 'GameData.corrupt'"),
        original);
    GameConstants back;
    EXPECT_TRUE(engine::Json::FromJson(engine::Prefs::GetString("GameData"), back))
        << "defaults saved";
  }
}

TEST_F(SaveStoreTest, OlderRecordMissingFieldsKeepsTheirDefaults) {
  store_->SetString("GameData", R"({"Coins": 300, "currentLevelNo": 4})");
  SaveDataProgress::LoadData();
  EXPECT_EQ(GameConstants::Instance().Coins, 300);
  EXPECT_EQ(GameConstants::Instance().currentLevelNo, 4);
  // Compared with a newly made object, so this check follows the default if it is changed; the
  // price below is pinned to its number.
  EXPECT_EQ(GameConstants::Instance().rocketMaxY, GameConstants().rocketMaxY);
  EXPECT_EQ(GameConstants::Instance().playerSpeedPrice, 500);
}

}  // namespace
