// Extended precision where the compiler's long double is not the x87
// extended type. The pictures are computed with a 64-bit mantissa; on
// x86-64 with GCC or Clang that is long double itself. WebAssembly's long
// double is a 128-bit quad instead, which rounds some results differently
// (the bump scene's light lands a pixel off at a few angles), so there the
// operations on those paths use SoftExtended: the same 64-bit mantissa and
// round-to-nearest-even, in integer arithmetic.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "_numbers.h"
#include "_round.h"

// A real with a 64-bit mantissa, rounded to nearest, ties to even, after
// every operation, as the x87 type is at full precision. Finite values only:
// the paths that use it never leave the range of a few thousand.
class SoftExtended {
 public:
  SoftExtended() = default;
  SoftExtended(std::int32_t v);  // exact

  // mantissa x 2^(exponent - 63); mantissa 0 or with its top bit set.
  static SoftExtended FromParts(bool negative, std::uint64_t mantissa, std::int32_t exponent);

  bool Negative() const { return negative_; }
  std::uint64_t Mantissa() const { return mantissa_; }
  std::int32_t Exponent() const { return exponent_; }

  // The exact value of a finite double (so of every float).
  static SoftExtended FromDouble(double v);

  friend SoftExtended operator-(SoftExtended a) { return FromParts(!a.negative_, a.mantissa_, a.exponent_); }
  friend SoftExtended operator+(SoftExtended a, SoftExtended b);
  friend SoftExtended operator-(SoftExtended a, SoftExtended b) { return a + -b; }
  friend SoftExtended operator*(SoftExtended a, SoftExtended b);
  friend SoftExtended operator/(SoftExtended a, SoftExtended b);

 private:
  bool negative_ = false;
  std::uint64_t mantissa_ = 0;
  std::int32_t exponent_ = 0;
};

// Cosine and sine of x for |x| < 16, correctly rounded except within about
// 2^-120 of a true result (next to their zeros), where that is the error.
SoftExtended Cos(SoftExtended x);
SoftExtended Sin(SoftExtended x);

// Square root of v >= 0, rounded once.
SoftExtended Sqrt(SoftExtended v);

// Low 32 bits of the nearest integer, ties to even.
std::int32_t RoundInt32(SoftExtended v);

// The nearest float, ties to even (subnormal, zero or infinite where the
// float range ends), as storing the x87 type into a float rounds.
float ToFloat(SoftExtended v);

// The value as long double: exact where long double holds 64 bits or more.
long double ToLongDouble(SoftExtended v);

inline long double Cos(long double x) { return cosl(x); }
inline long double Sin(long double x) { return sinl(x); }

// pi rounded to a 64-bit mantissa, as the x87 type holds it.
template <typename Real>
Real ExtendedPi();
template <>
inline long double ExtendedPi<long double>() { return Pi; }
template <>
inline SoftExtended ExtendedPi<SoftExtended>() {
  return SoftExtended::FromParts(false, 0xC90FDAA22168C235u, 1);
}

#if LDBL_MANT_DIG == 64 || !defined(__SIZEOF_INT128__)
// long double is the x87 type (or, as with MSVC, a double that cannot be
// helped): the hardware does the work.
using Extended = long double;
#else
using Extended = SoftExtended;
#endif

// degrees x pi / 180.
template <typename Real = Extended>
Real Radians(std::int32_t degrees) {
  return Real(degrees) * ExtendedPi<Real>() / Real(180);
}

struct EllipsePoint {
  std::int32_t x;
  std::int32_t y;
};

// The point at `degrees` on an ellipse of half-axes rx and ry about the
// origin: cos x rx and sin x ry, each rounded to nearest, ties to even.
template <typename Real = Extended>
EllipsePoint PointOnEllipse(std::int32_t degrees, std::int32_t rx, std::int32_t ry) {
  const Real radians = Radians<Real>(degrees);
  return {RoundInt32(Cos(radians) * Real(rx)), RoundInt32(Sin(radians) * Real(ry))};
}
