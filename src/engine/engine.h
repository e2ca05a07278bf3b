// The runtime of one launch.
//
// Engine owns every object, the clock, the scheduler, scenes, input and application state of
// one launch. There is exactly one current Engine (Engine::Current()); StartLaunch replaces it,
// so tests and the app each begin from a clean launch. Backends call Frame() once per frame.
//
// Frame order (fixed):
//   input -> fixed steps (Start of new components, FixedUpdate, then systems' fixed step, e.g.
//   trigger detection; repeated per 0.02 s of accumulated game time) -> Start -> Update ->
//   routines and delayed calls -> systems' after-routines step (tweens) -> LateUpdate ->
//   systems' late step (render list, with what the fixed steps moved drawn between their last
//   two step poses: see step_motion.h) -> end-of-frame routines -> deferred destroys -> scene
//   loads -> quit if requested.
//
// While the application is paused (the backend reports it, or a full-screen overlay of the
// platform's covers the game) game time stands still: frames still run on real time, so the
// overlay and real-time waits go on, but deltaTime is 0 and no fixed step runs.
//
// Systems are launch-wide services (physics, tweens, UI, rendering) that hook those phases;
// GetSystem<T>() creates one on first use, so the core needs no knowledge of them.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/input_state.h"
#include "engine/scene.h"
#include "engine/scheduler.h"
#include "engine/step_motion.h"

namespace engine {

struct LaunchConfig {
  uint64_t seed = 1;
  std::string version = VOLTLIFT_VERSION;
  std::string platform = "headless";
  int screenWidth = 1080;
  int screenHeight = 1920;
  float screenDpi = 160.0f;
  // Real seconds a background scene load takes to reach 0.9.
  double sceneLoadSeconds = 0.25;
  // Draw what fixed steps move between its last two step poses (see step_motion.h). Logic is
  // the same either way; off, the render list shows the poses the last step left. A backend
  // that draws turns it on (Engine::SetSmoothFixedSteps); a headless run has no use for it.
  bool smoothFixedSteps = false;
  // A frame-rate counter on the screen, for developers (a command-line option or a key turns it
  // on); players never see it otherwise.
  bool showFrameRate = false;
};

class System {
 public:
  virtual ~System() = default;
  virtual void OnInput() {}
  virtual void OnFixedStep() {}
  virtual void OnAfterRoutines() {}
  virtual void OnLateFrame() {}
  // Before the objects of a scene are destroyed on a scene change.
  virtual void OnSceneUnloading() {}
};

class Engine {
 public:
  static Engine& Current();
  static bool HasCurrent();
  // Ends the current launch (if any) and starts a fresh one.
  static Engine& StartLaunch(const LaunchConfig& config = {});
  static void EndLaunch();

  explicit Engine(const LaunchConfig& config);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // One frame of `realDeltaSeconds` real time.
  void Frame(double realDeltaSeconds);
  // Builds the scene now (outside a frame); used by launchers and tests.
  void LoadSceneNow(int buildIndex);

  // Backend reports.
  void SetFocus(bool focused);
  void SetPause(bool paused);
  // A full-screen overlay of the platform's own (an advert) opened or closed. While any is open
  // the application has no focus and is paused, as a phone reports when an advert takes the
  // screen; focus comes back when the last one closes and the backend reports focus too. Losing
  // runs focus then pause, coming back pause then focus. Nothing is reported once quitting.
  void OverlayOpened();
  void OverlayClosed();
  int openOverlays() const { return overlays_; }
  void SetScreenSize(int width, int height, float dpi);
  void SetReachability(NetworkReachability reachability) { reachability_ = reachability; }
  void SetSmoothFixedSteps(bool on) { config_.smoothFixedSteps = on; }
  void SetShowFrameRate(bool on) { config_.showFrameRate = on; }
  void SetOpenUrlHandler(std::function<void(const std::string&)> handler) {
    openUrl_ = std::move(handler);
  }
  const std::vector<std::string>& openedUrls() const { return openedUrls_; }
  bool quitRequested() const { return quitRequested_; }
  bool hasQuit() const { return quit_; }
  const LaunchConfig& config() const { return config_; }

  template <class T>
  T& GetSystem();
  template <class T>
  T* FindSystem() const;

  // Visits live, non-prototype objects in creation order.
  template <class F>
  void ForEachObject(F&& f) const {
    for (const auto& o : objects_)
      if (!o->prototype_ && !o->destroyed_) f(*o);
  }
  size_t objectCount() const { return objects_.size(); }
  // Every component with the selectable UI role (buttons, sliders) on an object not yet gone,
  // awake or not, prototypes' too, in creation order: the UI's lookups by name read these
  // rather than every object of the launch.
  const std::vector<Component*>& selectableComponents() const { return selectables_; }
  detail::Scheduler& scheduler() { return scheduler_; }
  detail::InputState& input() { return input_; }

 private:
  friend class GameObject;
  friend class Component;
  friend class Transform;
  friend class Time;
  friend class Application;
  friend class Screen;
  friend class SceneManager;
  friend class WakeScope;
  friend void Destroy(GameObject*, float);
  friend void Destroy(Component*, float);
  friend void DontDestroyOnLoad(GameObject&);
  friend GameObject* CloneObject(const GameObject&, Transform*);

  static constexpr int kPersistentScene = 0;

  GameObject* NewObject(std::string name, Transform* parent, bool prototype);
  void Register(Component* c);
  void Wake(Component* c);
  void Enable(Component* c);
  void Disable(Component* c);
  void QueueDestroy(GameObject* go);
  void QueueDestroy(Component* c);
  void ProcessDestroys();
  void DestroyNow(GameObject* go);
  void DestroyNow(Component* c);
  void RunStarts();
  void ProcessSceneLoads();
  void DoLoad(int buildIndex);
  void UnloadScenes(bool includePersistent);
  void RunQuit();
  int BuildIndexOf(int sceneHandle) const;
  template <class F>
  void Safe(Component* c, const char* step, F&& f);
  // One per-frame step over the components that override it, in creation order; components
  // added meanwhile wait for the next frame.
  // A component in a per-frame step's list, with its object beside it: most components listed
  // at any time sit on inactive objects (the levels not being played), and those are passed
  // over without reading the component itself.
  struct Stepper {
    Component* component;
    const GameObject* object;
  };
  template <class F>
  void RunStep(const std::vector<Stepper>& steppers, const char* step, F&& call);
  void Unlist(Component* c);

  LaunchConfig config_;

  // Objects and components.
  std::vector<std::unique_ptr<GameObject>> objects_;
  // Components with per-frame steps (for the application events), and for each step those
  // whose class overrides it; all in creation order.
  std::vector<Component*> behaviours_;
  std::vector<Stepper> fixedUpdates_, updates_, lateUpdates_;
  std::vector<Component*> selectables_;
  std::vector<Ref<Component>> pendingStart_;
  std::vector<Ref<Component>> pendingWake_;
  std::vector<Ref<GameObject>> destroyObjects_;
  std::vector<Ref<Component>> destroyComponents_;
  int wakeDepth_ = 0;
  uint64_t sequence_ = 0;
  bool anyDestroyed_ = false;

  // Clock.
  double time_ = 0, unscaledTime_ = 0, realtime_ = 0, fixedTime_ = 0, accumulator_ = 0;
  float deltaTime_ = 0, unscaledDeltaTime_ = 0, fixedDeltaTime_ = 0.02f, timeScale_ = 1.0f;
  float maximumDeltaTime_ = 1.0f / 3.0f;
  uint64_t frameCount_ = 0;
  bool inFixedStep_ = false;

  detail::Scheduler scheduler_;
  detail::InputState input_;
  detail::StepMotion stepMotion_;

  // Scenes.
  struct SceneEntry {
    std::string name;
    SceneBuilder builder;
  };
  std::map<int, SceneEntry> sceneRegistry_;
  std::map<int, int> sceneHandles_;  // handle -> build index
  int activeSceneHandle_ = 1;
  int nextSceneHandle_ = 2;
  std::optional<int> pendingLoad_;
  std::deque<std::shared_ptr<AsyncOperation>> asyncLoads_;

  // Application and screen. focused_ and paused_ are what the game sees: the backend's
  // reports combined with the open overlays.
  void ApplyFocusAndPause();
  void DeliverFocus(bool focused);
  void DeliverPause(bool paused);
  bool focused_ = true, paused_ = false, runInBackground_ = false;
  bool backendFocused_ = true, backendPaused_ = false;
  int overlays_ = 0;
  bool quitRequested_ = false, quit_ = false, tearingDown_ = false;
  int targetFrameRate_ = -1;
  NetworkReachability reachability_ = NetworkReachability::ReachableViaLocalAreaNetwork;
  std::function<void(const std::string&)> openUrl_;
  std::vector<std::string> openedUrls_;
  Event<bool> focusChanged_;
  Event<> quitting_, unloading_;
  int screenWidth_, screenHeight_, sleepTimeout_ = Screen::SystemSetting;
  float screenDpi_;

  // Systems are looked up many times a frame (Camera::main, the UI helpers), so each type is
  // keyed by the address of a variable of its own rather than by comparing type names.
  template <class T>
  static inline char systemKey_ = 0;  // never read: only its address counts
  std::vector<std::pair<const void*, std::unique_ptr<System>>> systems_;
  // By index: a hook may create a system for the first time (the first canvas made in a
  // trigger callback), which grows the list; the new system joins from the next hook on.
  template <class F>
  void ForEachSystem(F&& f) {
    for (size_t i = 0, n = systems_.size(); i < n; ++i) f(*systems_[i].second);
  }
};

template <class T>
T& Engine::GetSystem() {
  if (T* s = FindSystem<T>()) return *s;
  auto system = std::make_unique<T>();
  T* raw = system.get();
  systems_.emplace_back(&systemKey_<T>, std::move(system));
  return *raw;
}

template <class T>
T* Engine::FindSystem() const {
  for (const auto& [type, system] : systems_)
    if (type == &systemKey_<T>) return static_cast<T*>(system.get());
  return nullptr;
}

template <class T>
T* FindObjectOfType(bool includeInactive) {
  T* found = nullptr;
  Engine::Current().ForEachObject([&](const GameObject& go) {
    if (found || (!includeInactive && !go.activeInHierarchy()) || go.isDestroying()) return;
    found = go.GetComponent<T>();
  });
  return found;
}

template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
  std::vector<T*> out;
  Engine::Current().ForEachObject([&](const GameObject& go) {
    if ((!includeInactive && !go.activeInHierarchy()) || go.isDestroying()) return;
    for (T* t : go.GetComponents<T>()) out.push_back(t);
  });
  return out;
}

}  // namespace engine
