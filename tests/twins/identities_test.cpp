// The arithmetic the fast loops rest on, checked over every value it is
// used for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "presentation/_surface.h"
#include "runtime/_round.h"
#include "scenes/_exactdiv.h"
#include "scenes/_vectorsine.h"

namespace {

TEST(ExactDivisions, EveryValueOfTheirRanges) {
  const struct {
    const char* name;
    ExactDivision division;
    std::uint32_t divisor;
  } cases[] = {{"100", DivideBy100, 100}, {"31", DivideBy31, 31}, {"63", DivideBy63, 63}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The vector loops take the high half of a 16-bit product first.
    ASSERT_LT(c.division.multiplier, 65536u);
    ASSERT_GE(c.division.shift, 16u);
    ASSERT_LT(std::uint64_t(c.division.limit) * c.division.multiplier, std::uint64_t(1) << 32);
    for (std::uint32_t x = 0; x <= c.division.limit; ++x) {
      const std::uint32_t high = (x * c.division.multiplier) >> 16;
      ASSERT_EQ(high >> (c.division.shift - 16), x / c.divisor) << x;
      ASSERT_EQ(c.division(x), x / c.divisor) << x;
    }
  }
  EXPECT_EQ(DivideBy100.limit, 43698u);
}

TEST(ExactDivisions, EveryScalingOfTheBumpScene) {
  // Each component c times each strength E = (L x 100) >> 8, div 100.
  for (std::uint32_t light = 0; light < 256; ++light) {
    const std::uint32_t e = (light * 100) >> 8;
    for (std::uint32_t c = 0; c < 256; ++c) ASSERT_EQ(DivideBy100(c * e), c * e / 100);
  }
  // The 5- and 6-bit fields widened as ColorToRGB widens them.
  for (std::uint32_t i = 0; i < 32; ++i) EXPECT_EQ(DivideBy31(i * 255), Expand5[i]) << i;
  for (std::uint32_t i = 0; i < 64; ++i) EXPECT_EQ(DivideBy63(i * 255), Expand6[i]) << i;
}

TEST(CappedField, SaturatingSumsGiveTheSameColour) {
  // The blobs' colour depends on min(S, 255). Capping one term at 255 and
  // adding the rest with saturation keeps it, for a term up to 100000 (the
  // largest) and any rest the other capped terms can make.
  for (std::uint32_t term = 0; term <= 100000; ++term)
    for (std::uint32_t rest = 0; rest <= 4 * 255; ++rest)
      ASSERT_EQ(std::min<std::uint32_t>(std::min<std::uint32_t>(term, 255) + rest, 255),
                std::min<std::uint32_t>(term + rest, 255))
          << term << " " << rest;
}

TEST(TunnelOffset, SixteenBitOffsetReadsTheSameTexels) {
  // Offsets of 128 and more are taken to 128 + (offset - 128) mod 256: the
  // same texel row and column for every distance and angle, in 16 bits.
  auto check = [](std::int32_t offset) {
    const std::int32_t o16 = offset < 128 ? offset : 128 + ((offset - 128) & 255);
    ASSERT_LT(o16, 384);
    for (std::int32_t d = 0; d < 256; ++d)
      ASSERT_EQ((d + o16) & 255, std::int32_t(std::uint32_t(d + offset) % 256)) << offset;
    for (std::int32_t a = -128; a <= 128; ++a)
      ASSERT_EQ(std::abs(a + o16) & 255, std::int32_t(std::uint32_t(std::abs(a + offset)) % 256))
          << offset << " " << a;
  };
  for (std::int32_t offset = 0; offset < 70000; ++offset) check(offset);
  for (std::int32_t offset : {219902326, 2147483647 - 255, 1 << 30}) check(offset);
}

TEST(StencilRuns, ARunOfStencilRowsIsARunOfScreenRows) {
  // Screen row k of a span takes stencil row ceil((k + 1) n / span) - 1;
  // the first screen row taking a stencil row of i or more is
  // floor(i x span / n), for every stencil height and span the tables hold.
  for (int n = 1; n < 256; ++n)
    for (int span = 1; span < 256; ++span) {
      int k = 0;
      for (int i = 0; i <= n; ++i) {
        while (k < span && ((k + 1) * n - 1) / span < i) ++k;
        ASSERT_EQ(k, i * span / n) << "n " << n << " span " << span << " row " << i;
      }
    }
}

TEST(Rounding, IntegersAsTheLibraryRoundsThem) {
  const long double cases[] = {0.0L,      0.5L,      1.5L,      2.5L,       -0.5L,
                               -1.5L,     -2.5L,     0.49999999999999999L,   1e18L,
                               -1e18L,    4294967295.5L, 2147483647.5L, -2147483648.5L,
                               123456.75L, -7.25L,   9.2233720368547758e18L, -9.2233720368547758e18L};
  for (long double v : cases) {
    EXPECT_EQ(RoundInt64(v), std::llrint(v)) << static_cast<double>(v);
    EXPECT_EQ(RoundInt32(v), static_cast<std::int32_t>(static_cast<std::uint32_t>(std::llrint(v))));
  }
  std::uint64_t s = 88172645463325252u;
  for (int i = 0; i < 1000000; ++i) {
    s ^= s << 13, s ^= s >> 7, s ^= s << 17;
    const long double v = static_cast<long double>(static_cast<std::int64_t>(s)) / static_cast<long double>(std::uint64_t(1) << (i % 40));
    ASSERT_EQ(RoundInt64(v), std::llrint(v)) << static_cast<double>(v);
  }
}

#if DEMO_HAVE_SSE2
TEST(VectorSine, WithinItsBoundOfTheExtendedSine) {
  // The bars' edges trust it to 1e-13: densely over the bars' angles, more
  // thinly out to 1e6, and close to every multiple of pi/2 there, where the
  // reduction cancels most.
  auto error = [](double x) {
    alignas(16) double out[2];
    _mm_store_pd(out, VectorSine(_mm_set_pd(-x, x)));
    return std::max(std::fabs(out[0] - static_cast<double>(sinl(x))),
                    std::fabs(out[1] + static_cast<double>(sinl(x))));
  };
#ifdef NDEBUG
  constexpr int Step = 1;
#else
  constexpr int Step = 8;  // the sanitizer build samples more thinly
#endif
  double worst = 0;
  for (int i = 0; i <= 4000000; i += Step) worst = std::max(worst, error(i * 1e-5));
  for (int i = 0; i <= 2000000; i += Step) worst = std::max(worst, error(i * 0.4999999));
  for (int n = 0; n < 636000; n += 7 * Step)
    for (double d : {-1e-9, 0.0, 1e-9})
      worst = std::max(worst, error(static_cast<double>(n * 1.5707963267948966192313216916397514L) + d));
  EXPECT_LT(worst, 1e-13);
}
#endif

}  // namespace
