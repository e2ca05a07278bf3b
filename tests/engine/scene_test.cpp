/*
 * Scene loading and shutdown are checked by watching the order in which components wake and die.
 * The fixture registers three small scenes, each with one root object whose Marker appends its
 * lifecycle calls to a shared list. The tests load scenes at once, at the end of a frame or in the
 * background, run frames, and compare that list and the active scene with what they expect. The
 * list must be hooked up before a scene loads and stay so until the engine has shut down.
 */
#include <string>
#include <vector>

#include "platform/engine.h"
#include "support/launch_fixture.h"

using namespace engine;

namespace {

// Points at the running test's list between SetUp and TearDown. Marker writes through it without a
// null check, so no Marker may wake or die outside that span.
std::vector<std::string>* g_steps = nullptr;

class Marker : public Component {
 public:
  std::string id;
  void Awake() override { g_steps->push_back(id + ".Awake"); }
  void OnDisable() override { g_steps->push_back(id + ".OnDisable"); }
  void OnDestroy() override { g_steps->push_back(id + ".OnDestroy"); }
};

class SceneTest : public testing_support::LaunchFixture {
 protected:
  void SetUp() override {
    LaunchFixture::SetUp();
    g_steps = &steps;
    for (int i = 0; i < 3; ++i)
      SceneManager::RegisterScene(i, "Scene" + std::to_string(i), [i] {
        auto* go = GameObject::Create("root" + std::to_string(i));
        // The id is set after AddComponent returns, yet the log shows "s1.Awake". Awake therefore
        // runs after the loader has filled the object in.
        go->AddComponent<Marker>()->id = "s" + std::to_string(i);
      });
  }
  void TearDown() override {
    // The base goes first because a Marker that dies during shutdown still writes through g_steps.
    LaunchFixture::TearDown();
    g_steps = nullptr;
  }
  std::vector<std::string> steps;
};

TEST_F(SceneTest, LoadReplacesTheSceneAtTheEndOfTheFrameKeepingSurvivors) {
  eng().LoadSceneNow(0);
  EXPECT_EQ(SceneManager::GetActiveSceneBuildIndex(), 0);
  auto* keeper = GameObject::Create("keeper");
  keeper->AddComponent<Marker>()->id = "keep";
  DontDestroyOnLoad(*keeper);
  steps.clear();

  SceneManager::LoadScene(1);
  EXPECT_EQ(SceneManager::GetActiveSceneBuildIndex(), 0);  // not yet
  Frames(1);
  EXPECT_EQ(SceneManager::GetActiveSceneBuildIndex(), 1);
  EXPECT_EQ(SceneManager::GetActiveSceneName(), "Scene1");
  // The old scene is torn down before the new one wakes. "keep" is absent because its object was
  // marked to outlive the load.
  EXPECT_EQ(steps, (std::vector<std::string>{"s0.OnDisable", "s0.OnDestroy", "s1.Awake"}));
  EXPECT_EQ(GameObject::Find("root0"), nullptr);
  EXPECT_NE(GameObject::Find("keeper"), nullptr);
  EXPECT_EQ(keeper->sceneBuildIndex(), -1);
  SceneManager::LoadScene(7);
  EXPECT_TRUE(log().Contains("not registered"));
}

TEST_F(SceneTest, HeldBackgroundLoadStopsAtNinetyPercentUntilReleased) {
  eng().LoadSceneNow(0);
  Frames(1);
  EXPECT_FALSE(CurrentRenderList().sceneLoading);
  auto op = SceneManager::LoadSceneAsync(2);
  op->allowSceneActivation = false;
  Seconds(2);
  // The frames say a scene loads behind them, for the renderer's own load work.
  EXPECT_TRUE(CurrentRenderList().sceneLoading);
  EXPECT_FLOAT_EQ(op->progress(), 0.9f);
  EXPECT_FALSE(op->isDone());
  EXPECT_EQ(SceneManager::GetActiveSceneBuildIndex(), 0);
  op->allowSceneActivation = true;
  Frames(1);
  EXPECT_TRUE(op->isDone());
  EXPECT_FLOAT_EQ(op->progress(), 1.0f);
  EXPECT_EQ(SceneManager::GetActiveSceneBuildIndex(), 2);
  EXPECT_NE(GameObject::Find("root2"), nullptr);
  // The flag drops one frame after activation, so it takes a further frame to see it cleared.
  Frames(1);
  EXPECT_FALSE(CurrentRenderList().sceneLoading);
}

TEST_F(SceneTest, BackgroundLoadProgressRisesOverFrames) {
  eng().LoadSceneNow(0);
  auto op = SceneManager::LoadSceneAsync(1);
  Frames(1);
  float first = op->progress();
  EXPECT_GT(first, 0.0f);
  EXPECT_LT(first, 0.9f);
  ASSERT_TRUE(RunUntil([&] { return op->isDone(); }, 120));
  EXPECT_EQ(SceneManager::GetActiveSceneBuildIndex(), 1);
}

TEST_F(SceneTest, QuitRunsQuittingDestroysEverythingThenUnloads) {
  eng().LoadSceneNow(0);
  // Marked as a survivor so that quitting has to destroy even what a scene load would spare.
  DontDestroyOnLoad(*GameObject::Find("root0"));
  std::vector<std::string> order;
  Application::quitting().Subscribe([&] { order.push_back("quitting"); });
  Application::unloading().Subscribe(
      [&] { order.push_back("unloading:" + std::to_string(steps.size())); });
  steps.clear();
  Application::Quit();
  Frames(1);
  EXPECT_TRUE(eng().hasQuit());
  EXPECT_EQ(order, (std::vector<std::string>{"quitting", "unloading:2"}));
  Frames(5);  // frames after quitting do nothing
}

}  // namespace
