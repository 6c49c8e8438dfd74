// The software form of the torus's extended-precision expressions against
// the x87 hardware: wide random operands, and operands built to put the
// exact result next to a float rounding boundary, where doubles alone round
// differently and the software form must notice and work it out exactly.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "long_double.h"
#include "runtime/_extendedops.h"

namespace {

using Hw = ExtendedOnHardware;
using Sw = ExtendedInSoftware;

// Checks by bit pattern that ExtendedInSoftware gives what ExtendedOnHardware gives for the same
// operands; comparing bits also tells 0 from -0. A generator with a fixed seed, Floats, supplies
// the operands, so every run sees the same ones. The table Expressions pairs each operation with a
// function that draws its operands and, for some, a plain double version. The main test runs every
// entry Cases times, counts software results that differ and requires the double version to differ
// at least once. The other tests cover sums, roots, float rounding and integer quotients; all need
// x87 hardware and skip without it.
std::uint32_t Bits(float v) {
  std::uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

class Floats {
 public:
  // A linear congruential step modulo 2^64. Its low bits repeat with short periods, bit 0 merely
  // alternating, so the output mixes higher bits into them.
  std::uint64_t Next64() {
    state_ = state_ * 6364136223846793005u + 1442695040888963407u;
    return state_ ^ (state_ >> 29);
  }
  int Below(int n) { return static_cast<int>((Next64() >> 20) % static_cast<std::uint64_t>(n)); }
  // A float of `bits` significant bits (1..24) times 2^[low, high], either sign.
  float Next(int bits, int low, int high) {
    const std::uint64_t r = Next64();
    // 24 random bits with the top one set, divided by 2^23, give a value in [1, 2) that a float
    // holds exactly. Bit 0 of r is not among them and is free for the sign.
    const float m = static_cast<float>((r >> 40) | (std::uint64_t{1} << 23)) / float(1 << 23);
    // Cuts m to its leading bits: with bits = 3, m = 1.8 becomes floor(7.2) / 4 = 1.75.
    const float kept = std::ldexp(std::floor(std::ldexp(m, bits - 1)), 1 - bits);
    const float v = std::ldexp(kept, low + Below(high - low + 1));
    return (r & 1) ? -v : v;
  }
  // Mostly full mantissas, some of few bits (exact ties), wide exponents.
  float Any() {
    // Case 2 reaches float subnormals at 2^-140 and products of about 2^240, far outside the float
    // range, so overflow and underflow of the final rounding are drawn too.
    switch (Below(4)) {
      case 0: return Next(24, -30, 30);
      case 1: return Next(1 + Below(6), -12, 12);
      case 2: return Next(24, -140, 120);
      default: return Next(24, -4, 8);
    }
  }
  // Half a unit in the last place of c times (1 + e) and (1 - e): their
  // product lies just below the float midpoint next to c, by a 48-bit tail.
  void NearHalf(float c, float& a, float& b) {
    // frexp puts |c| in [0.5, 1) x 2^exponent, so its last place is 2^(exponent - 24) and half of
    // that 2^(exponent - 25). For c = 1 the exponent is 1 and the half 2^-24.
    int exponent = 0;
    std::frexp(c, &exponent);
    // e runs from 2^-23 to 1 in multiples of 2^-23, so 1 + e and 1 - e are exact floats.
    const float e = std::ldexp(float(1 + Below(1 << 12)), -12 - Below(12));
    a = std::ldexp(1.0f + e, exponent - 25);
    b = (Next64() & 2) ? 1.0f - e : 1.0f + e;
  }

 private:
  std::uint64_t state_ = 20261225;
};

constexpr int Cases = 300000;

TEST(SoftExtended, SumsRootsAndFloatRoundingMatchTheHardware) {
  if (!HardwareIsX87) GTEST_SKIP() << "the reference is the x87 extended type";
  Floats r;
  int mismatches = 0;
  for (int i = 0; i < Cases; ++i) {
    const std::uint64_t bits = r.Next64() | (std::uint64_t{1} << 63);
    const long double a = std::ldexp(static_cast<long double>(bits), r.Below(161) - 80 - 63) * ((bits & 2) ? -1 : 1);
    // b near a in size (cancellations), or far (sticky bits), or of few bits.
    const int shift = r.Below(3) == 0 ? r.Below(4) : r.Below(140);
    // A shift of 0 leaves equal sizes, so the sum or the difference can cancel almost entirely;
    // well beyond 64, b lies below a's last place and matters only to the rounding.
    long double b = std::ldexp(a, -shift) * ((r.Next64() & 1) ? -1 : 1);
    if (r.Below(2)) b = std::nextafter(b, 0.0L) + std::ldexp(static_cast<long double>(r.Next64() >> 60), r.Below(60) - 60) * b;
    const SoftExtended sa = FromLongDouble(a), sb = FromLongDouble(b);
    if (ToLongDouble(sa + sb) != a + b) ++mismatches;
    if (ToLongDouble(sa - sb) != a - b) ++mismatches;
    if (ToLongDouble(Sqrt(FromLongDouble(std::fabs(a)))) != sqrtl(std::fabs(a))) ++mismatches;
    if (Bits(ToFloat(sa)) != Bits(static_cast<float>(a))) ++mismatches;
  }
  EXPECT_EQ(mismatches, 0);
  // Float ties, float subnormals and the ends of the float range, exact squares.
  for (long double v : {1.0L + 0x1p-24L, 1.0L + 0x3p-24L, 1.0L + 0x1p-24L + 0x1p-63L, 0x1p-149L, 0x1p-150L,
                        0x1.8p-150L, 0x1p-151L, 0x1.fffffep-127L, 0x1.ffffffp127L, 0x1.fffffefp127L, 0x1p128L,
                        -0x1.0000018p-130L, 6.25L, 0x1p-200L, 1e30L}) {
    // Ties in the list go to even: 1 + 2^-24 becomes 1, and 2^-150, half the smallest subnormal,
    // becomes 0, while 0x1.8p-150 becomes 2^-149. 0x1.ffffffp127 lies halfway between the largest
    // float and 2^128 and becomes infinity.
    EXPECT_EQ(Bits(ToFloat(FromLongDouble(v))), Bits(static_cast<float>(v))) << static_cast<double>(v);
    EXPECT_EQ(ToLongDouble(Sqrt(FromLongDouble(std::fabs(v)))), sqrtl(std::fabs(v))) << static_cast<double>(v);
  }
  EXPECT_EQ(ToLongDouble(FromLongDouble(3.0L) + FromLongDouble(-3.0L)), 0.0L);
}

// Float rounding where the float's precision ends: exponents -152 to -120
// (24 places down to -126, then fewer, then none) and the top of the range,
// with mantissas of every kind and ones whose dropped bits lie just off, on
// or at the half for each number of places kept.
TEST(SoftExtended, FloatRoundingAtTheEndsOfTheFloatRangeMatchesTheHardware) {
  if (!HardwareIsX87) GTEST_SKIP() << "the reference is the x87 extended type";
  Floats r;
  std::vector<int> exponents;
  for (int e = -152; e <= -120; ++e) exponents.push_back(e);
  for (int e = 124; e <= 128; ++e) exponents.push_back(e);
  for (int e : exponents) {
    SCOPED_TRACE(testing::Message() << "exponent " << e);
    int mismatches = 0;
    std::uint64_t first = 0;
    for (int i = 0; i < 20000; ++i) {
      std::uint64_t m = r.Next64() | (std::uint64_t{1} << 63);
      if (i % 2 == 1) {
        // The bits below place 23, 24 or 25 a half, or a unit either side of it.
        const int rest = 39 + r.Below(3);
        const std::uint64_t half = std::uint64_t{1} << (rest - 1);
        m = (m >> rest << rest) | half;
        if (r.Below(3) == 0) m -= 1;
        if (r.Below(3) == 0) m += 2;
        m |= std::uint64_t{1} << 63;
      }
      const SoftExtended v = SoftExtended::FromParts((m & 4) != 0, m, e);
      if (Bits(ToFloat(v)) != Bits(static_cast<float>(ToLongDouble(v)))) {
        if (mismatches++ == 0) first = m;
      }
    }
    EXPECT_EQ(mismatches, 0) << "first at mantissa 0x" << std::hex << first;
  }
}

// Each expression of operands drawn by `draw`, software against hardware;
// `naive` counts what plain doubles get wrong, so that the test shows the
// hard cases are there.
struct Expression {
  const char* name;
  std::function<std::uint32_t(const float*, bool software)> value;
  std::function<void(Floats&, float*)> draw;
  std::function<std::uint32_t(const float*)> naive;
};

// Two 24-bit mantissas multiply to at most 48 bits, so a product of two widened floats is exact in
// a double. What the naive forms lose is lost in the sums, which round to 53 bits and then again
// to float.
double D(float v) { return v; }

const Expression Expressions[] = {
    {"ProductSum with c",
     [](const float* o, bool s) {
       return Bits(s ? Sw::ProductSum(o[0], o[1], o[2], o[3], o[4], o[5], o[6])
                     : Hw::ProductSum(o[0], o[1], o[2], o[3], o[4], o[5], o[6]));
     },
     [](Floats& r, float* o) {
       for (int k = 0; k < 7; ++k) o[k] = r.Any();
       if (r.Below(2)) {  // c + just under half its last place + small tails
         o[6] = r.Next(24, -8, 8);
         r.NearHalf(o[6], o[0], o[1]);
         // For c = 1 the half unit is 2^-24, while each product of two of these operands lies
         // between 2^-80 and 2^-38. The smallest vanish from a double sum near 1, though they can
         // decide on which side of the midpoint it falls.
         for (int k = 2; k < 6; ++k) o[k] = r.Next(24, -40, -20) * std::fabs(o[6]);
       }
     },
     [](const float* o) {
       return Bits(float(((D(o[0]) * o[1] + D(o[2]) * o[3]) + D(o[4]) * o[5]) + o[6]));
     }},
    {"ProductSums, a matrix's three columns",
     [](const float* o, bool s) {
       float m[4][4], out[3];
       for (int k = 0; k < 16; ++k) m[k / 4][k % 4] = o[k];
       (s ? Sw::ProductSums : Hw::ProductSums)(m, o[16], o[17], o[18], out);
       // Folds three results into one word. The factors are odd, so a change in a single column
       // always changes the word; the naive form has to use the same 3, 5 and 7.
       return Bits(out[0]) * 3 + Bits(out[1]) * 5 + Bits(out[2]) * 7;
     },
     [](Floats& r, float* o) {
       for (int k = 0; k < 19; ++k) o[k] = r.Any();
       if (r.Below(2)) {  // column j: m[3][j] + x m[0][j] just under a midpoint, small tails
         const int j = r.Below(3);
         o[12 + j] = r.Next(24, -8, 8);
         r.NearHalf(o[12 + j], o[16], o[j]);
         o[17] = r.Next(24, -2, 2), o[18] = r.Next(24, -2, 2);
         o[4 + j] = r.Next(24, -40, -20) * std::fabs(o[12 + j]);
         o[8 + j] = r.Next(24, -40, -20) * std::fabs(o[12 + j]);
       }
     },
     [](const float* o) {
       std::uint32_t h = 0;
       for (int j = 0; j < 3; ++j)
         h += Bits(float(((D(o[16]) * o[j] + D(o[17]) * o[4 + j]) + D(o[18]) * o[8 + j]) + o[12 + j])) *
              std::uint32_t(3 + 2 * j);
       return h;
     }},
    {"ProductSum",
     [](const float* o, bool s) {
       return Bits(s ? Sw::ProductSum(o[0], o[1], o[2], o[3], o[4], o[5])
                     : Hw::ProductSum(o[0], o[1], o[2], o[3], o[4], o[5]));
     },
     [](Floats& r, float* o) {
       for (int k = 0; k < 6; ++k) o[k] = r.Any();
       if (r.Below(2)) {
         // The factor 1 makes the first product the value c itself, exactly.
         o[0] = r.Next(24, -8, 8), o[1] = 1;
         r.NearHalf(o[0], o[2], o[3]);
         o[4] = r.Next(24, -50, -30) * std::fabs(o[0]);
       }
     },
     [](const float* o) { return Bits(float((D(o[0]) * o[1] + D(o[2]) * o[3]) + D(o[4]) * o[5])); }},
    {"ProductPlus",
     [](const float* o, bool s) {
       return Bits(s ? Sw::ProductPlus(o[0], o[1], o[2]) : Hw::ProductPlus(o[0], o[1], o[2]));
     },
     [](Floats& r, float* o) {
       for (int k = 0; k < 3; ++k) o[k] = r.Any();
       if (r.Below(2)) r.NearHalf(o[0], o[1], o[2]);
     },
     [](const float* o) { return Bits(float(o[0] + D(o[1]) * o[2])); }},
    {"ProductDifference",
     [](const float* o, bool s) {
       return Bits(s ? Sw::ProductDifference(o[0], o[1], o[2], o[3]) : Hw::ProductDifference(o[0], o[1], o[2], o[3]));
     },
     [](Floats& r, float* o) {
       for (int k = 0; k < 4; ++k) o[k] = r.Any();
       if (r.Below(2)) {
         o[1] = 1;
         r.NearHalf(o[0], o[2], o[3]);
         // The operation subtracts, so the sign turned here makes it c + a b again.
         o[2] = -o[2];
       }
     },
     [](const float* o) { return Bits(float(D(o[0]) * o[1] - D(o[2]) * o[3])); }},
    {"Difference",
     [](const float* o, bool s) { return Bits(s ? Sw::Difference(o[0], o[1]) : Hw::Difference(o[0], o[1])); },
     [](Floats& r, float* o) { o[0] = r.Any(), o[1] = r.Any(); }, nullptr},
    {"Quotient",
     [](const float* o, bool s) { return Bits(s ? Sw::Quotient(o[0], o[1]) : Hw::Quotient(o[0], o[1])); },
     [](Floats& r, float* o) { o[0] = r.Any(), o[1] = r.Any(); }, nullptr},
    {"Length",
     [](const float* o, bool s) { return Bits(s ? Sw::Length(o[0], o[1], o[2]) : Hw::Length(o[0], o[1], o[2])); },
     [](Floats& r, float* o) {
       for (int k = 0; k < 3; ++k) o[k] = r.Any();
       if (r.Below(2)) {  // sqrt(x^2 + y^2) = x + y^2 / 2x, about half a unit over x
         o[0] = std::fabs(r.Next(24, -8, 8));
         o[1] = o[0] * std::ldexp(1.0f + r.Next(24, -12, -2), -12);
         // Adds about x t^2 / 2 with t below 2^-24, under 2^-49 of x: invisible in a float, but
         // enough to tip a midpoint.
         o[2] = o[0] * r.Next(24, -40, -25);
       }
     },
     nullptr},
    {"ScaledQuotientPlus",
     [](const float* o, bool s) {
       return Bits(s ? Sw::ScaledQuotientPlus(o[0], o[1], o[2], o[3]) : Hw::ScaledQuotientPlus(o[0], o[1], o[2], o[3]));
     },
     [](Floats& r, float* o) {
       o[0] = r.Below(2) ? r.Any() : 160, o[1] = r.Below(2) ? r.Next(8, -2, 8) : -100;
       o[2] = r.Any(), o[3] = r.Any();
       if (r.Below(2)) o[3] = r.Next(3, 0, 8), o[2] = r.Next(12, -4, 8);  // few-bit quotients: ties
     },
     nullptr},
    {"CrossBelowZero",
     [](const float* o, bool s) {
       return std::uint32_t(s ? Sw::CrossBelowZero(o[0], o[1], o[2], o[3], o[4], o[5], o[6], o[7])
                              : Hw::CrossBelowZero(o[0], o[1], o[2], o[3], o[4], o[5], o[6], o[7]));
     },
     [](Floats& r, float* o) {
       // Few bits and near exponents: many exactly zero or nearly.
       const bool near = r.Below(2);
       // 2 to 5 bits and exponents of -2 to 2 keep both products exact and often equal, for a
       // cross of exactly 0; the nextafter below then moves one operand by a single unit to land
       // beside it.
       for (int k = 0; k < 8; ++k) o[k] = near ? r.Next(2 + r.Below(4), -2, 2) : r.Any();
       if (near && r.Below(2)) o[7] = std::nextafter(o[7], 1.0f);
       if (r.Below(3) == 0) {  // (x - tiny) 1 - x 1: a double loses the tiny
         o[0] = o[4] = r.Next(24, -4, 4);
         // The exact cross is -tiny, about 2^-54 to 2^-63 of x: too small for a double's 53 bits,
         // which yield 0, but within reach of the 64 of the extended type.
         o[1] = o[0] * std::ldexp(1.0f, -54 - r.Below(10)) * ((r.Below(2)) ? 1.0f : 1.5f);
         o[2] = o[6] = 1, o[3] = o[5] = o[7] = 0;
       }
     },
     [](const float* o) {
       return std::uint32_t(!((D(o[0]) - o[1]) * (D(o[2]) - o[3]) - (D(o[4]) - o[5]) * (D(o[6]) - o[7]) >= 0));
     }},
    {"RoundProduct",
     [](const float* o, bool s) { return std::uint32_t(s ? Sw::RoundProduct(o[0], 127) : Hw::RoundProduct(o[0], 127)); },
     [](Floats& r, float* o) { o[0] = r.Below(2) ? r.Next(24, -10, 0) : float(r.Below(255)) / 254; }, nullptr},
    {"Round",
     [](const float* o, bool s) { return std::uint32_t(s ? Sw::Round(o[0]) : Hw::Round(o[0])); },
     [](Floats& r, float* o) { o[0] = r.Next(24, -10, 24); }, nullptr},
    {"Cosine",
     [](const float* o, bool s) {
       const float a = o[0];
       auto exact = [=] { return cosl(static_cast<long double>(a)); };
       auto approx = [=] { return std::cos(double(a)); };
       return Bits(s ? Sw::Transcendental(exact, approx, 1) : Hw::Transcendental(exact, approx, 1));
     },
     [](Floats& r, float* o) { o[0] = r.Next(24, -12, 4); }, nullptr},
};

TEST(SoftExtended, TorusExpressionsInSoftwareRoundAsTheHardware) {
  if (!HardwareIsX87) GTEST_SKIP() << "the reference is the x87 extended type";
  for (const Expression& e : Expressions) {
    SCOPED_TRACE(e.name);
    Floats r;
    int mismatches = 0, naive = 0;
    float o[20];
    for (int i = 0; i < Cases; ++i) {
      e.draw(r, o);
      const std::uint32_t hardware = e.value(o, false);
      // Every mismatch is counted, but only the first three print their operands.
      if (e.value(o, true) != hardware && ++mismatches <= 3) {
        ADD_FAILURE() << o[0] << " " << o[1] << " " << o[2] << " " << o[3] << " " << o[4] << " " << o[5];
      }
      if (e.naive && e.naive(o) != hardware) ++naive;
    }
    EXPECT_EQ(mismatches, 0);
    if (e.naive) {
      // Zero here would mean that the draws no longer reach the hard cases, so that the agreement
      // above proves little.
      EXPECT_GT(naive, 0) << "no operand here where doubles alone round differently";
    }
  }
}

TEST(SoftExtended, RoundedQuotientsOfIntegersInSoftwareAreTheHardwares) {
  if (!HardwareIsX87) GTEST_SKIP() << "the reference is the x87 extended type";
  int mismatches = 0;
  for (std::int32_t b = 1; b <= 64; ++b)
    for (std::int32_t a = -3000; a <= 3000; ++a)
      if (Sw::RoundQuotient(a, b) != Hw::RoundQuotient(a, b)) ++mismatches;
  Floats r;
  for (int i = 0; i < Cases; ++i) {
    const auto a = static_cast<std::int32_t>(static_cast<std::uint32_t>(r.Next64()));
    const std::int32_t b = 1 + static_cast<std::int32_t>(r.Next64() >> (33 + r.Below(31)));
    if (Sw::RoundQuotient(a, b) != Hw::RoundQuotient(a, b)) ++mismatches;
  }
  // The first two are the ends of the int32 range; divided by 131072 the others give exact halves,
  // 1.5 and -2.5.
  for (std::int32_t a : {-2147483647 - 1, 2147483647, 65536 * 3, -65536 * 5})
    for (std::int32_t b : {1, 2, 2147483647, 131072, 10})
      if (Sw::RoundQuotient(a, b) != Hw::RoundQuotient(a, b)) ++mismatches;
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
