// Trigger detection on a level-sized track: N colliders spread over 2000 units of z, 90% static
// triggers (gates, cells, zones), 10% bodies moving along the track at 20 units/s.
#include <benchmark/benchmark.h>

#include "alloc_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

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

struct Track {
  // Points to a transform of an object made in the launch, so a Track must not be used after its
  // launch has ended.
  struct Mover {
    Transform* transform;
    float velocity;
  };
  std::vector<Mover> movers;
  std::vector<Counter*> counters;
  int step = 0;

  explicit Track(int64_t count) {
    // The fixed seed gives the same track on each run, so both broadphases are timed on the same
    // layout.
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> along(0, 2000), across(-3, 3), thick(0.05f, 1.0f);
    for (int64_t i = 0; i < count; ++i) {
      auto* go = GameObject::Create("c");
      go->transform().SetPosition({across(rng), 0, along(rng)});
      auto* box = go->AddComponent<BoxCollider>();
      // Objects 0, 10, 20 and so on are bodies, and they alternate in direction: 0 and 20 move up
      // the track, 10 and 30 down. 1000 colliders give 100 bodies, 50 each way.
      if (i % 10 == 0) {
        box->size = {1, 1, 1};
        go->AddComponent<Rigidbody>();
        // Counters sit on bodies alone, so the tally holds the events delivered to bodies and not
        // those of the static triggers.
        counters.push_back(go->AddComponent<Counter>());
        movers.push_back({&go->transform(), i % 20 == 0 ? 20.0f : -20.0f});
      } else {
        box->isTrigger = true;
        box->size = {2, 2, thick(rng)};
      }
    }
  }
  // Moves the bodies 0.4 units, turning round every 2 s so the track keeps its density.
  void Move() {
    // The turn comes before the move of step 100, so a body goes 99 x 0.4 = 39.6 units out, then
    // 100 moves back to -0.4, then out to 39.6 again. It stays within 40 units of its start
    // however long the run is.
    const bool turn = ++step % 100 == 0;
    for (Mover& m : movers) {
      if (turn) m.velocity = -m.velocity;
      m.transform->Translate({0, 0, m.velocity * 0.02f});
    }
  }
  int64_t Events() const {
    int64_t n = 0;
    for (const Counter* c : counters) n += c->events;
    return n;
  }
};

void RunSteps(benchmark::State& state, PhysicsWorld::Broadphase broadphase) {
  // The launch comes before the track because the track creates objects in it, and as the later
  // local the track is destroyed first.
  QuietLaunch launch;
  Track track(state.range(0));
  PhysicsWorld& world = PhysicsWorld::Get();
  world.SetBroadphase(broadphase);
  // Warm up: a first full sort and a few turns, so the lists have reached their sizes.
  for (int i = 0; i < 300; ++i) {
    track.Move();
    world.Step();
  }
  // Both baselines are read after the warm-up, so the per-step figures leave out its allocations
  // and events.
  const uint64_t allocationsBefore = bench::Allocations();
  const int64_t eventsBefore = track.Events();
  int64_t steps = 0;
  for (auto _ : state) {
    track.Move();
    world.Step();
    ++steps;
  }
  state.counters["colliders"] = static_cast<double>(world.colliderCount());
  state.counters["contacts"] = static_cast<double>(world.contactCount());
  state.counters["events/step"] =
      static_cast<double>(track.Events() - eventsBefore) / static_cast<double>(steps);
  state.counters["allocs/step"] =
      static_cast<double>(bench::Allocations() - allocationsBefore) / static_cast<double>(steps);
}

void BM_TriggerStep(benchmark::State& state) {
  RunSteps(state, PhysicsWorld::Broadphase::SweepAndPrune);
}
BENCHMARK(BM_TriggerStep)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The same track and warm-up as BM_TriggerStep, so the two differ in the broadphase alone.
void BM_TriggerStepBruteForce(benchmark::State& state) {
  RunSteps(state, PhysicsWorld::Broadphase::AllPairs);
}
BENCHMARK(BM_TriggerStepBruteForce)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
