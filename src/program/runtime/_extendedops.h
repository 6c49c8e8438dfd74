// The torus's extended-precision expressions of float operands, each rounded
// once where it is stored. ExtendedOnHardware writes them in long double, the
// x87 type; ExtendedInSoftware gives the same results where long double is
// something else (WebAssembly's 128-bit quad, slow and rounded differently):
// every float product is exact in a double, so each expression is worked out
// in doubles with a bound on how far that can lie from the x87 value, and
// when a rounding boundary falls within the bound it is worked out again in
// SoftExtended. ExtendedOps is the one the target uses.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "_extended.h"
#include "_round.h"
#include "_simd.h"

struct ExtendedOnHardware {
  using Real = long double;
  static float Single(Real v) { return static_cast<float>(v); }

  // ((a0 b0 + a1 b1) + a2 b2) + c
  static float ProductSum(float a0, float b0, float a1, float b1, float a2, float b2, float c) {
    return Single(((Real(a0) * b0 + Real(a1) * b1) + Real(a2) * b2) + c);
  }
  // ((a0 b0 + a1 b1) + a2 b2)
  static float ProductSum(float a0, float b0, float a1, float b1, float a2, float b2) {
    return Single((Real(a0) * b0 + Real(a1) * b1) + Real(a2) * b2);
  }
  // out[j] = ProductSum(x, m[0][j], y, m[1][j], z, m[2][j], m[3][j]), j = 0..2.
  static void ProductSums(const float (&m)[4][4], float x, float y, float z, float (&out)[3]) {
    for (int j = 0; j < 3; ++j) out[j] = ProductSum(x, m[0][j], y, m[1][j], z, m[2][j], m[3][j]);
  }
  // c + a b
  static float ProductPlus(float c, float a, float b) { return Single(Real(c) + Real(a) * b); }
  // a b - c d
  static float ProductDifference(float a, float b, float c, float d) {
    return Single(Real(a) * b - Real(c) * d);
  }
  static float Difference(float a, float b) { return Single(Real(a) - b); }
  static float Quotient(float a, float b) { return Single(Real(a) / b); }
  // sqrt((x x + y y) + z z)
  static float Length(float x, float y, float z) {
    const Real rx = x, ry = y, rz = z;
    return Single(sqrtl((rx * rx + ry * ry) + rz * rz));
  }
  // c + (k x) / z
  static float ScaledQuotientPlus(float c, float k, float x, float z) { return Single(Real(k) * x / z + c); }
  // (a - b)(c - d) - (e - f)(g - h) < 0, or unordered
  static bool CrossBelowZero(float a, float b, float c, float d, float e, float f, float g, float h) {
    const Real v = (Real(a) - b) * (Real(c) - d) - (Real(e) - f) * (Real(g) - h);
    return !(v >= 0);
  }
  // Low 32 bits of the nearest integer to a b, ties to even.
  static std::int32_t RoundProduct(float a, float b) { return RoundInt32(Real(a) * b); }
  static std::int32_t Round(float v) { return RoundInt32(Real(v)); }
  // Round(a / b) for b > 0.
  static std::int32_t RoundQuotient(std::int32_t a, std::int32_t b) { return RoundInt32(Real(a) / Real(b)); }
  // exact(), a long double expression with sines and cosines, as a float;
  // approx, the same in doubles, serves the software form.
  template <typename Exact, typename Approx>
  static float Transcendental(Exact exact, Approx, double) {
    return Single(exact());
  }
};

#ifdef __SIZEOF_INT128__
struct ExtendedInSoftware {
  // The double d rounds to the same float as every value within d +- bound
  // (bound a few units of d's last place or more, so that d +- bound moves).
  static bool Settled(double d, double bound) {
    // Compared as bits: -0 and +0 are different results.
    const float low = static_cast<float>(d - bound), high = static_cast<float>(d + bound);
    return std::memcmp(&low, &high, sizeof low) == 0;
  }
  // 16 units of a double's rounding, 2^-49: twice what a handful of double
  // and x87 roundings of partial sums no larger than the sum of |terms| can
  // move a result, plus a unit in the last place for the bound's own sum.
  static constexpr double Slack = 0x1p-49;
  static SoftExtended Soft(double v) { return SoftExtended::FromDouble(v); }
  // (a + b) - s exactly, for s the double nearest a + b (Knuth's two-sum).
  static double RoundingError(double a, double b, double s) {
    const double bPart = s - a;
    return (a - (s - bPart)) + (b - bPart);
  }

  static float ProductSum(float a0, float b0, float a1, float b1, float a2, float b2, float c) {
    const double t0 = double(a0) * b0, t1 = double(a1) * b1, t2 = double(a2) * b2;
    const double d = ((t0 + t1) + t2) + c;
    if (Settled(d, Slack * (((std::fabs(t0) + std::fabs(t1)) + std::fabs(t2)) + std::fabs(c))))
      return static_cast<float>(d);
    // Often an exact tie (a float plus a product of few bits): when no sum
    // was rounded, d is the x87 value too.
    const double s1 = t0 + t1, s2 = s1 + t2;
    if (RoundingError(t0, t1, s1) == 0 && RoundingError(s1, t2, s2) == 0 && RoundingError(s2, double(c), d) == 0)
      return static_cast<float>(d);
    return ToFloat(((Soft(t0) + Soft(t1)) + Soft(t2)) + Soft(c));
  }
  static float ProductSum(float a0, float b0, float a1, float b1, float a2, float b2) {
    const double t0 = double(a0) * b0, t1 = double(a1) * b1, t2 = double(a2) * b2;
    const double d = (t0 + t1) + t2;
    if (Settled(d, Slack * ((std::fabs(t0) + std::fabs(t1)) + std::fabs(t2)))) return static_cast<float>(d);
    return ToFloat((Soft(t0) + Soft(t1)) + Soft(t2));
  }
  static void ProductSums(const float (&m)[4][4], float x, float y, float z, float (&out)[3]) {
#if DEMO_HAVE_SSE2
    // Columns 0 and 1 side by side, as ProductSum works each out.
    auto pair = [](const float* row) {
      return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row))));
    };
    const __m128d t0 = _mm_mul_pd(_mm_set1_pd(x), pair(m[0]));
    const __m128d t1 = _mm_mul_pd(_mm_set1_pd(y), pair(m[1]));
    const __m128d t2 = _mm_mul_pd(_mm_set1_pd(z), pair(m[2]));
    const __m128d c = pair(m[3]);
    const __m128d d = _mm_add_pd(_mm_add_pd(_mm_add_pd(t0, t1), t2), c);
    const __m128d sign = _mm_set1_pd(-0.0);
    const __m128d size = _mm_add_pd(_mm_add_pd(_mm_add_pd(_mm_andnot_pd(sign, t0), _mm_andnot_pd(sign, t1)),
                                               _mm_andnot_pd(sign, t2)),
                                    _mm_andnot_pd(sign, c));
    const __m128d bound = _mm_mul_pd(size, _mm_set1_pd(Slack));
    const __m128i low = _mm_castps_si128(_mm_cvtpd_ps(_mm_sub_pd(d, bound)));
    const __m128i high = _mm_castps_si128(_mm_cvtpd_ps(_mm_add_pd(d, bound)));
    if ((_mm_movemask_epi8(_mm_cmpeq_epi32(low, high)) & 0xFF) == 0xFF) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_castps_si128(_mm_cvtpd_ps(d)));
    } else {
      out[0] = ProductSum(x, m[0][0], y, m[1][0], z, m[2][0], m[3][0]);
      out[1] = ProductSum(x, m[0][1], y, m[1][1], z, m[2][1], m[3][1]);
    }
    out[2] = ProductSum(x, m[0][2], y, m[1][2], z, m[2][2], m[3][2]);
#else
    for (int j = 0; j < 3; ++j) out[j] = ProductSum(x, m[0][j], y, m[1][j], z, m[2][j], m[3][j]);
#endif
  }
  static float ProductPlus(float c, float a, float b) {
    const double t = double(a) * b;
    const double d = c + t;
    if (Settled(d, Slack * (std::fabs(double(c)) + std::fabs(t)))) return static_cast<float>(d);
    return ToFloat(Soft(c) + Soft(t));
  }
  static float ProductDifference(float a, float b, float c, float d) {
    const double p = double(a) * b, q = double(c) * d;
    const double r = p - q;
    if (Settled(r, Slack * (std::fabs(p) + std::fabs(q)))) return static_cast<float>(r);
    return ToFloat(Soft(p) - Soft(q));
  }
  // One operation on floats rounded to 53 or 64 bits and then to 24 gives
  // the float rounding of the exact result (2 x 24 + 2 <= 53).
  static float Difference(float a, float b) { return static_cast<float>(double(a) - b); }
  static float Quotient(float a, float b) { return static_cast<float>(double(a) / b); }
  static float Length(float x, float y, float z) {
    const double s = (double(x) * x + double(y) * y) + double(z) * z;
    const double d = std::sqrt(s);
    if (Settled(d, Slack * d)) return static_cast<float>(d);
    const SoftExtended sx = Soft(x), sy = Soft(y), sz = Soft(z);
    return ToFloat(Sqrt((sx * sx + sy * sy) + sz * sz));
  }
  static float ScaledQuotientPlus(float c, float k, float x, float z) {
    const double q = double(k) * x / z;  // k x is exact
    const double d = q + c;
    if (Settled(d, Slack * (std::fabs(q) + std::fabs(d)))) return static_cast<float>(d);
    return ToFloat((Soft(double(k) * x) / Soft(z)) + Soft(c));
  }
  static bool CrossBelowZero(float a, float b, float c, float d, float e, float f, float g, float h) {
    const double p = (double(a) - b) * (double(c) - d), q = (double(e) - f) * (double(g) - h);
    const double v = p - q;
    // Each side within 3 roundings of its exact value, in either type.
    if (std::fabs(v) > Slack * (std::fabs(p) + std::fabs(q))) return v < 0;
    if (!std::isfinite(v)) return ExtendedOnHardware::CrossBelowZero(a, b, c, d, e, f, g, h);
    const SoftExtended s = (Soft(a) - Soft(b)) * (Soft(c) - Soft(d)) - (Soft(e) - Soft(f)) * (Soft(g) - Soft(h));
    return s.Negative() && s.Mantissa() != 0;
  }
  // a b is exact in a double.
  static std::int32_t RoundProduct(float a, float b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(std::llrint(double(a) * b)));
  }
  static std::int32_t Round(float v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(std::llrint(double(v))));
  }
  // A quotient of 32-bit integers is never within 2^-32 of a half but not
  // on it, and rounding it to 64 bits moves it less than that: its nearest
  // integer is the exact quotient's, in integers.
  static std::int32_t RoundQuotient(std::int32_t a, std::int32_t b) {
    const std::int64_t q = std::int64_t{a} / b, r = std::int64_t{a} % b;
    const std::int64_t twice = 2 * (r < 0 ? -r : r);
    std::int64_t n = q;
    if (twice > b || (twice == b && (q & 1) != 0)) n += a < 0 ? -1 : 1;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(n));
  }
  // No form in SoftExtended matches the x87's sines and cosines, which are a
  // unit off at some arguments: only their float rounding is compared. The
  // doubles settle it unless a float boundary lies within 2^-44 of
  // |result| + scale (scale bounding the expression's other terms), far more
  // than the library's, the x87's or the quad's errors; there the target's
  // own long double decides, correctly rounded, as near the true value.
  template <typename Exact, typename Approx>
  static float Transcendental(Exact exact, Approx approx, double scale) {
    const double d = approx();
    if (Settled(d, 0x1p-44 * (std::fabs(d) + scale))) return static_cast<float>(d);
    return static_cast<float>(exact());
  }
};
#endif

#if LDBL_MANT_DIG == 64 || !defined(__SIZEOF_INT128__)
using ExtendedOps = ExtendedOnHardware;
#else
using ExtendedOps = ExtendedInSoftware;
#endif
