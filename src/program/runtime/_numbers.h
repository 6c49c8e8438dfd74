// Numbers the scenes share, at extended precision.
#pragma once

#include <numbers>

// The long double nearest to pi (x87: 64-bit mantissa).
inline constexpr long double Pi = std::numbers::pi_v<long double>;
