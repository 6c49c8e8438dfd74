// Divisions by small constants as a multiply and a shift, each exact over
// the stated range (the tests check every value of it). The vector loops
// use them where SSE2 has no integer division: the multiplier fits 16 bits
// and the product's high half is taken first, then the remaining shift.
#pragma once

#include <cstdint>

struct ExactDivision {
  std::uint32_t multiplier;
  std::uint32_t shift;  // at least 16
  std::uint32_t limit;  // exact for 0 <= x <= limit

  constexpr std::uint32_t operator()(std::uint32_t x) const { return (x * multiplier) >> shift; }
};

// x div 100 for every product below 43699; the bump scene's c x E, at most
// 255 x 99, lies far inside.
constexpr ExactDivision DivideBy100{5243, 19, 43698};
// x div 31 and x div 63 for x up to 31 x 255 and 63 x 255: the widening of
// 5- and 6-bit fields to bytes, Expand5[i] = i x 255 div 31 and Expand6[i]
// = i x 255 div 63.
constexpr ExactDivision DivideBy31{16913, 19, 31 * 255};
constexpr ExactDivision DivideBy63{16645, 20, 63 * 255};
