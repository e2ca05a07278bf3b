// Trigger detection on a level-sized track: N colliders spread over 2000 units of z, 90% static
// triggers (gates, cells, zones), 10% bodies moving along the track at 20 units/s. The counters
// (mean contacts per step, events per step) are taken over one period of the scene after the
// timing, so the fast and the brute-force runs can be compared figure for figure.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "alloc_counter.h"
#include "engine/log.h"
#include "platform/engine.h"

using namespace engine;

namespace {

struct QuietLaunch {
  QuietLaunch() {
    previous = Debug::SetSink(nullptr);
    Engine::StartLaunch();
    SceneManager::RegisterScene(0, "Track", [] {});
    Engine::Current().LoadSceneNow(0);
  }
  ~QuietLaunch() {
    Engine::EndLaunch();
    Debug::SetSink(previous);
  }
  LogSink previous;
};

class Counter : public Component {
 public:
  int64_t events = 0;
  void OnTriggerEnter(Collider&) override { ++events; }
  void OnTriggerExit(Collider&) override { ++events; }
};

// The bodies run back and forth along the track, 0.4 units a step, turning every 100 steps. Their
// places are worked out from the step number, so the scene repeats exactly every kPeriod steps:
// figures taken over one whole period are the same whichever broadphase ran and however many
// iterations the timing loop chose.
constexpr int kPeriod = 200;

struct Track {
  struct Mover {
    Transform* transform;
    Vector3 start;
    float direction;
  };
  std::vector<Mover> movers;
  std::vector<Counter*> counters;
  std::vector<Transform*> scenery;
  bool shifting = false;  // a few pieces of scenery slide a little every 10 steps
  int64_t step = 0;

  explicit Track(int64_t count, bool shift = false) : shifting(shift) {
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> along(0, 2000), across(-3, 3), thick(0.05f, 1.0f);
    for (int64_t i = 0; i < count; ++i) {
      auto* go = GameObject::Create("c");
      const Vector3 at{across(rng), 0, along(rng)};
      go->transform().SetPosition(at);
      auto* box = go->AddComponent<BoxCollider>();
      if (i % 10 == 0) {
        box->size = {1, 1, 1};
        go->AddComponent<Rigidbody>();
        counters.push_back(go->AddComponent<Counter>());
        movers.push_back({&go->transform(), at, i % 20 == 0 ? 1.0f : -1.0f});
      } else {
        box->isTrigger = true;
        box->size = {2, 2, thick(rng)};
        scenery.push_back(&go->transform());
      }
    }
  }
  void Move() {
    const int64_t phase = ++step % kPeriod;
    const auto leg = static_cast<float>(phase <= kPeriod / 2 ? phase : kPeriod - phase);
    for (Mover& m : movers)
      m.transform->SetPosition(m.start + Vector3(0, 0, m.direction * 0.4f * leg));
    // Twenty pieces, the same ones each time, go 0.01 to the side and back (period 20 steps).
    if (shifting && phase % 10 == 0) {
      const float side = phase % 20 == 0 ? -0.01f : 0.01f;
      for (size_t k = 0; k < 20; ++k) {
        Transform* t = scenery[(k * 7919) % scenery.size()];
        t->SetPosition(t->position() + Vector3(side, 0, 0));
      }
    }
  }
  int64_t Events() const {
    int64_t n = 0;
    for (const Counter* c : counters) n += c->events;
    return n;
  }
};

void RunSteps(benchmark::State& state, PhysicsWorld::Broadphase broadphase, bool shifting = false) {
  QuietLaunch launch;
  Track track(state.range(0), shifting);
  PhysicsWorld& world = PhysicsWorld::Get();
  world.SetBroadphase(broadphase);
  // Warm up: a first full sort and more than a whole period, so the lists have reached their
  // sizes.
  for (int i = 0; i < 3 * kPeriod / 2; ++i) {
    track.Move();
    world.Step();
  }
  const uint64_t allocationsBefore = bench::Allocations();
  int64_t steps = 0;
  for (auto _ : state) {
    track.Move();
    world.Step();
    ++steps;
  }
  const uint64_t allocations = bench::Allocations() - allocationsBefore;
  // Untimed: one whole period from phase 0, for figures both broadphases must agree on.
  while (track.step % kPeriod != 0) {
    track.Move();
    world.Step();
  }
  const int64_t eventsBefore = track.Events();
  double contacts = 0;
  for (int i = 0; i < kPeriod; ++i) {
    track.Move();
    world.Step();
    contacts += static_cast<double>(world.contactCount());
  }
  state.counters["colliders"] = static_cast<double>(world.colliderCount());
  state.counters["contacts"] = contacts / kPeriod;
  state.counters["events/step"] = static_cast<double>(track.Events() - eventsBefore) / kPeriod;
  state.counters["allocs/step"] = static_cast<double>(allocations) / static_cast<double>(steps);
}

void BM_TriggerStep(benchmark::State& state) {
  RunSteps(state, PhysicsWorld::Broadphase::SweepAndPrune);
}
BENCHMARK(BM_TriggerStep)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The same track while some scenery keeps sliding: those pieces leave the still scenery and come
// back to it, which costs its rebuilds.
void BM_TriggerStepShifting(benchmark::State& state) {
  RunSteps(state, PhysicsWorld::Broadphase::SweepAndPrune, true);
}
BENCHMARK(BM_TriggerStepShifting)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The same track and warm-up as BM_TriggerStep, so the two differ in the broadphase alone.
void BM_TriggerStepBruteForce(benchmark::State& state) {
  RunSteps(state, PhysicsWorld::Broadphase::AllPairs);
}
BENCHMARK(BM_TriggerStepBruteForce)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
