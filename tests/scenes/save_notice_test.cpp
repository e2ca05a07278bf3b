// A save that fails during a run: said once to the program (which tells stderr) and shown in
// every scene as a strip that the player cannot miss.
#include "scenes/save_notice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/ui.h"
#include "platform/preference_store.h"
#include "scenes/game_scene.h"
#include "scenes/idle_scene.h"
#include "scenes/scenes.h"
#include "state/save_data_progress.h"
#include "support/game_fixture.h"

namespace {

using game::SaveDataProgress;

// A store on a full disk: it reads what it holds and refuses every write once told to.
class FullDiskStore final : public engine::PreferenceStore {
 public:
  bool full = false;
  std::optional<engine::PrefValue> Get(std::string_view key) override { return inner.Get(key); }
  bool Set(std::string_view key, const engine::PrefValue& v) override {
    return !full && inner.Set(key, v);
  }
  bool Delete(std::string_view key) override { return inner.Delete(key); }
  bool Has(std::string_view key) override { return inner.Has(key); }

 private:
  engine::MemoryPreferenceStore inner;
};

class SaveNoticeTest : public testing_support::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    engine::Prefs::Install(store_);
    eng().GetSystem<scenes::SaveNotice>();
    SaveDataProgress::SetFailureListener([this](const std::string& why) { said_.push_back(why); });
    scenes::RegisterScenes();
  }
  void TearDown() override {
    SaveDataProgress::SetFailureListener({});
    GameFixture::TearDown();
  }
  const engine::Text* Notice() {
    engine::GameObject* text = engine::GameObject::Find("SaveFailedText");
    return text && text->activeInHierarchy() ? text->GetComponent<engine::Text>() : nullptr;
  }

  std::shared_ptr<FullDiskStore> store_ = std::make_shared<FullDiskStore>();
  std::vector<std::string> said_;
};

TEST_F(SaveNoticeTest, AFailedSaveIsSaidOnceAndShownInEveryScene) {
  eng().LoadSceneNow(scenes::kGameScene);
  Frames(2);
  ASSERT_TRUE(SaveDataProgress::loaded());
  EXPECT_FALSE(SaveDataProgress::saveFailed());
  EXPECT_EQ(Notice(), nullptr) << "nothing to say while saves succeed";

  store_->full = true;
  for (int i = 0; i < 3; ++i) SaveDataProgress::SaveData();
  Frames(1);
  EXPECT_EQ(SaveDataProgress::failedSaves(), 3);
  ASSERT_EQ(said_.size(), 1u);
  EXPECT_NE(said_[0].find("could not be written (level 1, 100 coins)"), std::string::npos)
      << said_[0];
  EXPECT_EQ(log().Count("The game could not be saved"), 1);
  ASSERT_NE(Notice(), nullptr);
  EXPECT_EQ(Notice()->text, scenes::SaveNotice::kText);

  // A scene load clears the scene; the strip comes back in the next one.
  eng().LoadSceneNow(scenes::kIdleScene);
  Frames(1);
  EXPECT_NE(Notice(), nullptr);
  EXPECT_EQ(said_.size(), 1u);
}

}  // namespace
