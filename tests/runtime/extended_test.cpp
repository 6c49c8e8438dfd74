// The software extended type against the x87 hardware it stands in for:
// every input of the paths that use it, and its arithmetic on many operands.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "long_double.h"
#include "runtime/_extended.h"

namespace {

// One unit in the last place of a 64-bit mantissa at v, but no less than the
// software series' resolution, which decides next to the zeros.
long double Tolerance(long double v) {
  return std::fmax(std::nextafter(std::fabs(v), LDBL_MAX) - std::fabs(v), std::ldexp(1.0L, -120));
}

TEST(SoftExtended, LightPathGivesTheHardwareResultAtEveryAngle) {
  if (!HardwareIsX87) GTEST_SKIP() << "the reference is the x87 extended type";
  // The bump light takes the even angles; every whole degree is checked.
  for (std::int32_t degrees = 0; degrees < 360; ++degrees) {
    SCOPED_TRACE(testing::Message() << degrees << " degrees");
    const long double radians = Radians<long double>(degrees);
    const SoftExtended soft = Radians<SoftExtended>(degrees);
    ASSERT_EQ(ToLongDouble(soft), radians);
    // The hardware cosine and sine are not always correctly rounded (one
    // unit off at some two dozen of these angles); the software ones are.
    EXPECT_LE(std::fabs(ToLongDouble(Cos(soft)) - cosl(radians)), Tolerance(cosl(radians)));
    EXPECT_LE(std::fabs(ToLongDouble(Sin(soft)) - sinl(radians)), Tolerance(sinl(radians)));
    const EllipsePoint hardware = PointOnEllipse<long double>(degrees, 85, 45);
    const EllipsePoint software = PointOnEllipse<SoftExtended>(degrees, 85, 45);
    EXPECT_EQ(software.x, hardware.x);
    EXPECT_EQ(software.y, hardware.y);
  }
}

// Operands with every mantissa bit in play, signs and exponents mixed.
class Operands {
 public:
  long double Next() {
    state_ = state_ * 6364136223846793005u + 1442695040888963407u;
    const std::uint64_t mantissa = state_ | (std::uint64_t{1} << 63);
    const int exponent = static_cast<int>((state_ >> 3) % 41) - 20;
    const long double v = std::ldexp(static_cast<long double>(mantissa), exponent - 63);
    return (state_ & 4) ? -v : v;
  }

 private:
  std::uint64_t state_ = 12345;
};

TEST(SoftExtended, ProductsAndQuotientsRoundAsTheHardwareDoes) {
  if (!HardwareIsX87) GTEST_SKIP() << "the reference is the x87 extended type";
  Operands operands;
  int mismatches = 0;
  for (int i = 0; i < 200000; ++i) {
    const long double a = operands.Next(), b = operands.Next();
    if (ToLongDouble(FromLongDouble(a) * FromLongDouble(b)) != a * b) ++mismatches;
    if (ToLongDouble(FromLongDouble(a) / FromLongDouble(b)) != a / b) ++mismatches;
  }
  EXPECT_EQ(mismatches, 0);
  // Ties of both operations: exact halves of the last place go to even.
  const long double oddMantissa = std::ldexp(static_cast<long double>(0xFFFFFFFFFFFFFFFFu), -63);
  for (long double a : {oddMantissa, 3.0L, 1.0L / 3, 0.1L}) {
    for (long double b : {3.0L, 0.5L + std::ldexp(1.0L, -63), 1.0L - std::ldexp(1.0L, -64), 180.0L}) {
      EXPECT_EQ(ToLongDouble(FromLongDouble(a) * FromLongDouble(b)), a * b) << a << " x " << b;
      EXPECT_EQ(ToLongDouble(FromLongDouble(a) / FromLongDouble(b)), a / b) << a << " / " << b;
    }
  }
}

TEST(SoftExtended, RoundsToNearestTiesToEven) {
  for (long double v : {0.0L, 0.5L, 1.5L, 2.5L, -2.5L, -3.5L, 42.5L, 22.5L, 0.49999999999999999995L,
                        1.0L - std::ldexp(1.0L, -64), 123456.5L, -0.75L, 2147483647.5L, 4294967298.0L}) {
    EXPECT_EQ(RoundInt32(FromLongDouble(v)), RoundInt32(v)) << v;
  }
}

TEST(SoftExtended, IntegersAreExact) {
  for (std::int32_t v : {0, 1, -1, 85, 180, 359, -2147483647 - 1, 2147483647})
    EXPECT_EQ(ToLongDouble(SoftExtended(v)), static_cast<long double>(v)) << v;
}

}  // namespace
