/*
 * Supplies repeatable noise: Hash mixes a lattice point with a seed, Lattice scales that to a
 * fraction, and ValueNoise blends the four corners around a position.
 */
#include "noise.h"

#include <cmath>

namespace pictures {

std::uint32_t Hash(int x, int y, std::uint32_t seed) {
  std::uint32_t h = seed * 0x9E3779B9u;
  h ^= static_cast<std::uint32_t>(x) * 0x85EBCA6Bu;
  h ^= static_cast<std::uint32_t>(y) * 0xC2B2AE35u;
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return h;
}

namespace {

// Keeps the top 24 bits, so the largest result is 16777215/16777216, just below 1.
double Lattice(int x, int y, std::uint32_t seed) { return (Hash(x, y, seed) >> 8) / 16777216.0; }

double Fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }

}  // namespace

double ValueNoise(double x, double y, std::uint32_t seed) {
  // Floor, unlike a cast, keeps fractions non-negative: -0.25 lies in cell -1 at 0.75.
  const double fx = std::floor(x), fy = std::floor(y);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  const double u = Fade(x - fx), v = Fade(y - fy);
  const double a = Lattice(ix, iy, seed), b = Lattice(ix + 1, iy, seed);
  const double c = Lattice(ix, iy + 1, seed), d = Lattice(ix + 1, iy + 1, seed);
  const double top = a + (b - a) * u;
  const double bottom = c + (d - c) * u;
  return top + (bottom - top) * v;
}

}  // namespace pictures
