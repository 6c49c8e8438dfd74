// The program's one pseudo-random generator: a 32-bit linear congruential
// generator, seed 0 at start and never reseeded, so every run draws the same
// sequence.
#pragma once

#include <cstdint>

// seed := seed * 134775813 + 1 (mod 2^32); returns the high 32 bits of
// seed * n, so 0 <= result < n (0 for n = 0).
std::uint32_t Random(std::uint32_t n);

// For tools and tests that start a run afresh or check the draw count.
std::uint32_t RandomSeed();
void SetRandomSeed(std::uint32_t seed);
