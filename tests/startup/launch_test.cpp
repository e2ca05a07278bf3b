/*
 * Takes start-up in three parts: the policy gate in the launch scene, the settings that hold its
 * privacy address, and the loaders that fill a bar before the game scene. Gate tests run the real
 * launch scene against a stub loading scene and a preference store the test can seed and read.
 * Config tests load the shipped settings or small files written on the spot and look at the
 * warnings. Loader tests run the real loading or restart scene against a stub game scene and step
 * frames until the active scene changes.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>

#include "platform/preference_store.h"
#include "scenes/launch_scene.h"
#include "scenes/loading_scene.h"
#include "scenes/restart_scene.h"
#include "startup/smooth_loader.h"
#include "startup/smooth_restart.h"
#include "startup/start_game.h"
#include "startup/startup_config.h"
#include "startup_fixture.h"
#include "support/files.h"

namespace {

using game::StartGame;

// Each test is a device: one preference store that outlives the launches on it.
class LaunchGateTest : public testing_support::StartupFixture {
 protected:
  void SetUp() override {
    StartupFixture::SetUp();
    // Comes after the base SetUp, so this store is the one in force when a test builds the launch
    // scene.
    engine::Prefs::Install(store_);
  }
  void Launch() {
    // The stub holds nothing but a marker object, so no loader runs there and the active scene
    // stays at kLoadingScene once the gate lets go.
    engine::SceneManager::RegisterScene(scenes::kLoadingScene, "Loading",
                                        [] { engine::GameObject::Create("LoadingMarker"); });
    LoadScene(scenes::kLaunchScene, [] { scenes::BuildLaunchScene(); });
  }
  engine::GameObject* Panel() { return engine::GameObject::Find(scenes::kPolicyPanelName); }
  int Scene() { return engine::SceneManager::GetActiveSceneBuildIndex(); }

  std::shared_ptr<engine::MemoryPreferenceStore> store_ =
      std::make_shared<engine::MemoryPreferenceStore>();
};

TEST_F(LaunchGateTest, FirstLaunchShowsThePolicyPanelAndWaitsForAccept) {
  Launch();
  Seconds(5);
  EXPECT_EQ(Scene(), scenes::kLaunchScene);
  ASSERT_NE(Panel(), nullptr);
  EXPECT_TRUE(Panel()->activeInHierarchy());
  EXPECT_FALSE(store_->Has(StartGame::kPolicyKey));

  ASSERT_TRUE(engine::UI::PressButton(scenes::kAcceptButtonName));
  // Read before the next frame runs: the acceptance is stored by the press itself, while the scene
  // change needs a frame.
  EXPECT_EQ(store_->GetInt(StartGame::kPolicyKey), 1);
  Frames(1);
  EXPECT_EQ(Scene(), scenes::kLoadingScene);
  // The services stay for the whole launch.
  EXPECT_NE(engine::FindObjectOfType<game::Data>(), nullptr);
  EXPECT_TRUE(game::FirebaseRemote::Instance);
}

TEST_F(LaunchGateTest, LaterLaunchesPassStraightOn) {
  store_->SetInt(StartGame::kPolicyKey, 1);
  Launch();
  Frames(1);
  EXPECT_EQ(Scene(), scenes::kLoadingScene);
  EXPECT_EQ(Panel(), nullptr);
}

TEST_F(LaunchGateTest, PressingAcceptTwiceLoadsTheLoadingSceneOnce) {
  int loads = 0;
  Launch();
  // Registered after Launch() so that it takes the place of the marker scene set up there under
  // the same index.
  engine::SceneManager::RegisterScene(scenes::kLoadingScene, "Loading", [&] { ++loads; });
  Frames(1);
  auto* gate = engine::FindObjectOfType<StartGame>();
  // Both calls fall in one frame, while the launch scene is still active. The two frames after
  // them give a second load time to show up in the count.
  gate->AcceptButton();
  gate->AcceptButton();
  Frames(2);
  EXPECT_EQ(loads, 1);
}

TEST_F(LaunchGateTest, LinkOpensTheConfiguredPrivacyPageThroughTheEngine) {
  Launch();
  Frames(1);
  ASSERT_TRUE(engine::UI::PressButton(scenes::kPrivacyPolicyButtonName));
  EXPECT_EQ(eng().openedUrls(),
            std::vector<std::string>{game::StartupConfig::LoadShipped().privacyPolicyUrl});
  EXPECT_EQ(Scene(), scenes::kLaunchScene);  // the panel still waits

  auto* gate = engine::FindObjectOfType<StartGame>();
  // Set on the component directly, past the check made when settings are loaded, so the refusal
  // has to come from VisitWebSite. The count stays at 1, the page opened by the button above.
  gate->privacyPolicyUrl = "file:///etc/passwd";
  gate->VisitWebSite();
  EXPECT_EQ(eng().openedUrls().size(), 1u);
  EXPECT_TRUE(log().Contains("is not a web address"));
}

class StartupConfigTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& text) {
    path_ = (scratch_ / "startup_config_test.json").string();
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before its path is returned. A second call in a test replaces the text.
    std::ofstream(path_) << text;
    return path_;
  }
  testing_support::ScratchDir scratch_{"voltlift-startup"};
  engine::LogCapture log_;
  std::string path_;
};

TEST_F(StartupConfigTest, ShippedSettingsAreValid) {
  game::StartupConfig config = game::StartupConfig::LoadShipped();
  EXPECT_TRUE(game::IsWebAddress(config.privacyPolicyUrl));
  ASSERT_EQ(config.consentTestDeviceIds.size(), 2u);
  for (const auto& id : config.consentTestDeviceIds) EXPECT_TRUE(game::IsHashedDeviceId(id));
  EXPECT_TRUE(log_.lines().empty());
}

TEST_F(StartupConfigTest, UnusableValuesFallBackWithAWarning) {
  game::StartupConfig defaults;
  // Three values are refused, which gives the three warnings counted below: the address, the id
  // "short", and the last id, which has 32 characters but ends in g, not a hex digit. The first id
  // mixes upper and lower case and is kept unchanged.
  auto config = game::StartupConfig::Load(Write(R"j({"privacyPolicyUrl": "javascript:alert(1)",
                "consentTestDeviceIds": ["0123456789abcdef0123456789ABCDEF", "short", "0123456789abcdef0123456789abcdeg"]})j"));
  EXPECT_EQ(config.privacyPolicyUrl, defaults.privacyPolicyUrl);
  EXPECT_EQ(config.consentTestDeviceIds,
            std::vector<std::string>{"0123456789abcdef0123456789ABCDEF"});
  EXPECT_EQ(log_.lines().size(), 3u);

  // The text stops after the colon, so the file as a whole cannot be parsed and the default
  // address is used.
  config = game::StartupConfig::Load(Write(R"({"privacyPolicyUrl": )"));
  EXPECT_EQ(config.privacyPolicyUrl, defaults.privacyPolicyUrl);
  EXPECT_TRUE(log_.Contains("are broken"));
  config = game::StartupConfig::Load(path_ + ".missing");
  EXPECT_TRUE(log_.Contains("could not be opened"));
}

// ---------------------------------------------------------------- loaders

class LoaderTest : public testing_support::StartupFixture {
 protected:
  engine::LaunchConfig Config() override {
    engine::LaunchConfig config;
    config.sceneLoadSeconds = loadSeconds;
    return config;
  }
  void RegisterGame() {
    engine::SceneManager::RegisterScene(game::kGameSceneIndex, "Game",
                                        [] { engine::GameObject::Create("GameMarker"); });
  }
  int Scene() { return engine::SceneManager::GetActiveSceneBuildIndex(); }
  double loadSeconds = 0;
};

// Records what the percentage shows at the end of every frame of the loading scene.
class PercentProbe : public engine::Component {
 public:
  engine::Ref<engine::Text> text;
  engine::Ref<engine::Image> fill;
  std::vector<std::string>* shown = nullptr;
  std::vector<float>* fills = nullptr;
  // Runs after the frame's Update calls, so it sees the finished values. Texts are stored only
  // when they change, fill amounts once a frame.
  void LateUpdate() override {
    if (shown->empty() || shown->back() != text->text) shown->push_back(text->text);
    fills->push_back(fill->fillAmount());
  }
};

// A scene that loads at once still shows the bar filling for 2 s, counting 0% to 100%.
TEST_F(LoaderTest, BarFillsInTwoSecondsAndCountsEveryPercent) {
  RegisterGame();
  std::vector<std::string> shown;
  std::vector<float> fills;
  LoadScene(scenes::kLoadingScene, [&] {
    // The scene is built first because the probe looks up its text and image by name.
    scenes::BuildLoadingScene();
    auto* probe = engine::GameObject::Create("Probe")->AddComponent<PercentProbe>();
    probe->text = engine::GameObject::Find(scenes::kLoadingTextName)->GetComponent<engine::Text>();
    probe->fill = engine::GameObject::Find(scenes::kLoadingFillName)->GetComponent<engine::Image>();
    probe->shown = &shown;
    probe->fills = &fills;
  });
  ASSERT_TRUE(RunUntil([&] { return Scene() == game::kGameSceneIndex; }, 400));
  // 2 s at 60 frames a second, at most 0.5 per second.
  EXPECT_GE(fills.size(), 120u);
  EXPECT_LE(fills.size(), 122u);
  // After frame i the bar has had i + 1 steps of at most 1/120: fills[0] is at most 0.0083 and
  // fills[59] at most 0.5. The small margin covers float rounding.
  for (size_t i = 0; i < fills.size(); ++i) EXPECT_LE(fills[i], (i + 1) / 120.0f + 1e-4f) << i;
  EXPECT_EQ(fills.back(), 1.0f);
  // A step of 1/120 is less than one percent, so no number from 0 to 100 may be skipped, and a bar
  // that went back would add entries beyond 101.
  ASSERT_EQ(shown.size(), 101u) << ::testing::PrintToString(shown);
  for (int i = 0; i <= 100; ++i) EXPECT_EQ(shown[i], std::to_string(i) + "%");
}

class SlowLoaderTest : public LoaderTest {
 protected:
  // googletest runs the constructor before SetUp, so the value is there when the fixture asks for
  // Config().
  SlowLoaderTest() { loadSeconds = 4; }
};

TEST_F(SlowLoaderTest, BarFollowsASlowLoadAndWaitsForIt) {
  RegisterGame();
  LoadScene(scenes::kLoadingScene, [] { scenes::BuildLoadingScene(); });
  auto* loader = engine::FindObjectOfType<game::SmoothLoader>();
  Seconds(3);
  EXPECT_EQ(Scene(), scenes::kLoadingScene);
  // 3 s of a 4 s load is about 0.75. A bar going by its own 2 s fill would be full by now.
  EXPECT_LT(loader->currentValue, 0.8f);
  EXPECT_LE(loader->currentValue, loader->targetValue + 1e-6f);
  // The loader holds the new scene back itself until the bar is done.
  EXPECT_FALSE(loader->loadOperation->allowSceneActivation);
  ASSERT_TRUE(RunUntil([&] { return Scene() == game::kGameSceneIndex; }, 120));
}

TEST_F(LoaderTest, RestartLoadsTheGameSceneAfterTheSameFill) {
  RegisterGame();
  LoadScene(scenes::kRestartScene, [] { scenes::BuildRestartScene(); });
  // Just short of the 2 s fill. The 12 frames allowed next are 0.2 s, so the change must come
  // between about 1.9 s and 2.1 s.
  Seconds(1.9);
  EXPECT_EQ(Scene(), scenes::kRestartScene);
  ASSERT_TRUE(RunUntil([&] { return Scene() == game::kGameSceneIndex; }, 12));
  EXPECT_NE(engine::GameObject::Find("GameMarker"), nullptr);
}

}  // namespace
