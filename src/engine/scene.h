// Scenes by build index.
//
// A scene is a builder function registered under a build index. Loading replaces the active
// scene at the end of the current frame: every object of the old scene is destroyed (OnDisable,
// OnDestroy), then the builder runs inside a wake scope and the new objects wake in creation
// order; their Start runs in the next frame. Objects marked with DontDestroyOnLoad survive.
//
// A background load (LoadSceneAsync) makes progress over real time (LaunchConfig's
// sceneLoadSeconds) up to 0.9; there it waits while allowSceneActivation is false, and switches
// scenes at the end of the first frame in which activation is allowed (progress 1, isDone).
// Background loads are served one at a time, in request order.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace engine {

class Engine;
class SceneManager;

class AsyncOperation {
 public:
  float progress() const { return progress_; }
  bool isDone() const { return done_; }
  bool allowSceneActivation = true;
  int buildIndex() const { return buildIndex_; }

 private:
  friend class Engine;
  friend class SceneManager;
  float progress_ = 0.0f;
  bool done_ = false;
  int buildIndex_ = -1;
};

using SceneBuilder = std::function<void()>;

class SceneManager {
 public:
  static void RegisterScene(int buildIndex, std::string name, SceneBuilder builder);
  static bool HasScene(int buildIndex);
  // Unknown build indices are logged and ignored.
  static void LoadScene(int buildIndex);
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
  static int GetActiveSceneBuildIndex();  // -1 before the first load
  static std::string GetActiveSceneName();
  static int sceneCountInBuildSettings();
  // Whether a background load is under way (started and not yet let in).
  static bool backgroundLoadPending();
};

}  // namespace engine
