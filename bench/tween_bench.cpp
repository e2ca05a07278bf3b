#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "alloc_counter.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "platform/engine.h"
#include "platform/tween.h"

using namespace engine;

namespace {

struct QuietTweenLaunch {
  QuietTweenLaunch() {
    previous = Debug::SetSink(nullptr);
    eng = &Engine::StartLaunch();
    SceneManager::RegisterScene(0, "Empty", [] {});
    eng->LoadSceneNow(0);
  }
  ~QuietTweenLaunch() {
    Engine::EndLaunch();
    Debug::SetSink(previous);
  }
  Engine* eng;
  LogSink previous;
};

// Runs frames while the tweens made by `make` play; reports allocations per frame.
template <class Make>
void RunFrames(benchmark::State& state, Make make) {
  QuietTweenLaunch launch;
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) make(GameObject::Create("t")->transform(), i);
  // Warm up: first steps, and for churn the pool grows to its steady size.
  for (int i = 0; i < 10; ++i) launch.eng->Frame(1.0 / 60.0);
  const uint64_t before = bench::Allocations();
  int64_t frames = 0;
  for (auto _ : state) {
    launch.eng->Frame(1.0 / 60.0);
    ++frames;
  }
  state.counters["tweens"] = n;
  state.counters["allocs_per_frame"] =
      frames ? static_cast<double>(bench::Allocations() - before) / static_cast<double>(frames)
             : 0.0;
}

// One frame of n running world moves (the common case: batteries, coins, the AI character).
void BM_TweenUpdate(benchmark::State& state) {
  RunFrames(state, [](Transform& t, int i) {
    tween::Move(t, Vector3(static_cast<float>(i), 1, 2), 1e6f);
  });
}
BENCHMARK(BM_TweenUpdate)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A mix of what the game runs: moves with update callbacks, jumps, punches, shakes, rotations and
// float animations.
void BM_TweenUpdateMixed(benchmark::State& state) {
  static float sink = 0;
  RunFrames(state, [](Transform& t, int i) {
    switch (i % 6) {
      case 0:
        tween::Move(t, Vector3(1, 2, 3), 1e6f).OnUpdate([] { sink += 1; });
        break;
      case 1:
        tween::Jump(t, Vector3(1, 0, 20), 2, 1, 1e6f);
        break;
      case 2:
        tween::PunchScale(t, Vector3(0.1f), 1e6f, 10, 1);
        break;
      case 3:
        tween::ShakeScale(t, 1e6f, 0.2f, 10, 90, true);
        break;
      case 4:
        tween::LocalRotate(t, Vector3(180, 0, 90), 1e6f);
        break;
      default:
        tween::Float(0, 1, 1e6f, [](float v) { sink = v; });
        break;
    }
  });
}
BENCHMARK(BM_TweenUpdateMixed)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Short moves that keep finishing and being replaced from their completion callbacks: the pool
// recycles records.
void ChainMove(Transform& t) {
  tween::MoveX(t, t.position().x + 1, 0.05f).OnComplete([&t] { ChainMove(t); });
}
void BM_TweenChurn(benchmark::State& state) {
  RunFrames(state, [](Transform& t, int) { ChainMove(t); });
}
BENCHMARK(BM_TweenChurn)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
