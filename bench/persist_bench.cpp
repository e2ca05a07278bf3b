/*
 * Times a save and a load of one game-sized record through JSON and the SQLite preference store.
 * Each benchmark has a store in a temporary directory of its own, made before the timed loop and
 * removed after it. The save covers turning the record into text and storing it; the load covers
 * fetching the text and parsing it.
 */
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/preference_store_sqlite.h"
#include "platform/json.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// A save-sized record: about 2 KB of pretty-printed JSON.
struct SaveLike {
  int coins = 100;
  int level = 1;
  float best = 812.25f;
  Vector3 bestPos{0.5f, 812.25f, -3.1f};
  std::vector<int> unlocked{0, 1, 2, 3};
  std::vector<float> speeds{0.8f, 0.94f, 2.5f, 0.1f, 0.33f, 1.25f, 7.5f, 0.05f};
  std::vector<std::string> names{"first rocket", "second rocket", "third rocket", "fourth rocket"};
  std::string padding = std::string(1670, 'p');
  // The visitor gets each field by reference, so the same list can serve for reading the record
  // and for filling it.
  template <class V>
  void Fields(V& v) {
    v("coins", coins);
    v("level", level);
    v("best", best);
    v("bestPos", bestPos);
    v("unlocked", unlocked);
    v("speeds", speeds);
    v("names", names);
    v("padding", padding);
  }
};

struct TempStore {
  TempStore() {
    previous = Debug::SetSink(nullptr);
    std::string pattern = (fs::temp_directory_path() / "voltlift-bench-XXXXXX").string();
    // mkdtemp writes the final name over the X's in place, so dir is taken from pattern after the
    // call.
    if (::mkdtemp(pattern.data())) dir = pattern;
    store = std::make_unique<SqlitePreferenceStore>(dir);
  }
  ~TempStore() {
    // The store must go first, while the directory under it still exists.
    store.reset();
    // With an error code a failed removal does not throw out of the destructor.
    std::error_code ec;
    fs::remove_all(dir, ec);
    Debug::SetSink(previous);
  }
  fs::path dir;
  std::unique_ptr<SqlitePreferenceStore> store;
  LogSink previous;
};

// One durable save of the game's record: the write the game makes on every focus change.
void BM_SaveRecord(benchmark::State& state) {
  TempStore t;
  SaveLike record;
  std::string text = Json::ToJson(record);
  for (auto _ : state) {
    ++record.coins;  // a different text each time, as in play
    text = Json::ToJson(record);
    if (!t.store->SetString("GameData", text)) state.SkipWithError("the save failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_SaveRecord)->Unit(benchmark::kMillisecond);

void BM_LoadRecord(benchmark::State& state) {
  TempStore t;
  t.store->SetString("GameData", Json::ToJson(SaveLike{}));
  for (auto _ : state) {
    // A fresh record each time, so no parse starts from the values of the one before.
    SaveLike record;
    JsonResult r = Json::FromJson(t.store->GetString("GameData"), record);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_LoadRecord)->Unit(benchmark::kMicrosecond);

}  // namespace
