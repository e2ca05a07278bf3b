#include "engine/random.h"

namespace engine {
namespace {
// xoshiro256** seeded through splitmix64.
struct State {
  uint64_t s[4];
};
State g_state;

uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}
uint64_t Rotl(uint64_t x, int k) {
  return (x << k) | (x >> (64 - k));
}

struct Init {
  Init() { Random::InitState(1); }
} g_init;
}  // namespace

void Random::InitState(uint64_t seed) {
  for (auto& word : g_state.s) word = SplitMix(seed);
}

uint64_t Random::NextBits() {
  auto& s = g_state.s;
  uint64_t result = Rotl(s[1] * 5, 7) * 9;
  uint64_t t = s[1] << 17;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = Rotl(s[3], 45);
  return result;
}

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
  // Multiply-shift of the top 32 bits: span < 2^32, so the product fits, and the bias is
  // negligible for the ranges a game asks for.
  uint64_t r = ((NextBits() >> 32) * span) >> 32;
  return static_cast<int>(minInclusive + static_cast<int64_t>(r));
}

float Random::value() {
  // 24 random bits over [0, 2^24] inclusive of both ends.
  uint64_t r = NextBits() >> 39;  // 25 bits
  if (r > (1u << 24)) r -= (1u << 24);
  return static_cast<float>(r) / static_cast<float>(1u << 24);
}

float Random::Range(float min, float max) {
  return min + (max - min) * value();
}

}  // namespace engine
