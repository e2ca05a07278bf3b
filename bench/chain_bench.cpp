// Chain following: one physics step of the player chain with 10, 100 and 1000 batteries, after
// 10 minutes of game time of trail history. The step reads one trail point per follower, so its
// cost grows with the chain, not with the time played.
#include <benchmark/benchmark.h>

#include <cmath>

#include "alloc_counter.h"
#include "engine/engine.h"
#include "engine/launch_statics.h"
#include "engine/log.h"
#include "level/player_controller.h"
#include "platform/engine.h"
#include "scenes/level_pieces.h"
#include "state/game_constants.h"

namespace {

constexpr float kStep = 0.02f;
constexpr int kTenMinutes = 30000;  // physics steps of 0.02 s

void BM_ChainFollowStep(benchmark::State& state) {
  engine::LogSink previous = engine::Debug::SetSink(nullptr);
  engine::Engine& eng = engine::Engine::StartLaunch();
  engine::LaunchStatics::ResetAll();
  game::PlayerParts parts;
  const int batteries = static_cast<int>(state.range(0));
  engine::SceneManager::RegisterScene(2, "Chain", [&] {
    game::PlayerSettings s;
    s.initialBatteries = batteries;
    parts = game::BuildPlayer(nullptr, s);
  });
  eng.LoadSceneNow(2);
  engine::Transform& player = parts.player->transform();
  float z = 0;
  int step = 0;
  auto advance = [&] {
    z += 20 * kStep;
    // Weave across the track so the followers have sideways work too.
    player.SetPosition({4.0f * std::sin(static_cast<float>(step++) * 0.01f), 0, z});
    parts.controller->FollowChain(kStep);
  };
  for (int i = 0; i < kTenMinutes; ++i) advance();

  const uint64_t allocsBefore = bench::Allocations();
  uint64_t steps = 0;
  for (auto _ : state) {
    advance();
    ++steps;
  }
  state.counters["allocs_per_step"] = static_cast<double>(bench::Allocations() - allocsBefore) /
                                      static_cast<double>(steps ? steps : 1);

  state.counters["batteries"] = batteries;
  state.counters["trail_points"] = static_cast<double>(parts.controller->trail().size());
  state.counters["trail_storage"] = static_cast<double>(parts.controller->trail().storage());
  state.SetComplexityN(batteries);
  engine::Engine::EndLaunch();
  engine::LaunchStatics::ResetAll();
  engine::Debug::SetSink(previous);
}
BENCHMARK(BM_ChainFollowStep)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);

// Whole frames at 60 Hz of a moving chain (the player running, the links following), with the
// render list built, drawn as the steps left it (0) or smoothed between steps (1): the price of
// drawing the chain without judder.
void BM_ChainFrame(benchmark::State& state) {
  engine::LogSink previous = engine::Debug::SetSink(nullptr);
  engine::LaunchConfig config;
  config.smoothFixedSteps = state.range(1) != 0;
  engine::Engine& eng = engine::Engine::StartLaunch(config);
  engine::LaunchStatics::ResetAll();
  const int batteries = static_cast<int>(state.range(0));
  engine::SceneManager::RegisterScene(2, "Chain", [&] {
    game::PlayerSettings s;
    s.initialBatteries = batteries;
    game::BuildPlayer(nullptr, s);
  });
  eng.LoadSceneNow(2);
  game::GameConstants::IsPlayerMoving = true;
  for (int i = 0; i < 600; ++i) eng.Frame(1.0 / 60.0);

  const uint64_t allocsBefore = bench::Allocations();
  uint64_t frames = 0;
  for (auto _ : state) {
    eng.Frame(1.0 / 60.0);
    ++frames;
  }
  state.counters["allocs_per_frame"] = static_cast<double>(bench::Allocations() - allocsBefore) /
                                       static_cast<double>(frames ? frames : 1);
  state.counters["batteries"] = batteries;
  engine::Engine::EndLaunch();
  engine::LaunchStatics::ResetAll();
  engine::Debug::SetSink(previous);
}
BENCHMARK(BM_ChainFrame)
    ->Args({10, 0})
    ->Args({10, 1})
    ->Args({100, 0})
    ->Args({100, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
