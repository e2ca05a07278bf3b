/*
 * Runs a launch from its first frame to its teardown. Frame advances the clocks and calls
 * components and systems in a fixed order; destroys, scene loads and quitting asked for on the way
 * are queued and carried out near its end, when no step is walking the lists. A component passes
 * from Register through Wake and Enable to RunStarts before the per-frame steps reach it, and its
 * callbacks go through Safe, which logs a failure and carries on. The static Time, Application,
 * Screen and SceneManager functions work on the current engine's fields, so calling one with no
 * launch running starts a default launch.
 */
#include "engine/engine.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <unordered_set>

#include "engine/log.h"
#include "engine/random.h"
#include "engine/time.h"
#include "engine/web_address.h"

namespace engine {
namespace {
// Set by the constructor rather than by StartLaunch, so it is valid before Owned() holds the new
// engine.
Engine* g_engine = nullptr;
std::unique_ptr<Engine>& Owned() {
  static std::unique_ptr<Engine> owned;
  return owned;
}
}  // namespace

void LogHandlerFailure(const char* what) {
  Debug::LogError(std::string("An event handler failed : ") + what);
}

// ---------------------------------------------------------------- launch

Engine& Engine::Current() {
  if (!g_engine) {
    Debug::LogWarning("No launch was started; starting a default one.");
    StartLaunch();
  }
  return *g_engine;
}

bool Engine::HasCurrent() {
  return g_engine != nullptr;
}

Engine& Engine::StartLaunch(const LaunchConfig& config) {
  // The old engine must be gone before the new one is built: its destructor ends by clearing
  // g_engine, which would otherwise wipe out the pointer the new constructor had just set.
  EndLaunch();
  Owned() = std::make_unique<Engine>(config);
  return *Owned();
}

void Engine::EndLaunch() {
  Owned().reset();
}

Engine::Engine(const LaunchConfig& config)
    : config_(config),
      screenWidth_(config.screenWidth),
      screenHeight_(config.screenHeight),
      screenDpi_(config.screenDpi) {
  g_engine = this;
  Random::InitState(config.seed);
  // Build index -1 means "no registered scene". Both the persistent handle and the initial active
  // handle start with it, so GetActiveSceneBuildIndex returns -1 until a scene has been loaded.
  sceneHandles_[kPersistentScene] = -1;
  sceneHandles_[activeSceneHandle_] = -1;
}

Engine::~Engine() {
  g_engine = this;  // callbacks during teardown still see this launch
  tearingDown_ = true;
  // Scenes go first, while scheduler and systems still exist, because OnDisable and OnDestroy
  // handlers may use them.
  UnloadScenes(true);
  scheduler_.StopAll();
  systems_.clear();
  selectables_.clear();
  objects_.clear();
  g_engine = nullptr;
}

// Runs one callback and turns an exception into a log line, so one failing component cannot stop
// the frame for the others. The name is read after f has failed, so c must still exist then;
// queued destruction guarantees that for components destroyed by their own callback.
template <class F>
void Engine::Safe(Component* c, const char* step, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    Debug::LogError(std::string(step) + " of '" + c->name() + "' failed : " + e.what());
  } catch (...) {
    Debug::LogError(std::string(step) + " of '" + c->name() + "' failed.");
  }
}

template <class F>
void Engine::RunStep(const std::vector<Stepper>& steppers, const char* step, F&& call) {
  // The count is taken once and the list is read by index: a callback may add components, which
  // can reallocate the vector. The newcomers lie beyond n and are not stepped in this pass.
  const size_t n = steppers.size();
  for (size_t i = 0; i < n; ++i) {
    const Stepper& s = steppers[i];
    if (!s.object->activeInHierarchy_) continue;
    Component* c = s.component;
    // Requiring started_ keeps a component out of the per-frame steps until RunStarts has called
    // its Start.
    if (c->started_ && c->enabled_) Safe(c, step, [&] { call(c); });
  }
}

// ---------------------------------------------------------------- objects

GameObject* Engine::NewObject(std::string name, Transform* parent, bool prototype) {
  auto go = std::unique_ptr<GameObject>(new GameObject(std::move(name), activeSceneHandle_));
  GameObject* raw = go.get();
  // Objects and components draw from the same counter, so sequence numbers give one creation order
  // across both.
  raw->sequence_ = ++sequence_;
  detail::NoteUIChange();
  raw->prototype_ = prototype;
  raw->activeInHierarchy_ = !prototype;
  objects_.push_back(std::move(go));
  // A parent overrides what was set above: the child takes over its scene, prototype flag and
  // active state, so the prototype argument only counts for objects without a parent.
  if (parent) {
    Transform& t = raw->transform();
    t.parent_ = parent;
    parent->children_.push_back(&t);
    t.Changed();
    raw->scene_ = parent->gameObject().scene_;
    raw->prototype_ = parent->gameObject().prototype_;
    raw->activeInHierarchy_ = parent->gameObject().activeInHierarchy_;
  }
  return raw;
}

void Engine::Register(Component* c) {
  c->sequence_ = ++sequence_;
  if (c->HasUIRole(Component::kSelectableRole)) selectables_.push_back(c);
  if (c->wantsUpdate_) {
    behaviours_.push_back(c);
    const Stepper s{c, c->gameObject_};
    if (c->updatePhases_ & Component::kFixedUpdatePhase) fixedUpdates_.push_back(s);
    if (c->updatePhases_ & Component::kUpdatePhase) updates_.push_back(s);
    if (c->updatePhases_ & Component::kLateUpdatePhase) lateUpdates_.push_back(s);
  }
  // While wakeDepth_ is above zero a component is only queued, even on an inactive object; the
  // lists above already contain it, but RunStep skips it because it has not started.
  if (wakeDepth_ > 0) {
    pendingWake_.emplace_back(c);
    return;
  }
  if (c->gameObject().activeInHierarchy()) Wake(c);
}

void Engine::Wake(Component* c) {
  if (c->awoken_) return;
  if (wakeDepth_ > 0) {
    pendingWake_.emplace_back(c);
    return;
  }
  // Set before the call, so that an Awake which leads back here cannot run a second time.
  c->awoken_ = true;
  Ref<Component> ref(c);
  Safe(c, "Awake", [&] { c->Awake(); });
  // Awake may have destroyed its own component, so ref is tested before c is read again.
  if (!ref || c->destroying_) return;
  // Awake may also have switched the component or its object on or off. Testing enabledCalled_
  // prevents a second OnEnable without an OnDisable between them.
  if (c->enabled_ && c->gameObject().activeInHierarchy() && !c->enabledCalled_) Enable(c);
}

void Engine::Enable(Component* c) {
  c->enabledCalled_ = true;
  Safe(c, "OnEnable", [&] { c->OnEnable(); });
  // Start runs once in a component's life, however often it is enabled; startQueued_ keeps a
  // component that is switched off and on before its Start from being queued twice.
  if (!c->started_ && !c->startQueued_) {
    c->startQueued_ = true;
    pendingStart_.emplace_back(c);
  }
}

void Engine::Disable(Component* c) {
  c->enabledCalled_ = false;
  Safe(c, "OnDisable", [&] { c->OnDisable(); });
}

void Engine::RunStarts() {
  if (pendingStart_.empty()) return;
  std::vector<Ref<Component>> batch;
  // Swapping the queue out lets Start handlers enable further components safely during the loop.
  // Those wait for the next RunStarts call, which may come later in the same frame: it runs in
  // each fixed step and again before Update.
  batch.swap(pendingStart_);
  for (auto& ref : batch) {
    Component* c = ref.get();
    if (!c) continue;
    c->startQueued_ = false;
    if (c->started_) continue;
    if (!c->isActiveAndEnabled()) continue;  // queued again on its next OnEnable
    // Set before the call, so a component whose Start throws still counts as started and receives
    // its per-frame steps.
    c->started_ = true;
    Safe(c, "Start", [&] { c->Start(); });
  }
}

// Only marks and queues. The object stays usable until ProcessDestroys runs, and asking again has
// no effect because destroying_ is already set.
void Engine::QueueDestroy(GameObject* go) {
  if (go->destroying_) return;
  go->destroying_ = true;
  detail::NoteUIChange();
  destroyObjects_.emplace_back(go);
}

void Engine::QueueDestroy(Component* c) {
  if (c->destroying_) return;
  c->destroying_ = true;
  detail::NoteUIChange();
  destroyComponents_.emplace_back(c);
}

void Engine::DestroyNow(Component* c) {
  detail::NoteUIChange();
  // OnDisable is sent only where OnEnable was, and OnDestroy only after Awake, so a component that
  // never woke disappears without a callback.
  if (c->enabledCalled_) Disable(c);
  c->StopAllCoroutines();
  scheduler_.CancelInvokes(c, nullptr);
  if (c->awoken_) Safe(c, "OnDestroy", [&] { c->OnDestroy(); });
  GameObject& go = c->gameObject();
  // The step lists and selectables_ hold raw pointers, so c must leave them, and rect_ must be
  // cleared, before the erase below frees it.
  Unlist(c);
  if (go.rect_ == c) go.rect_ = nullptr;
  auto& comps = go.components_;
  auto it = std::find_if(comps.begin(), comps.end(), [&](auto& p) { return p.get() == c; });
  if (it != comps.end()) comps.erase(it);
}

// Runs the teardown callbacks of a whole tree and marks it destroyed, but frees nothing. Pointers
// to these objects therefore stay valid until ProcessDestroys removes them, which UnloadScenes
// relies on while it walks its list of roots.
void Engine::DestroyNow(GameObject* root) {
  if (root->destroyed_) return;
  detail::NoteUIChange();
  std::vector<GameObject*> tree;
  std::function<void(GameObject*)> collect = [&](GameObject* g) {
    tree.push_back(g);
    for (Transform* c : g->transform().children_) collect(&c->gameObject());
  };
  collect(root);
  // The whole tree is marked before the first callback, so a handler that asks to destroy another
  // object of the tree queues nothing.
  for (GameObject* g : tree) g->destroying_ = true;
  // Disable, then destroy, parents before children.
  for (GameObject* g : tree)
    for (auto& c : g->components_)
      if (c->enabledCalled_ && c.get() != g->transform_) Disable(c.get());
  for (GameObject* g : tree) {
    g->activeInHierarchy_ = false;
    // Indexed, with the size read anew each time, because an OnDestroy handler may add a component
    // and so move the vector's storage.
    for (size_t i = 0; i < g->components_.size(); ++i) {
      Component* c = g->components_[i].get();
      c->destroying_ = true;
      c->StopAllCoroutines();
      scheduler_.CancelInvokes(c, nullptr);
      if (c->awoken_ && c != g->transform_) Safe(c, "OnDestroy", [&] { c->OnDestroy(); });
    }
  }
  // Only the root is detached, from a parent that may live on; links inside the tree stay, since
  // all of it is freed together.
  if (Transform* p = root->transform().parent_) {
    auto& siblings = p->children_;
    siblings.erase(std::find(siblings.begin(), siblings.end(), &root->transform()));
    root->transform().parent_ = nullptr;
    root->transform().Changed();
  }
  for (GameObject* g : tree) g->destroyed_ = true;
  anyDestroyed_ = true;
}

// Takes one component out of the lists that Register put it in, using the same conditions. Objects
// destroyed as a tree are instead swept out of the lists in bulk by ProcessDestroys.
void Engine::Unlist(Component* c) {
  if (c->HasUIRole(Component::kSelectableRole))
    selectables_.erase(std::remove(selectables_.begin(), selectables_.end(), c),
                       selectables_.end());
  if (!c->wantsUpdate_) return;
  behaviours_.erase(std::remove(behaviours_.begin(), behaviours_.end(), c), behaviours_.end());
  for (auto* list : {&fixedUpdates_, &updates_, &lateUpdates_})
    list->erase(std::remove_if(list->begin(), list->end(),
                               [c](const Stepper& s) { return s.component == c; }),
                list->end());
}

void Engine::ProcessDestroys() {
  // Destroy steps may destroy more; loop until quiet.
  while (!destroyObjects_.empty() || !destroyComponents_.empty()) {
    std::vector<Ref<Component>> comps;
    // The queue is moved to a local list because callbacks may queue more while it is walked;
    // those are picked up by the next round of the outer loop.
    comps.swap(destroyComponents_);
    // Components of an already destroyed object are skipped: the tree's teardown has run their
    // callbacks, and they are freed with the object.
    for (auto& ref : comps)
      if (Component* c = ref.get(); c && !c->gameObject().destroyed_) DestroyNow(c);
    std::vector<Ref<GameObject>> objs;
    objs.swap(destroyObjects_);
    for (auto& ref : objs)
      if (GameObject* g = ref.get()) DestroyNow(g);
  }
  if (!anyDestroyed_) return;
  anyDestroyed_ = false;
  // These sweeps read the destroyed_ flag through the listed pointers, so they have to come before
  // the objects are freed below.
  behaviours_.erase(std::remove_if(behaviours_.begin(), behaviours_.end(),
                                   [](Component* c) { return c->gameObject().destroyed_; }),
                    behaviours_.end());
  for (auto* list : {&fixedUpdates_, &updates_, &lateUpdates_})
    list->erase(std::remove_if(list->begin(), list->end(),
                               [](const Stepper& s) { return s.object->destroyed_; }),
                list->end());
  selectables_.erase(std::remove_if(selectables_.begin(), selectables_.end(),
                                    [](Component* c) { return c->gameObject().destroyed_; }),
                     selectables_.end());
  // Children's Transform pointers die with their objects; everything in a dead tree goes at once.
  std::vector<std::unique_ptr<GameObject>> dead;
  // Stable, because objects_ must stay in creation order for ForEachObject.
  auto split = std::stable_partition(objects_.begin(), objects_.end(),
                                     [](const auto& g) { return !g->destroyed_; });
  // The dead are moved out and freed last, so objects_ is already consistent while their
  // destructors run.
  for (auto it = split; it != objects_.end(); ++it) dead.push_back(std::move(*it));
  objects_.erase(split, objects_.end());
  dead.clear();
}

// ---------------------------------------------------------------- scenes

int Engine::BuildIndexOf(int handle) const {
  auto it = sceneHandles_.find(handle);
  return it == sceneHandles_.end() ? -1 : it->second;
}

void Engine::UnloadScenes(bool includePersistent) {
  // Systems are told first, while the objects they may refer to still exist.
  ForEachSystem([](System& s) { s.OnSceneUnloading(); });
  // Roots are gathered before any is destroyed, since the callbacks may create objects and so grow
  // objects_.
  std::vector<GameObject*> roots;
  for (auto& o : objects_)
    if (!o->destroyed_ && !o->transform().parent_ &&
        (includePersistent || o->scene_ != kPersistentScene))
      roots.push_back(o.get());
  for (GameObject* g : roots) DestroyNow(g);
  ProcessDestroys();
}

// Replaces every object outside the persistent scene with what the registered builder makes. An
// unknown index is rejected before anything is unloaded, so the current scene then stays as it
// was.
void Engine::DoLoad(int buildIndex) {
  auto it = sceneRegistry_.find(buildIndex);
  if (it == sceneRegistry_.end()) {
    Debug::LogError("Scene with build index " + std::to_string(buildIndex) + " is not registered.");
    return;
  }
  UnloadScenes(false);
  sceneHandles_.erase(activeSceneHandle_);
  // Handles are not reused, so a second load of the same build index still gets a new one. It is
  // assigned after the unload and before the builder runs, because NewObject stamps each object
  // with the active handle.
  activeSceneHandle_ = nextSceneHandle_++;
  sceneHandles_[activeSceneHandle_] = buildIndex;
  WakeScope scope;
  // A builder that throws leaves what it had already made in place, under the new handle; nothing
  // is rolled back.
  try {
    it->second.builder();
  } catch (const std::exception& e) {
    Debug::LogError("Building scene '" + it->second.name + "' failed : " + e.what());
  }
}

void Engine::LoadSceneNow(int buildIndex) {
  DoLoad(buildIndex);
  // Carries out destroys the builder asked for, which in a normal frame would wait for the next
  // frame's ProcessDestroys.
  ProcessDestroys();
}

void Engine::ProcessSceneLoads() {
  if (pendingLoad_) {
    int index = *pendingLoad_;
    // Cleared before loading, so a builder that calls LoadScene sets up a load for the next frame
    // instead of having its request wiped.
    pendingLoad_.reset();
    DoLoad(index);
  }
  if (!asyncLoads_.empty()) {
    // Only the front load advances; later ones wait, also while it is held at 0.9 because
    // allowSceneActivation is off. The pointer is copied because pop_front drops the queue's own
    // reference. With 0.25 s per load and frames of 0.05 s, step is 0.2 and progress grows by 0.18
    // a frame, reaching 0.9 after about five frames.
    auto op = asyncLoads_.front();
    double step =
        config_.sceneLoadSeconds > 0 ? unscaledDeltaTime_ / config_.sceneLoadSeconds : 1.0;
    op->progress_ = std::min(0.9f, op->progress_ + static_cast<float>(step * 0.9));
    if (op->progress_ >= 0.9f && op->allowSceneActivation) {
      asyncLoads_.pop_front();
      DoLoad(op->buildIndex_);
      op->progress_ = 1.0f;
      op->done_ = true;
    }
  }
}

// ---------------------------------------------------------------- frame

void Engine::Frame(double realDt) {
  if (quit_) return;
  g_engine = this;
  realDt = std::max(0.0, realDt);
  ++frameCount_;
  unscaledDeltaTime_ = static_cast<float>(realDt);
  realtime_ += realDt;
  // Real time is neither capped nor scaled; only the game's dt below is limited by
  // maximumDeltaTime_ and then multiplied by timeScale_.
  unscaledTime_ += realDt;
  // A paused application's game stands still; real time (overlays, real-time waits) goes on.
  double dt = paused_ ? 0.0 : std::min(realDt, static_cast<double>(maximumDeltaTime_)) * timeScale_;
  deltaTime_ = static_cast<float>(dt);
  time_ += dt;
  scheduler_.SetClock(time_, realtime_, frameCount_);

  input_.BeginFrame(unscaledDeltaTime_);
  ForEachSystem([](System& s) { s.OnInput(); });

  accumulator_ += dt;
  const double fixed = fixedDeltaTime_;
  // Takes as many whole steps as have accumulated and carries the rest over: 0.05 s at a step of
  // 0.02 s gives two steps and leaves about 0.01. The small tolerance lets a step run when
  // rounding has left the sum just short of it. The step length was copied above, so changing it
  // in a callback does not affect the number of steps in this frame.
  while (accumulator_ + 1e-9 >= fixed) {
    accumulator_ -= fixed;
    fixedTime_ += fixed;
    inFixedStep_ = true;
    // Copied for the step, so BeginStep and EndStep stay paired even if a callback switches
    // smoothing.
    const bool tracking = config_.smoothFixedSteps;
    if (tracking) stepMotion_.BeginStep();
    RunStarts();
    RunStep(fixedUpdates_, "FixedUpdate", [](Component* c) { c->FixedUpdate(); });
    ForEachSystem([](System& s) { s.OnFixedStep(); });
    if (tracking) stepMotion_.EndStep();
    inFixedStep_ = false;
  }

  RunStarts();
  RunStep(updates_, "Update", [](Component* c) { c->Update(); });
  scheduler_.RunRoutinePhase(time_, realtime_, frameCount_);
  ForEachSystem([](System& s) { s.OnAfterRoutines(); });
  RunStep(lateUpdates_, "LateUpdate", [](Component* c) { c->LateUpdate(); });
  const bool smooth = config_.smoothFixedSteps;
  // The remainder gives the position between the last two step poses: 0.01 left of a 0.02 step is
  // 0.5. The clamp matters because the loop's tolerance can leave the accumulator slightly below
  // zero.
  if (smooth)
    stepMotion_.ShiftForDrawing(static_cast<float>(std::clamp(accumulator_ / fixed, 0.0, 1.0)));
  ForEachSystem([](System& s) { s.OnLateFrame(); });
  // The shifted poses are for drawing only, so they are undone before any more game code runs.
  if (smooth) stepMotion_.Restore();
  scheduler_.RunEndOfFrame();
  ProcessDestroys();
  ProcessSceneLoads();
  input_.EndFrame();
  if (quitRequested_) RunQuit();
}

// ---------------------------------------------------------------- application events

void Engine::SetFocus(bool focused) {
  backendFocused_ = focused;
  ApplyFocusAndPause();
}

void Engine::SetPause(bool paused) {
  backendPaused_ = paused;
  ApplyFocusAndPause();
}

void Engine::OverlayOpened() {
  ++overlays_;
  ApplyFocusAndPause();
}

void Engine::OverlayClosed() {
  if (overlays_ == 0) {
    Debug::LogWarning("An overlay closed that was never reported open; ignored.");
    return;
  }
  --overlays_;
  ApplyFocusAndPause();
}

void Engine::ApplyFocusAndPause() {
  // Once quitting has begun the components are going away; they hear nothing more.
  if (quit_ || tearingDown_) return;
  const bool focused = backendFocused_ && overlays_ == 0;
  // An open overlay forces both states whatever the backend says. If it closes while the backend
  // still reports no focus, only the pause ends. Reports that change nothing are filtered out by
  // the two Deliver functions.
  const bool paused = backendPaused_ || overlays_ > 0;
  // Going away: focus first, then pause; coming back: pause first, then focus.
  if (!focused) DeliverFocus(false);
  DeliverPause(paused);
  if (focused) DeliverFocus(true);
}

void Engine::DeliverFocus(bool focused) {
  if (focused_ == focused) return;
  // Stored before the callbacks, so handlers that ask Application::isFocused see the new state.
  focused_ = focused;
  auto comps = behaviours_;
  // A snapshot of references, because a handler may add or destroy components; ones that are gone
  // or inactive when their turn comes are passed over.
  std::vector<Ref<Component>> refs(comps.begin(), comps.end());
  for (auto& r : refs)
    if (Component* c = r.get(); c && c->isActiveAndEnabled() && c->awoken_)
      Safe(c, "OnApplicationFocus", [&] { c->OnApplicationFocus(focused); });
  focusChanged_.Invoke(focused);
}

void Engine::DeliverPause(bool paused) {
  if (paused_ == paused) return;
  paused_ = paused;
  std::vector<Ref<Component>> refs(behaviours_.begin(), behaviours_.end());
  for (auto& r : refs)
    if (Component* c = r.get(); c && c->isActiveAndEnabled() && c->awoken_)
      Safe(c, "OnApplicationPause", [&] { c->OnApplicationPause(paused); });
}

void Engine::SetScreenSize(int width, int height, float dpi) {
  // Zero or negative sizes are stored as 1, so code dividing by the reported size does not divide
  // by zero.
  screenWidth_ = std::max(1, width);
  screenHeight_ = std::max(1, height);
  screenDpi_ = dpi;
}

void Engine::RunQuit() {
  if (quit_) return;
  quitRequested_ = false;
  std::vector<Ref<Component>> refs(behaviours_.begin(), behaviours_.end());
  for (auto& r : refs)
    if (Component* c = r.get(); c && c->isActiveAndEnabled() && c->awoken_)
      Safe(c, "OnApplicationQuit", [&] { c->OnApplicationQuit(); });
  // Components and quitting handlers run while all objects still exist; unloading handlers run
  // after the objects have been destroyed.
  quitting_.Invoke();
  tearingDown_ = true;
  UnloadScenes(true);
  unloading_.Invoke();
  // From here on Frame returns at once, though the engine itself lives until EndLaunch.
  quit_ = true;
}

// ---------------------------------------------------------------- Time

namespace {
Engine& E() {
  return Engine::Current();
}
}  // namespace

float Time::deltaTime() {
  // Inside a fixed step this is the step length, so code that multiplies by deltaTime works in
  // FixedUpdate and Update alike.
  return E().inFixedStep_ ? E().fixedDeltaTime_ : E().deltaTime_;
}
float Time::unscaledDeltaTime() {
  return E().unscaledDeltaTime_;
}
float Time::fixedDeltaTime() {
  return E().fixedDeltaTime_;
}
void Time::SetFixedDeltaTime(float s) {
  // The lower bound keeps the step above zero; with a step of zero the loop in Frame would never
  // use up its accumulator.
  E().fixedDeltaTime_ = std::max(0.0001f, s);
}
float Time::timeScale() {
  return E().timeScale_;
}
void Time::SetTimeScale(float s) {
  // Negative scales become 0, which stops game time while real time goes on. A change affects dt
  // from the next frame.
  E().timeScale_ = std::max(0.0f, s);
}
float Time::maximumDeltaTime() {
  return E().maximumDeltaTime_;
}
float Time::time() {
  // time_ has already moved to the end of the frame when the fixed steps run, so they read
  // fixedTime_ instead: in a first frame of 0.05 s the steps see 0.02 and 0.04, and Update sees
  // 0.05.
  return static_cast<float>(E().inFixedStep_ ? E().fixedTime_ : E().time_);
}
double Time::timeAsDouble() {
  return E().inFixedStep_ ? E().fixedTime_ : E().time_;
}
float Time::unscaledTime() {
  return static_cast<float>(E().unscaledTime_);
}
float Time::fixedTime() {
  return static_cast<float>(E().fixedTime_);
}
float Time::realtimeSinceStartup() {
  return static_cast<float>(E().realtime_);
}
double Time::realtimeAsDouble() {
  return E().realtime_;
}
uint64_t Time::frameCount() {
  return E().frameCount_;
}
bool Time::inFixedTimeStep() {
  return E().inFixedStep_;
}

// ---------------------------------------------------------------- Application, Screen

const std::string& Application::version() {
  return E().config_.version;
}
const std::string& Application::platformName() {
  return E().config_.platform;
}
bool Application::isFocused() {
  return E().focused_;
}
bool Application::isPaused() {
  return E().paused_;
}
bool Application::isPlaying() {
  return !E().quit_ && !E().quitRequested_;
}
bool Application::runInBackground() {
  return E().runInBackground_;
}
void Application::SetRunInBackground(bool v) {
  E().runInBackground_ = v;
}
int Application::targetFrameRate() {
  return E().targetFrameRate_;
}
void Application::SetTargetFrameRate(int fps) {
  E().targetFrameRate_ = fps;
}

void Application::OpenURL(const std::string& url) {
  std::string why;
  // A refused address is neither recorded nor handed on, and it is escaped before it goes into the
  // log. An accepted one is recorded even when no handler is set.
  if (!IsOpenableWebAddress(url, &why)) {
    Debug::LogWarning("Refusing to open \"" + EscapeForLog(url) + "\": " + why + ".");
    return;
  }
  E().openedUrls_.push_back(url);
  if (E().openUrl_) E().openUrl_(url);
}

void Application::Quit() {
  // Only a request: the current frame finishes first, and RunQuit is its last act.
  E().quitRequested_ = true;
}
NetworkReachability Application::internetReachability() {
  return E().reachability_;
}
Event<bool>& Application::focusChanged() {
  return E().focusChanged_;
}
Event<>& Application::quitting() {
  return E().quitting_;
}
Event<>& Application::unloading() {
  return E().unloading_;
}

int Screen::width() {
  return E().screenWidth_;
}
int Screen::height() {
  return E().screenHeight_;
}
float Screen::dpi() {
  return E().screenDpi_;
}
int Screen::sleepTimeout() {
  return E().sleepTimeout_;
}
void Screen::SetSleepTimeout(int v) {
  E().sleepTimeout_ = v;
}

// ---------------------------------------------------------------- SceneManager

void SceneManager::RegisterScene(int buildIndex, std::string name, SceneBuilder builder) {
  // The registry belongs to the launch, so scenes must be registered again after StartLaunch.
  // Registering an index twice replaces the earlier entry.
  E().sceneRegistry_[buildIndex] = {std::move(name), std::move(builder)};
}

bool SceneManager::HasScene(int buildIndex) {
  return E().sceneRegistry_.count(buildIndex) != 0;
}

void SceneManager::LoadScene(int buildIndex) {
  if (!HasScene(buildIndex)) {
    Debug::LogError("Scene with build index " + std::to_string(buildIndex) + " is not registered.");
    return;
  }
  // Takes effect near the end of the frame, after the deferred destroys. A second call before then
  // replaces the first.
  E().pendingLoad_ = buildIndex;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex) {
  auto op = std::make_shared<AsyncOperation>();
  op->buildIndex_ = buildIndex;
  if (!HasScene(buildIndex)) {
    Debug::LogError("Scene with build index " + std::to_string(buildIndex) + " is not registered.");
    // Marked done at once, so code waiting on the operation does not wait forever for a load that
    // will not happen.
    op->done_ = true;
    return op;
  }
  E().asyncLoads_.push_back(op);
  return op;
}

int SceneManager::GetActiveSceneBuildIndex() {
  return E().BuildIndexOf(E().activeSceneHandle_);
}

std::string SceneManager::GetActiveSceneName() {
  int index = GetActiveSceneBuildIndex();
  auto it = E().sceneRegistry_.find(index);
  // Before any load the index is -1, which normally has no entry, so the name is empty.
  return it == E().sceneRegistry_.end() ? std::string() : it->second.name;
}

bool SceneManager::backgroundLoadPending() {
  return !E().asyncLoads_.empty();
}

int SceneManager::sceneCountInBuildSettings() {
  return static_cast<int>(E().sceneRegistry_.size());
}

}  // namespace engine
