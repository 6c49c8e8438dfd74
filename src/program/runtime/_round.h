// Rounding of extended-precision reals to integers: to nearest, ties to even
// (the default rounding mode), never truncation.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>

// Nearest 64-bit integer, ties to even. On the x87 type this is one fistp
// in the default rounding mode, as the library's llrintl is there; written
// out because strict ISO mode keeps the compiler from inlining the call.
inline std::int64_t RoundInt64(long double v) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64
  std::int64_t r;
  __asm__("fistpll %0" : "=m"(r) : "t"(v) : "st");
  return r;
#else
  return std::llrint(v);
#endif
}

// Low 32 bits of the nearest integer, ties to even.
inline std::int32_t RoundInt32(long double v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(RoundInt64(v)));
}
