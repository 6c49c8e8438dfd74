// A sine in SSE2 lanes, for loops that only need to know which side of a
// half a value lies on and take the extended sine whenever it is close.
#pragma once

#include "runtime/_numbers.h"
#include "runtime/_simd.h"

#if DEMO_HAVE_SSE2
#include <cstdint>

namespace vectorsine {

constexpr long double HalfPi = Pi / 2;
// pi/2 in two doubles: the first with 32 significant bits, so that n times
// it is exact for n < 2^21, the second the rest. (The builtin, not
// std::bit_cast: the browser build's library has no std::bit_cast.)
constexpr double HalfPiHigh = __builtin_bit_cast(
    double, __builtin_bit_cast(std::uint64_t, static_cast<double>(HalfPi)) & ~((std::uint64_t(1) << 21) - 1));
constexpr double HalfPiLow = static_cast<double>(HalfPi - HalfPiHigh);
// 1.5 x 2^52: adding and taking it away again rounds to an integer, ties to
// even, for |v| < 2^51, and leaves that integer in the low bits.
constexpr double RoundingShift = 6755399441055744.0;

}  // namespace vectorsine

// sin(x) for |x| < 1e6 in two lanes, within 1e-13 of the true sine: the
// argument reduced by n pi/2 (n nearest to x / (pi/2)) with pi/2 in two
// parts, then Taylor terms to r^13 and r^14 for |r| <= pi/4, which leave
// 2e-14.
inline __m128d VectorSine(__m128d x) {
  using namespace vectorsine;
  const __m128d shift = _mm_set1_pd(RoundingShift);
  const __m128d shifted = _mm_add_pd(_mm_mul_pd(x, _mm_set1_pd(static_cast<double>(1 / HalfPi))), shift);
  const __m128d n = _mm_sub_pd(shifted, shift);
  const __m128d r = _mm_sub_pd(_mm_sub_pd(x, _mm_mul_pd(n, _mm_set1_pd(HalfPiHigh))),
                               _mm_mul_pd(n, _mm_set1_pd(HalfPiLow)));
  const __m128d r2 = _mm_mul_pd(r, r);
  auto term = [](double c) { return _mm_set1_pd(c); };
  // sin r and cos r by their Taylor series, Horner's rule.
  __m128d s = term(1.0 / 6227020800.0);
  s = _mm_add_pd(_mm_mul_pd(s, r2), term(-1.0 / 39916800.0));
  s = _mm_add_pd(_mm_mul_pd(s, r2), term(1.0 / 362880.0));
  s = _mm_add_pd(_mm_mul_pd(s, r2), term(-1.0 / 5040.0));
  s = _mm_add_pd(_mm_mul_pd(s, r2), term(1.0 / 120.0));
  s = _mm_add_pd(_mm_mul_pd(s, r2), term(-1.0 / 6.0));
  s = _mm_add_pd(_mm_mul_pd(_mm_mul_pd(s, r2), r), r);
  __m128d c = term(-1.0 / 87178291200.0);
  c = _mm_add_pd(_mm_mul_pd(c, r2), term(1.0 / 479001600.0));
  c = _mm_add_pd(_mm_mul_pd(c, r2), term(-1.0 / 3628800.0));
  c = _mm_add_pd(_mm_mul_pd(c, r2), term(1.0 / 40320.0));
  c = _mm_add_pd(_mm_mul_pd(c, r2), term(-1.0 / 720.0));
  c = _mm_add_pd(_mm_mul_pd(c, r2), term(1.0 / 24.0));
  c = _mm_add_pd(_mm_mul_pd(c, r2), term(-0.5));
  c = _mm_add_pd(_mm_mul_pd(c, r2), term(1.0));
  // Quadrant n mod 4: sin r, cos r, -sin r, -cos r.
  const __m128i quadrant = _mm_shuffle_epi32(_mm_castpd_si128(shifted), _MM_SHUFFLE(2, 2, 0, 0));
  const __m128d odd = _mm_castsi128_pd(
      _mm_cmpeq_epi32(_mm_and_si128(quadrant, _mm_set1_epi32(1)), _mm_set1_epi32(1)));
  const __m128d negative = _mm_castsi128_pd(
      _mm_cmpeq_epi32(_mm_and_si128(quadrant, _mm_set1_epi32(2)), _mm_set1_epi32(2)));
  const __m128d value = _mm_or_pd(_mm_and_pd(odd, c), _mm_andnot_pd(odd, s));
  return _mm_xor_pd(value, _mm_and_pd(negative, _mm_set1_pd(-0.0)));
}
#endif
