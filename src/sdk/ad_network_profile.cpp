/*
 * Presets that override only some rates and latencies of the profile's defaults, and the generator
 * behind the simulated network's choices. Chance, Between and Pick each use exactly one NextBits
 * draw whatever their arguments, so a changed rate or range does not shift the numbers that later
 * calls get.
 */
#include "sdk/ad_network_profile.h"

#include <algorithm>
#include <cmath>

namespace sdk {

AdNetworkProfile AdNetworkProfile::AlwaysFill(uint64_t seed) {
  AdNetworkProfile p;
  p.seed = seed;
  return p;
}

AdNetworkProfile AdNetworkProfile::NeverFill(uint64_t seed) {
  AdNetworkProfile p;
  p.seed = seed;
  p.fillRate = 0.0;
  return p;
}

AdNetworkProfile AdNetworkProfile::Flaky(uint64_t seed) {
  AdNetworkProfile p;
  p.seed = seed;
  p.fillRate = 0.5;
  p.displayFailureRate = 1.0 / 3.0;
  p.minLoadSeconds = 0.2;
  p.maxLoadSeconds = 4.0;
  return p;
}

uint64_t AdNetworkDice::NextBits() {
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

double AdNetworkDice::Uniform() {
  // The top 53 bits fit a double exactly, so the largest result is 1 - 2^-53 and never 1.
  return static_cast<double>(NextBits() >> 11) * 0x1.0p-53;
}

bool AdNetworkDice::Chance(double probability) {
  // Always draw, so that the sequence does not depend on the profile's rates.
  double roll = Uniform();
  // The negated test also catches NaN. A probability of 1 always succeeds, since the roll stays
  // below 1.
  if (!(probability > 0.0)) return false;
  return roll < probability;
}

double AdNetworkDice::Between(double min, double max) {
  double roll = Uniform();
  if (!(max > min)) return std::isfinite(min) ? min : 0.0;
  return min + (max - min) * roll;
}

size_t AdNetworkDice::Pick(size_t count) {
  uint64_t bits = NextBits();
  return count == 0 ? 0 : static_cast<size_t>(bits % count);
}

}  // namespace sdk
