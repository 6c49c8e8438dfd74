/*
 * Each draw steps one shared seed, even when n is 0.
 */
#include "_random.h"

namespace {
std::uint32_t RandSeed = 0;
}

std::uint32_t Random(std::uint32_t n) {
  RandSeed = RandSeed * 134775813u + 1u;
  // Widened before multiplying to keep the high half: stepped seed 2^31, n = 10 gives 5.
  return static_cast<std::uint32_t>((std::uint64_t(RandSeed) * n) >> 32);
}

std::uint32_t RandomSeed() { return RandSeed; }

void SetRandomSeed(std::uint32_t seed) { RandSeed = seed; }
