#include "_extended.h"

#include <bit>
#include <utility>

#ifdef __SIZEOF_INT128__

namespace {

__extension__ using U128 = unsigned __int128;

// Rounds mantissa + rest / 2^restBits to nearest, ties to even, into a
// normalised SoftExtended of the given exponent (one more if it carries).
SoftExtended RoundedParts(bool negative, std::uint64_t mantissa, U128 rest, int restBits,
                          std::int32_t exponent) {
  if (restBits > 0) {
    const U128 half = U128{1} << (restBits - 1);
    if (rest > half || (rest == half && (mantissa & 1) != 0)) {
      if (++mantissa == 0) {
        mantissa = std::uint64_t{1} << 63;
        ++exponent;
      }
    }
  }
  return SoftExtended::FromParts(negative, mantissa, exponent);
}

// v x 2^scale (v > 0), rounded to nearest, ties to even: v's top 64 bits
// become the mantissa, the bits below them decide the rounding.
SoftExtended FromWide(bool negative, U128 v, std::int32_t scale) {
  const std::uint64_t high = static_cast<std::uint64_t>(v >> 64);
  const int top = high != 0 ? 127 - std::countl_zero(high) : 63 - std::countl_zero(static_cast<std::uint64_t>(v));
  const std::int32_t exponent = top + scale;
  if (top < 64) return SoftExtended::FromParts(negative, static_cast<std::uint64_t>(v) << (63 - top), exponent);
  const int restBits = top - 63;
  return RoundedParts(negative, static_cast<std::uint64_t>(v >> restBits), v & ((U128{1} << restBits) - 1), restBits,
                      exponent);
}

// Reals of magnitude below 16 in fixed point, 124 fraction bits: the sine and
// cosine series run in it with an error far below the mantissa's last place.
constexpr int FractionBits = 124;
constexpr U128 FixedOne = U128{1} << FractionBits;
// pi / 2, rounded.
constexpr U128 HalfPi = (U128{0x1921FB54442D1846u} << 64) | 0x9898CC51701B839Au;

// a x b in fixed point, truncated.
U128 Multiply(U128 a, U128 b) {
  const std::uint64_t a1 = static_cast<std::uint64_t>(a >> 64), a0 = static_cast<std::uint64_t>(a);
  const std::uint64_t b1 = static_cast<std::uint64_t>(b >> 64), b0 = static_cast<std::uint64_t>(b);
  const U128 low = U128{a0} * b0;
  const U128 cross1 = U128{a1} * b0;
  const U128 cross0 = U128{a0} * b1;
  const U128 high = U128{a1} * b1;
  // Bits 64 to 127 of the 256-bit product, with the carry into bits 128 to 255.
  const U128 middle = (low >> 64) + static_cast<std::uint64_t>(cross1) + static_cast<std::uint64_t>(cross0);
  const U128 upper = high + (cross1 >> 64) + (cross0 >> 64) + (middle >> 64);
  return (upper << (128 - FractionBits)) | (U128{static_cast<std::uint64_t>(middle)} >> (FractionBits - 64));
}

// |x| in fixed point; |x| < 16.
U128 ToFixed(SoftExtended x) {
  const int shift = x.Exponent() + (FractionBits - 63);
  if (x.Mantissa() == 0 || shift <= -64) return 0;
  return shift >= 0 ? U128{x.Mantissa()} << shift : U128{x.Mantissa() >> -shift};
}

SoftExtended FromFixed(bool negative, U128 f) {
  if (f == 0) return {};
  return FromWide(negative, f, -FractionBits);
}

// Sine and cosine of 0 <= x <= pi/4 by their series, each term from the last.
U128 SinSeries(U128 x) {
  const U128 x2 = Multiply(x, x);
  U128 sum = x, term = x;
  for (unsigned k = 1; term != 0; ++k) {
    term = Multiply(term, x2) / ((2 * k) * (2 * k + 1));
    sum = (k & 1) ? sum - term : sum + term;
  }
  return sum;
}

U128 CosSeries(U128 x) {
  const U128 x2 = Multiply(x, x);
  U128 sum = FixedOne, term = FixedOne;
  for (unsigned k = 1; term != 0; ++k) {
    term = Multiply(term, x2) / ((2 * k - 1) * (2 * k));
    sum = (k & 1) ? sum - term : sum + term;
  }
  return sum;
}

// x = k pi/2 + r with |r| <= pi/4: sine (wantCosine false) or cosine of x.
SoftExtended SinOrCos(SoftExtended x, bool wantCosine) {
  const U128 magnitude = ToFixed(x);
  const U128 k = (magnitude + HalfPi / 2) / HalfPi;
  const U128 base = k * HalfPi;
  const bool rNegative = magnitude < base;
  const U128 r = rNegative ? base - magnitude : magnitude - base;
  // sin(k pi/2 + r) is sin r, cos r, -sin r, -cos r for k = 0, 1, 2, 3;
  // cos(k pi/2 + r) is the same a quarter turn on.
  const unsigned quadrant = static_cast<unsigned>((k + (wantCosine ? 1 : 0)) & 3);
  const bool sine = (quadrant & 1) == 0;
  bool negative = quadrant >= 2;
  if (sine && rNegative) negative = !negative;     // sin(-r) = -sin r
  if (!wantCosine && x.Negative()) negative = !negative;  // sin(-x) = -sin x
  return FromFixed(negative, sine ? SinSeries(r) : CosSeries(r));
}

}  // namespace

SoftExtended::SoftExtended(std::int32_t v) {
  if (v == 0) return;
  negative_ = v < 0;
  const std::uint64_t magnitude = negative_ ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  const int shift = std::countl_zero(magnitude);
  mantissa_ = magnitude << shift;
  exponent_ = 63 - shift;
}

SoftExtended SoftExtended::FromParts(bool negative, std::uint64_t mantissa, std::int32_t exponent) {
  SoftExtended v;
  if (mantissa == 0) return v;
  v.negative_ = negative;
  v.mantissa_ = mantissa;
  v.exponent_ = exponent;
  return v;
}

SoftExtended SoftExtended::FromDouble(double v) {
  if (v == 0) return {};
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(v), &exponent);  // in [0.5, 1)
  return FromParts(v < 0, static_cast<std::uint64_t>(std::ldexp(fraction, 64)), exponent - 1);
}

SoftExtended operator+(SoftExtended a, SoftExtended b) {
  if (a.mantissa_ == 0) return b;
  if (b.mantissa_ == 0) return a;
  if (a.exponent_ < b.exponent_ || (a.exponent_ == b.exponent_ && a.mantissa_ < b.mantissa_)) std::swap(a, b);
  // |a| >= |b|. Both mantissas with 63 places below them; what b loses past
  // those is kept as one sticky bit, enough to round either sum correctly.
  const U128 big = U128{a.mantissa_} << 63;
  const std::int64_t shift = std::int64_t{a.exponent_} - b.exponent_;
  U128 small = 1;
  if (shift < 127) {
    const U128 aligned = U128{b.mantissa_} << 63;
    small = aligned >> shift;
    if (shift > 0 && (aligned & ((U128{1} << shift) - 1)) != 0) small |= 1;
  }
  const U128 sum = a.negative_ == b.negative_ ? big + small : big - small;
  if (sum == 0) return {};  // x + (-x) is +0 when rounding to nearest
  // Below 2^64 the sum is a cancellation, exact: no sticky bit was set.
  return FromWide(a.negative_, sum, a.exponent_ - 126);
}

SoftExtended operator*(SoftExtended a, SoftExtended b) {
  if (a.mantissa_ == 0 || b.mantissa_ == 0) return {};
  const bool negative = a.negative_ != b.negative_;
  // Both mantissas have their top bit set: the product has 127 or 128 bits.
  const U128 p = U128{a.mantissa_} * b.mantissa_;
  const bool carry = (p >> 127) != 0;
  const int restBits = carry ? 64 : 63;
  return RoundedParts(negative, static_cast<std::uint64_t>(p >> restBits), p & ((U128{1} << restBits) - 1),
                      restBits, a.exponent_ + b.exponent_ + (carry ? 1 : 0));
}

SoftExtended operator/(SoftExtended a, SoftExtended b) {
  if (a.mantissa_ == 0 || b.mantissa_ == 0) return {};  // b = 0 is never asked for
  const bool negative = a.negative_ != b.negative_;
  // A quotient of 64 bits exactly: a's mantissa shifted by 63 or 64 places.
  const bool smaller = a.mantissa_ < b.mantissa_;
  const U128 numerator = U128{a.mantissa_} << (smaller ? 64 : 63);
  std::uint64_t q = static_cast<std::uint64_t>(numerator / b.mantissa_);
  const U128 twiceRemainder = (numerator % b.mantissa_) * 2;
  std::int32_t exponent = a.exponent_ - b.exponent_ - (smaller ? 1 : 0);
  if (twiceRemainder > b.mantissa_ || (twiceRemainder == b.mantissa_ && (q & 1) != 0)) {
    if (++q == 0) {
      q = std::uint64_t{1} << 63;
      ++exponent;
    }
  }
  return SoftExtended::FromParts(negative, q, exponent);
}

SoftExtended Cos(SoftExtended x) { return SinOrCos(x, true); }
SoftExtended Sin(SoftExtended x) { return SinOrCos(x, false); }

std::int32_t RoundInt32(SoftExtended v) {
  const std::uint64_t m = v.Mantissa();
  const int shift = 63 - v.Exponent();  // m >> shift is the integer part
  std::uint64_t whole;
  if (m == 0 || shift > 64) {
    whole = 0;  // below one half
  } else if (shift <= 0) {
    whole = shift > -64 ? m << -shift : 0;  // only the low 32 bits are kept
  } else {
    whole = shift == 64 ? 0 : m >> shift;
    const std::uint64_t fraction = shift == 64 ? m : m & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    if (fraction > half || (fraction == half && (whole & 1) != 0)) ++whole;
  }
  const std::uint32_t low = static_cast<std::uint32_t>(whole);
  return static_cast<std::int32_t>(v.Negative() ? 0u - low : low);
}

SoftExtended Sqrt(SoftExtended v) {
  if (v.Mantissa() == 0) return {};
  // v = n x 2^scale with scale even and n of 127 or 128 bits, so that the
  // root of n has 64 bits.
  const std::int32_t power = v.Exponent() - 63;
  const bool even = (power & 1) == 0;
  const U128 n = U128{v.Mantissa()} << (even ? 64 : 63);
  const std::int32_t scale = power - (even ? 64 : 63);
  // Bit by bit, from the top: root^2 <= n < (root + 1)^2.
  U128 remainder = n, root = 0;
  U128 bit = U128{1} << 126;
  while (bit > n) bit >>= 2;
  while (bit != 0) {
    if (remainder >= root + bit) {
      remainder -= root + bit;
      root = (root >> 1) + bit;
    } else {
      root >>= 1;
    }
    bit >>= 2;
  }
  // (root + 1/2)^2 = root^2 + root + 1/4 is never n: up when remainder > root.
  std::uint64_t mantissa = static_cast<std::uint64_t>(root);
  if (remainder > root) ++mantissa;  // never carries: the root is below 2^64 - 1/2
  return SoftExtended::FromParts(false, mantissa, 63 + scale / 2);
}

float ToFloat(SoftExtended v) {
  const std::uint64_t m = v.Mantissa();
  if (m == 0) return 0.0f;
  // Places a float keeps at this exponent: 24, fewer below 2^-126.
  const std::int32_t places = v.Exponent() >= -126 ? 24 : v.Exponent() + 150;
  std::uint64_t kept = 0;
  if (places == 0) {
    kept = m > (std::uint64_t{1} << 63) ? 1 : 0;  // a tie goes to the even 0
  } else if (places > 0) {
    const int restBits = 64 - places;
    kept = m >> restBits;
    const std::uint64_t rest = m & ((std::uint64_t{1} << restBits) - 1);
    const std::uint64_t half = std::uint64_t{1} << (restBits - 1);
    if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
  }
  // kept x 2^(exponent - places + 1): exact, or infinite past the range.
  const float magnitude = std::ldexp(static_cast<float>(kept), v.Exponent() - places + 1);
  return v.Negative() ? -magnitude : magnitude;
}

long double ToLongDouble(SoftExtended v) {
  const long double magnitude = std::ldexp(static_cast<long double>(v.Mantissa()), v.Exponent() - 63);
  return v.Negative() ? -magnitude : magnitude;
}

#endif
