// Rounding of extended-precision reals to integers: to nearest, ties to even
// (the default rounding mode), never truncation.
#pragma once

#include <cmath>
#include <cstdint>

// Nearest 64-bit integer, ties to even.
inline std::int64_t RoundInt64(long double v) { return std::llrint(v); }

// Low 32 bits of the nearest integer, ties to even.
inline std::int32_t RoundInt32(long double v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(std::llrint(v)));
}

// Signed 32-bit difference of two tick readings, taken modulo 2^32.
inline std::int32_t TickDelta(std::uint32_t later, std::uint32_t earlier) {
  return static_cast<std::int32_t>(later - earlier);
}
