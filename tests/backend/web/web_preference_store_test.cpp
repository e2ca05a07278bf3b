// The browser's preference store over a storage that can be made to refuse, as a full or
// switched-off browser storage does.
#include "backend/web/web_preference_store.h"

#include <gtest/gtest.h>

#include <map>

#include "engine/log.h"

namespace {

using backend::WebPreferenceStore;
using engine::PrefValue;

// The map is borrowed from the test and must outlive this fake. A second fake over the same map
// then plays the part of a page reload.
struct FakeStorage final : backend::WebStorage {
  std::map<std::string, std::string>* items;
  bool on = true;       // the page may use storage at all
  bool refuse = false;  // every write throws (quota reached)
  explicit FakeStorage(std::map<std::string, std::string>* shared) : items(shared) {}
  bool available() override { return on; }
  std::optional<std::string> GetItem(const std::string& key) override {
    if (!on) return std::nullopt;
    auto it = items->find(key);
    return it == items->end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  // A refused write leaves the map untouched, so a test can look in the map to see what really
  // reached storage.
  bool SetItem(const std::string& key, const std::string& value) override {
    if (!on || refuse) return false;
    (*items)[key] = value;
    return true;
  }
  void RemoveItem(const std::string& key) override {
    if (on) items->erase(key);
  }
};

TEST(WebPreferenceStore, KeepsNumbersAndTextsUnderTheGamesKeysAcrossReloads) {
  std::map<std::string, std::string> items;
  {
    WebPreferenceStore store(std::make_unique<FakeStorage>(&items));
    EXPECT_TRUE(store.SetString("GameData", R"({"Coins":137,"currentLevelNo":2})"));
    EXPECT_TRUE(store.SetInt("Policy", 1));
    EXPECT_TRUE(store.persistent());
  }
  // Each item is the prefixed key with a kind tag before the value, "s:" for a text and "i:" for a
  // number, so the kind survives a reload.
  EXPECT_EQ(items["voltlift.GameData"], R"(s:{"Coins":137,"currentLevelNo":2})");
  EXPECT_EQ(items["voltlift.Policy"], "i:1");
  WebPreferenceStore reloaded(std::make_unique<FakeStorage>(&items));
  EXPECT_EQ(reloaded.GetString("GameData"), R"({"Coins":137,"currentLevelNo":2})");
  EXPECT_EQ(reloaded.GetInt("Policy"), 1);
  // A key holds one kind: a number asked of a text is the default.
  EXPECT_EQ(reloaded.GetInt("GameData", -5), -5);
  // Delete tells whether the key was set: true the first time, false once it is gone.
  EXPECT_TRUE(reloaded.Delete("Policy"));
  EXPECT_FALSE(reloaded.Has("Policy"));
  EXPECT_FALSE(reloaded.Delete("Policy"));
  EXPECT_EQ(items.count("voltlift.Policy"), 0u);
}

TEST(WebPreferenceStore, ItemsItCannotReadCountAsNotSet) {
  struct Case {
    const char* item;
  };
  // "17" and "s" have no tag with a colon, "x:1" names an unknown kind, "i:" has no digits,
  // "i:12a" has text after them, and 99999999999 is past the 2147483647 that a 32-bit int holds.
  const Case cases[] = {{""}, {"17"}, {"x:1"}, {"i:"}, {"i:12a"}, {"i:99999999999"}, {"s"}};
  for (const Case& c : cases) {
    std::map<std::string, std::string> items{{"voltlift.Key", c.item}};
    WebPreferenceStore store(std::make_unique<FakeStorage>(&items));
    engine::LogCapture log;
    EXPECT_FALSE(store.Has("Key")) << c.item;
    EXPECT_EQ(store.GetInt("Key", 3), 3) << c.item;
    EXPECT_TRUE(log.Contains("cannot be read")) << c.item;
  }
  // The other side of the boundary: a sign is part of a valid number, and "s:" is a text of length
  // zero that counts as set, so the default is not used.
  std::map<std::string, std::string> items{{"voltlift.Key", "i:-42"}, {"voltlift.Text", "s:"}};
  WebPreferenceStore store(std::make_unique<FakeStorage>(&items));
  EXPECT_EQ(store.GetInt("Key"), -42);
  EXPECT_TRUE(store.Has("Text"));
  EXPECT_EQ(store.GetString("Text", "default"), "");
}

TEST(WebPreferenceStore, AFullStorageWarnsOnceAndTheLaunchReadsItsOwnWrites) {
  std::map<std::string, std::string> items{{"voltlift.Old", "i:5"}};
  auto storage = std::make_unique<FakeStorage>(&items);
  // Moving the unique_ptr hands over ownership but not the object, so this pointer stays good for
  // as long as the store keeps the fake.
  FakeStorage* fake = storage.get();
  WebPreferenceStore store(std::move(storage));
  fake->refuse = true;
  engine::LogCapture log;
  EXPECT_FALSE(store.SetInt("Coins", 10));
  EXPECT_FALSE(store.SetInt("Coins", 11));
  EXPECT_FALSE(store.SetString("GameData", "{}"));
  EXPECT_EQ(log.Count("cannot be saved"), 1);
  EXPECT_FALSE(store.persistent());
  // The later of the two refused writes wins, so memory follows the same overwrite rule as
  // storage.
  EXPECT_EQ(store.GetInt("Coins"), 11);
  EXPECT_EQ(store.GetString("GameData"), "{}");
  // What was stored before stays readable; a deletion now hides it for this launch only.
  EXPECT_EQ(store.GetInt("Old"), 5);
  EXPECT_TRUE(store.Delete("Old"));
  EXPECT_FALSE(store.Has("Old"));
  // The fake's RemoveItem still works while writes are refused, so the surviving item shows that
  // the store did not ask storage to remove it.
  EXPECT_EQ(items["voltlift.Old"], "i:5");
}

TEST(WebPreferenceStore, NoStorageAtAllWarnsOnceAndPlaysInMemory) {
  std::map<std::string, std::string> items{{"voltlift.Coins", "i:70"}};
  auto storage = std::make_unique<FakeStorage>(&items);
  storage->on = false;
  // The capture starts before the store is built, so a warning given during construction would
  // count towards the single one allowed below.
  engine::LogCapture log;
  WebPreferenceStore store(std::move(storage));
  EXPECT_FALSE(store.Has("Coins"));
  EXPECT_FALSE(store.SetInt("Coins", 3));
  EXPECT_EQ(store.GetInt("Coins"), 3);
  EXPECT_EQ(log.Count("cannot be saved"), 1);
  EXPECT_EQ(items["voltlift.Coins"], "i:70");
}

}  // namespace
