// The launch's one random generator. Seeded by the launch (fixed seed in tests and bot runs),
// so a run is repeatable event for event. The mapping from bits to ranges is our own, not the
// standard library's distributions, so results are the same with every compiler.
#pragma once

#include <cstdint>

namespace engine {

class Random {
 public:
  static void InitState(uint64_t seed);
  // [minInclusive, maxExclusive); returns min when the range is empty.
  static int Range(int minInclusive, int maxExclusive);
  // [min, max], both ends possible.
  static float Range(float min, float max);
  static float value();  // [0, 1]
  static uint64_t NextBits();
};

}  // namespace engine
