// What the runtime tests compare the software extended type with.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "runtime/_extended.h"

// Only the x87's long double is the type the software one stands in for.
constexpr bool HardwareIsX87 = LDBL_MANT_DIG == 64;

// v exactly, when long double has a 64-bit mantissa.
inline SoftExtended FromLongDouble(long double v) {
  if (v == 0) return {};
  int exponent = 0;
  const long double fraction = std::frexp(std::fabs(v), &exponent);  // in [0.5, 1)
  return SoftExtended::FromParts(v < 0, static_cast<std::uint64_t>(std::ldexp(fraction, 64)), exponent - 1);
}
