#include "backend/web/quality_tiers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/web/web_preference_store.h"
#include "engine/log.h"

namespace backend {
namespace {

using Q = QualityTiers;

TEST(QualityTiers, TheBufferIsCappedAndScaledByTheTier) {
  struct Case {
    double cssW, cssH, ratio;
    int tier;
    int width, height;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {390, 844, 1, 0, 390, 844},    // a plain phone: as today
      {390, 844, 2, 0, 680, 1471},   // capped by the pixel budget, not at 780x1688
      {390, 844, 3, 0, 680, 1471},   // the same budget at ratio 3
      {200, 300, 3, 0, 400, 600},    // small canvas: the ratio cap of 2
      {390, 844, 1, 1, 390, 844},    // tiers 1 and 2 keep the ratio
      {390, 844, 3, 2, 680, 1471},   // (they leave outlines and shadows out)
      {390, 844, 1, 3, 273, 591},    // 70%
      {390, 844, 3, 4, 340, 736},    // half the capped ratio
      {390, 844, 1, 4, 195, 422},    // half, and no lower than 0.5
      {0, -5, nan, 0, 1, 1},         // unusable sizes: one pixel
      {390, 844, nan, 0, 390, 844},  // unusable ratio: 1
      {390, 844, 1, 99, 195, 422},   // a tier past the last is the last
  };
  for (const Case& c : cases) {
    const DrawingBuffer b = Q::BufferFor(c.cssW, c.cssH, c.ratio, c.tier);
    EXPECT_EQ(b.width, c.width) << c.cssW << "x" << c.cssH << " at " << c.ratio << ", tier "
                                << c.tier;
    EXPECT_EQ(b.height, c.height) << c.cssW << "x" << c.cssH << " at " << c.ratio << ", tier "
                                  << c.tier;
    EXPECT_LE(static_cast<double>(b.width) * b.height, Q::kPixelBudget + 2 * (b.width + b.height));
  }
}

TEST(QualityTiers, EachTierIsPlainerThanTheOneAbove) {
  EXPECT_TRUE(Q::LookOf(0).outlines);
  EXPECT_EQ(Q::LookOf(0).shadowMapSize, 1024);
  EXPECT_EQ(Q::LookOf(0).ratioScale, 1.0f);
  for (int t = 1; t < Q::kTiers; ++t) {
    const TierLook up = Q::LookOf(t - 1), down = Q::LookOf(t);
    EXPECT_LE(down.ratioScale, up.ratioScale) << t;
    EXPECT_LE(down.shadowMapSize, up.shadowMapSize) << t;
    EXPECT_LE(down.outlines, up.outlines) << t;
    EXPECT_NE(Q::Describe(t), Q::Describe(t - 1));
  }
}

// A device, as the tiers meet it: the interval of the `i`th frame at `tier`.
using Device = std::function<double(int tier, long i)>;

constexpr double kOnTime = 16.7, kMissed = 33.4;

// A device that misses the display's beat on `share[tier]` of its frames, spread evenly.
Device Missing(std::vector<double> share) {
  return [share](int tier, long i) {
    const double p = share[static_cast<size_t>(std::min<int>(tier, share.size() - 1))];
    return std::floor((i + 1) * p) > std::floor(i * p) ? kMissed : kOnTime;
  };
}

struct Played {
  int tier = 0;
  int changes = 0;
  int lowest = 0;         // the plainest tier it went to
  double reachedS = -1;   // seconds into the run it first came to the tier it ends at
  double missedLate = 0;  // the share of frames missed in the run's second half
};

// Plays `seconds` of frames from `device` through `q`.
Played Play(Q& q, const Device& device, double seconds) {
  Played run;
  run.lowest = q.tier();
  std::vector<std::pair<double, int>> arrivals{{0.0, q.tier()}};
  long lateFrames = 0, lateMissed = 0;
  double ms = 0;
  for (long i = 0; ms < seconds * 1000; ++i) {
    const double interval = device(q.tier(), i);
    ms += interval;
    if (ms > seconds * 500) {
      ++lateFrames;
      lateMissed += interval > Q::kLongFrameMs;
    }
    if (q.AddFrame(interval)) {
      ++run.changes;
      arrivals.push_back({ms / 1000, q.tier()});
    }
    run.lowest = std::max(run.lowest, q.tier());
  }
  run.tier = q.tier();
  for (const auto& [at, tier] : arrivals)
    if (tier == run.tier) {
      run.reachedS = at;
      break;
    }
  run.missedLate = lateFrames ? static_cast<double>(lateMissed) / lateFrames : 0;
  return run;
}

TEST(QualityTiers, ABusyMachinesLateFramesKeepTheTierAndADeviceShortOfTimeStepsDown) {
  struct Case {
    const char* what;
    Device device;
    int tier;           // where it ends
    int lowest;         // the plainest tier it went to
    int changes;        // at most
    double reachedS;    // came to its tier within this
    double missedLate;  // at most this share missed in the second half, once settled
  };
  // A busy machine: a burst of `burstMs` of frames of `interval` every `everyMs`, otherwise on
  // time.
  auto bursts = [](double burstMs, double everyMs, double interval) -> Device {
    auto clock = std::make_shared<double>(0);
    return [=](int, long) {
      const double v = std::fmod(*clock, everyMs) < burstMs ? interval : kOnTime;
      *clock += v;
      return v;
    };
  };
  const Case cases[] = {
      {"frames on time", Missing({0}), 0, 0, 0, 0, 0},
      {"one frame in ten missed, at every tier", Missing({0.1}), 0, 0, 0, 0, 1},
      {"a second of stalls every five", bursts(1000, 5000, kMissed), 0, 0, 0, 0, 1},
      {"half a second at 10 fps every four", bursts(500, 4000, 100), 0, 0, 0, 0, 1},
      {"quarter-second stalls every two", bursts(250, 2000, 250), 0, 0, 0, 0, 1},
      // Short of time: down within seconds, then held (with a try up now and then).
      {"a device that holds tier 3 only", Missing({0.5, 0.45, 0.4, 0.02, 0}), 3, 3, 11, 15, 0.08},
      {"one in five missed up to tier 2", Missing({0.2, 0.2, 0.2, 0.01}), 3, 3, 11, 15, 0.08},
      {"a third missed up to tier 2", Missing({0.34, 0.34, 0.34, 0.01}), 3, 3, 11, 15, 0.08},
      {"a weak device, 10 fps at the top, 40 at the bottom",
       [](int tier, long) { return 100.0 - 15.0 * tier; }, Q::kTiers - 1, Q::kTiers - 1,
       Q::kTiers - 1, 16, 1},
      {"30 fps at every tier", Missing({1}), Q::kTiers - 1, Q::kTiers - 1, Q::kTiers - 1, 16, 1},
      {"10 fps at every tier", [](int, long) { return 100.0; }, Q::kTiers - 1, Q::kTiers - 1,
       Q::kTiers - 1, 16, 1},
  };
  for (const Case& c : cases) {
    Q q;
    const Played run = Play(q, c.device, 90);
    EXPECT_EQ(run.tier, c.tier) << c.what;
    EXPECT_EQ(run.lowest, c.lowest) << c.what;
    EXPECT_LE(run.changes, c.changes) << c.what;
    EXPECT_LE(run.reachedS, c.reachedS) << c.what;
    EXPECT_LE(run.missedLate, c.missedLate) << c.what;
  }
}

TEST(QualityTiers, TheFirstWindowAfterAChangeOrASceneIsNotJudged) {
  // A window of 30 frames on time, 8 of them long, or one of 20 long frames.
  enum Kind { kClean, kLate, kVeryLate };
  const auto window = [](Q& q, Kind kind) {
    int changes = 0;
    if (kind == kVeryLate)
      for (int f = 0; f < 20; ++f) changes += q.AddFrame(25.0);
    else
      for (int f = 0; f < Q::kWindow; ++f)
        changes += q.AddFrame(kind == kLate && f < Q::kWindow / 4 + 1 ? 25.0 : 13.6);
    return changes;
  };
  // Very late windows score two: three of them after the unjudged first step down.
  Q q;
  EXPECT_EQ(window(q, kVeryLate), 0) << "the first window";
  EXPECT_EQ(window(q, kVeryLate) + window(q, kVeryLate), 0);
  EXPECT_EQ(window(q, kVeryLate), 1);
  EXPECT_EQ(q.tier(), 1);
  // Late windows score one: five of them in the last six.
  EXPECT_EQ(window(q, kLate), 0) << "the first window";
  for (Kind k : {kLate, kLate, kClean, kLate, kLate}) EXPECT_EQ(window(q, k), 0);
  EXPECT_EQ(window(q, kLate), 1);
  EXPECT_EQ(q.tier(), 2);
  // A scene coming in: the window it falls in and the next are not judged.
  window(q, kClean);
  for (int i = 0; i < Q::kWindow - 5; ++i) q.AddFrame(kOnTime);
  q.SceneChanged();
  EXPECT_EQ(window(q, kVeryLate), 0);
  EXPECT_EQ(window(q, kVeryLate) + window(q, kVeryLate), 0);
  EXPECT_EQ(window(q, kVeryLate), 1) << "but late frames after it count";
  // Nonsense is no frame.
  q.Reset();
  for (double bad : {std::nan(""), -5.0, 1e9, Q::kGapMs + 1}) {
    for (int i = 0; i < 10 * Q::kWindow; ++i) EXPECT_FALSE(q.AddFrame(bad)) << bad;
    EXPECT_EQ(q.tier(), 0) << bad;
  }
}

TEST(QualityTiers, ACleanRunStepsBackUpAndAFailedRiseFallsBackAtOnceAndWaitsTwiceAsLong) {
  Q q;
  q.Reset(2);
  // Up after the clean run (the first window after the reset is not judged).
  Played run = Play(q, Missing({0}), (1 + Q::kCleanWindowsToRise) * Q::kWindow * kOnTime / 1000);
  EXPECT_EQ(run.tier, 1);
  EXPECT_EQ(run.changes, 1);
  // Tier 1 cannot hold: two late windows after its unjudged first take it back down.
  run = Play(q, Missing({0, 1, 0}), 3 * Q::kWindowMs / 1000 + 0.05);
  EXPECT_EQ(run.tier, 2);
  // The next rise waits for twice the clean run.
  run = Play(q, Missing({0}), (1 + Q::kCleanWindowsToRise) * Q::kWindow * kOnTime / 1000);
  EXPECT_EQ(run.tier, 2) << "a failed rise doubles the wait";
  run = Play(q, Missing({0}), Q::kCleanWindowsToRise * Q::kWindow * kOnTime / 1000);
  EXPECT_EQ(run.tier, 1);
  // Stray long frames make no clean run.
  q.Reset(1);
  run = Play(q, Missing({0.1}), 60);
  EXPECT_EQ(run.tier, 1);
}

TEST(QualityTiers, ADeviceAtTheEdgeOfATierSettlesInsteadOfFlickering) {
  // A device that holds tier 1 but not tier 0: every rise to 0 fails.
  Q q;
  const Device device = Missing({0.5, 0});
  const Played early = Play(q, device, 15 * 60), late = Play(q, device, 15 * 60);
  EXPECT_LE(early.changes, 20);
  EXPECT_LE(late.changes, 4) << "once settled, a try at the top tier now and then at most";
  EXPECT_EQ(late.tier, 1);
  Q held;
  held.Reset(3);
  EXPECT_EQ(held.tier(), 3);
  held.Reset(42);
  EXPECT_EQ(held.tier(), Q::kTiers - 1);
}

// The page's storage as TierMemory meets it; `items` and the write count outlive the visits
// (and the storage itself, which the memory drops when the browser keeps none).
struct FakeStorage final : WebStorage {
  std::map<std::string, std::string>* items;
  bool on = true, refuse = false;
  int ownWrites = 0;
  int& writes;
  explicit FakeStorage(std::map<std::string, std::string>* shared, int* counted = nullptr)
      : items(shared), writes(counted ? *counted : ownWrites) {}
  bool available() override { return on; }
  std::optional<std::string> GetItem(const std::string& key) override {
    if (!on || !items->count(key)) return std::nullopt;
    return items->at(key);
  }
  bool SetItem(const std::string& key, const std::string& value) override {
    ++writes;
    if (!on || refuse) return false;
    (*items)[key] = value;
    return true;
  }
  void RemoveItem(const std::string& key) override { items->erase(key); }
};

// One visit of `seconds` on `device`, as the page plays it: recalled, played, kept frame by frame.
struct Visit {
  int started = 0;
  Played run;
};
Visit PlayVisit(std::map<std::string, std::string>& items, const Device& device, double seconds) {
  TierMemory memory(std::make_unique<FakeStorage>(&items));
  Q q;
  Visit v;
  v.started = memory.Recall();
  q.Reset(v.started);
  // Play in slices of a window, keeping after each: the page keeps after every frame, and a
  // settled tier holds for many windows, so a slice finds it as well.
  for (double ms = 0; ms < seconds * 1000; ms += Q::kWindowMs) {
    const Played slice = Play(q, device, Q::kWindowMs / 1000);
    v.run.changes += slice.changes;
    memory.Keep(q);
  }
  v.run.tier = q.tier();
  return v;
}

TEST(QualityTiers, TheNextVisitStartsWhereTheLastSettledAndIsFreeToMoveFromThere) {
  const Device weak = Missing({0.5, 0.45, 0.4, 0.02, 0});  // holds tier 3 only
  struct Case {
    const char* what;
    Device first;
    double firstS;
    Device second;
    int stored;   // after the first visit; -1: nothing
    int started;  // the second visit's first tier
    int ended;    // the second visit's last
    int changes;  // the second visit's, at most
  };
  const Case cases[] = {
      {"a device that holds the top", Missing({0}), 20, Missing({0}), 0, 0, 0, 0},
      {"a weak device starts low and stays", weak, 40, weak, 3, 3, 3, 6},
      {"too short a visit to settle stores nothing", weak, 2, Missing({0}), -1, 0, 0, 0},
      {"a device grown faster rises from there", weak, 40, Missing({0}), 3, 3, 0, 3},
      {"a device grown slower falls from there", Missing({0.5, 0.5, 0}), 40, Missing({1}), 2, 2,
       Q::kTiers - 1, 2},
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string> items;
    PlayVisit(items, c.first, c.firstS);
    if (c.stored < 0)
      EXPECT_TRUE(items.empty()) << c.what;
    else
      EXPECT_EQ(items[Q::StorageKey()], std::to_string(c.stored)) << c.what;
    const Visit second = PlayVisit(items, c.second, 60);
    EXPECT_EQ(second.started, c.started) << c.what;
    EXPECT_EQ(second.run.tier, c.ended) << c.what;
    EXPECT_LE(second.run.changes, c.changes) << c.what;
  }
}

// `n` windows of kWindow frames with `longFrames` long ones: none is clean, two are neither clean
// nor late.
void Windows(Q& q, int n, int longFrames) {
  for (int w = 0; w < n; ++w)
    for (int f = 0; f < Q::kWindow; ++f) q.AddFrame(f < longFrames ? 25.0 : 13.6);
}

TEST(QualityTiers, ARiseSettlesOnlyOnceProvenAndATierOnlyOnceHeld) {
  Q q;
  q.Reset(2);
  EXPECT_EQ(q.settledTier(), -1) << "just started";
  Windows(q, Q::kWindowsToSettle, 2);  // the first is not judged
  EXPECT_EQ(q.settledTier(), -1);
  Windows(q, 1, 2);
  EXPECT_EQ(q.settledTier(), 2);
  Windows(q, Q::kCleanWindowsToRise, 0);
  ASSERT_EQ(q.tier(), 1);
  // On probation for kWindowsToProve judged windows: not settled until it has passed.
  EXPECT_EQ(q.settledTier(), -1);
  Windows(q, Q::kWindowsToProve, 2);
  EXPECT_EQ(q.settledTier(), -1);
  Windows(q, 1, 2);
  EXPECT_EQ(q.settledTier(), 1);
}

TEST(QualityTiers, AStoredValueThatIsNoTierStartsAtTheTopWithALogLine) {
  struct Case {
    std::optional<std::string> stored;  // nullopt: no item
    bool on, refuse;
    int started;
    const char* logged;  // nullptr: nothing logged
  };
  const Case cases[] = {
      {"0", true, false, 0, "Starting at tier 0"},
      {"4", true, false, 4, "Starting at tier 4"},
      {std::nullopt, true, false, 0, nullptr},
      {"", true, false, 0, "is unusable (it is empty)"},
      {"5", true, false, 0, "tier 5 is past the last, 4"},
      {"999", true, false, 0, "tier 999 is past the last"},
      {"-1", true, false, 0, "\"-1\" is not a tier"},
      {" 2", true, false, 0, "\" 2\" is not a tier"},
      {"2.0", true, false, 0, "is not a tier"},
      {"0x2", true, false, 0, "is not a tier"},
      {"99999999999999999999", true, false, 0, "is not a tier"},
      {"{\"tier\":2}", true, false, 0, "is not a tier"},
      {"3", false, false, 0, "keeps no storage"},
      {"3", true, true, 3, "Starting at tier 3"},  // reads still work when writes are refused
  };
  for (const Case& c : cases) {
    const std::string what = (c.stored ? "\"" + *c.stored + "\"" : "no item") +
                             (c.on ? "" : ", storage off") + (c.refuse ? ", refused" : "");
    std::map<std::string, std::string> items;
    if (c.stored) items[Q::StorageKey()] = *c.stored;
    engine::LogCapture log;
    int writes = 0;
    auto storage = std::make_unique<FakeStorage>(&items, &writes);
    storage->on = c.on;
    storage->refuse = c.refuse;
    TierMemory memory(std::move(storage));
    EXPECT_EQ(memory.Recall(), c.started) << what;
    if (c.logged)
      EXPECT_TRUE(log.Contains(c.logged)) << what;
    else
      EXPECT_TRUE(log.lines().empty()) << what;
    // Then it settles on tier 1: stored once where storage takes it, tried once where not.
    Q q;
    q.Reset(1);
    Windows(q, 1 + Q::kWindowsToSettle, 2);
    ASSERT_EQ(q.settledTier(), 1);
    log.Clear();
    for (int frame = 0; frame < 100; ++frame) memory.Keep(q);
    EXPECT_EQ(writes, c.on ? 1 : 0) << what;
    EXPECT_EQ(items.count(Q::StorageKey()) && items[Q::StorageKey()] == "1", c.on && !c.refuse)
        << what;
    EXPECT_EQ(log.Contains("refused to store the quality tier"), c.refuse) << what;
  }
  // The key is our own and carries the ladder's digest.
  EXPECT_EQ(Q::StorageKey().rfind("voltlift.quality-tier.", 0), 0u);
  EXPECT_EQ(Q::StorageKey().size(), std::string("voltlift.quality-tier.").size() + 8);
}

}  // namespace
}  // namespace backend
