#pragma once
// Smooth value noise from an integer hash: the same numbers on every machine,
// since only integer mixing, + - * / and floor are involved.

#include <cstdint>

namespace pictures {

// A well-mixed 32-bit hash of a lattice point and a seed.
std::uint32_t Hash(int x, int y, std::uint32_t seed);

// Value noise in [0, 1): lattice values from Hash, blended with the quintic
// fade 6t^5 - 15t^4 + 10t^3, so the surface has no creases at cell borders.
double ValueNoise(double x, double y, std::uint32_t seed);

// A small linear congruential generator for placing features; Next(n) is in
// [0, n).
class Lcg {
 public:
  explicit Lcg(std::uint32_t seed) : state_(seed) {}
  std::uint32_t Next(std::uint32_t n) {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(state_) * n) >> 32);
  }
  // Uniform in [lo, hi), in steps of 1/65536 of the range.
  double Uniform(double lo, double hi) { return lo + (hi - lo) * Next(65536) / 65536.0; }

 private:
  std::uint32_t state_;
};

}  // namespace pictures
