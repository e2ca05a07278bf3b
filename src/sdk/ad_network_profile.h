// How a simulated ad network behaves: start and load latency, fill rate, display failures, the
// mediated network names it reports, revenue per impression and the reward it pays. Every
// decision comes from the profile's own seeded generator, in call order, so a run is the same
// for the same seed and the same calls (the game's own random numbers are left alone).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sdk {

struct AdNetworkProfile {
  uint64_t seed = 1;
  double startSeconds = 0.5;  // game seconds until the SDK reports its start
  double minLoadSeconds = 0.5;
  double maxLoadSeconds = 1.5;
  double fillRate = 1.0;            // chance that a load brings an advert
  double displayFailureRate = 0.0;  // chance that a ready advert fails to show
  std::vector<std::string> networkNames = {"Voltlift House", "Bidder North", "Bidder South"};
  double minRevenue = 0.0004;  // per impression, in `currency`
  double maxRevenue = 0.02;
  std::string currency = "USD";
  std::string rewardLabel = "coins";
  int rewardAmount = 1;
  float interstitialSeconds = 5.0f;  // countdown of a full-screen advert (real seconds)
  float rewardedSeconds = 15.0f;
  float appOpenSeconds = 3.0f;
  // A watched advert closes by itself this long after its countdown, if not closed before.
  float autoCloseSeconds = 1.0f;
  double bannerRefreshSeconds = 30.0;

  static AdNetworkProfile AlwaysFill(uint64_t seed = 1);
  static AdNetworkProfile NeverFill(uint64_t seed = 1);
  // Loads fail half the time and a third of the shows fail; latencies up to 4 s.
  static AdNetworkProfile Flaky(uint64_t seed = 1);
};

// The profile's generator (splitmix64): the same numbers on every compiler.
class AdNetworkDice {
 public:
  explicit AdNetworkDice(uint64_t seed) : state_(seed) {}
  uint64_t NextBits();
  double Uniform();  // [0, 1)
  bool Chance(double probability);
  double Between(double min, double max);
  size_t Pick(size_t count);  // [0, count); 0 when count is 0

 private:
  uint64_t state_;
};

}  // namespace sdk
