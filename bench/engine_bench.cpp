/*
 * Times whole frames of a running engine and the reading of a Ref. Each benchmark opens its own
 * launch with an empty scene and a silent log before the timed loop and closes it afterwards, so
 * that setup is not measured.
 */
#include <benchmark/benchmark.h>

#include "engine/engine.h"
#include "engine/log.h"
#include "platform/engine.h"

using namespace engine;

namespace {

struct QuietLaunch {
  QuietLaunch() {
    previous = Debug::SetSink(nullptr);
    eng = &Engine::StartLaunch();
    SceneManager::RegisterScene(0, "Empty", [] {});
    eng->LoadSceneNow(0);
  }
  ~QuietLaunch() {
    Engine::EndLaunch();
    Debug::SetSink(previous);
  }
  Engine* eng;
  LogSink previous;
};

void BM_EmptyFrame(benchmark::State& state) {
  QuietLaunch launch;
  for (auto _ : state) launch.eng->Frame(1.0 / 60.0);
}
BENCHMARK(BM_EmptyFrame);

class Sleeper : public Component {};

// Waits 1e9 seconds at a time, about 6e10 frames of 1/60 s, so the benchmark measures routines
// that stay asleep.
Routine Sleep() {
  while (true) co_await engine::Seconds(1e9);
}

void BM_RoutineIdle(benchmark::State& state) {
  QuietLaunch launch;
  auto* host = GameObject::Create("host")->AddComponent<Sleeper>();
  for (int64_t i = 0; i < state.range(0); ++i) host->StartCoroutine(Sleep());
  // One untimed frame takes whatever the first frame after the starts has to do.
  launch.eng->Frame(1.0 / 60.0);
  for (auto _ : state) launch.eng->Frame(1.0 / 60.0);
  state.counters["routines"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_RoutineIdle)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_RefDeref(benchmark::State& state) {
  QuietLaunch launch;
  auto* go = GameObject::Create("target");
  Ref<GameObject> ref(go);
  for (auto _ : state) {
    GameObject* p = ref.get();
    // Without this the compiler could drop the read, whose result nothing else uses.
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_RefDeref);

}  // namespace
