#include "yuv.h"

#include <cstring>
#include <initializer_list>

#include "pixel_format.h"

// The block loops' widest form: AVX-512 (with its byte permutes and
// dot products), built for it and chosen at run time.
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define YUV_AVX512 1
#else
#define YUV_AVX512 0
#endif

namespace render {

namespace {

// One pixel's luma, and a 2 x 2 block's chroma from the sums of its four
// pixels (0..1020 each). The vector loop reaches the same integers.
inline std::uint8_t Luma(std::int32_t r, std::int32_t g, std::int32_t b) {
  return static_cast<std::uint8_t>((11966 * r + 40254 * g + 4064 * b + (16 << 16) + (1 << 15)) >> 16);
}
inline std::uint8_t BlueDifference(std::int32_t r4, std::int32_t g4, std::int32_t b4) {
  return static_cast<std::uint8_t>((-6597 * r4 - 22187 * g4 + 28784 * b4 + (128 << 18) + (1 << 17)) >> 18);
}
inline std::uint8_t RedDifference(std::int32_t r4, std::int32_t g4, std::int32_t b4) {
  return static_cast<std::uint8_t>((28784 * r4 - 26148 * g4 - 2636 * b4 + (128 << 18) + (1 << 17)) >> 18);
}

// The 2 x 2 blocks of one row pair from column `x` (even) to the padded
// width `w`; `row1` null and columns from `width` on are black.
void PairScalar(const std::uint8_t* row0, const std::uint8_t* row1, int x, int width, int w, std::uint8_t* y0,
                std::uint8_t* y1, std::uint8_t* u, std::uint8_t* v) {
  // Whole blocks first, read without a bound.
  if (row1 != nullptr) {
    for (; x + 2 <= width; x += 2) {
      const std::uint8_t* a = row0 + 3 * x;
      const std::uint8_t* b = row1 + 3 * x;
      y0[x] = Luma(a[0], a[1], a[2]);
      y0[x + 1] = Luma(a[3], a[4], a[5]);
      y1[x] = Luma(b[0], b[1], b[2]);
      y1[x + 1] = Luma(b[3], b[4], b[5]);
      const std::int32_t r4 = a[0] + a[3] + b[0] + b[3];
      const std::int32_t g4 = a[1] + a[4] + b[1] + b[4];
      const std::int32_t b4 = a[2] + a[5] + b[2] + b[5];
      u[x / 2] = BlueDifference(r4, g4, b4);
      v[x / 2] = RedDifference(r4, g4, b4);
    }
  }
  for (; x < w; x += 2) {
    std::int32_t r4 = 0, g4 = 0, b4 = 0;
    for (int dy = 0; dy < 2; ++dy) {
      const std::uint8_t* row = dy == 0 ? row0 : row1;
      std::uint8_t* ys = dy == 0 ? y0 : y1;
      for (int dx = 0; dx < 2; ++dx) {
        const bool inside = row != nullptr && x + dx < width;
        const std::int32_t r = inside ? row[(x + dx) * 3] : 0;
        const std::int32_t g = inside ? row[(x + dx) * 3 + 1] : 0;
        const std::int32_t b = inside ? row[(x + dx) * 3 + 2] : 0;
        ys[x + dx] = Luma(r, g, b);
        r4 += r;
        g4 += g;
        b4 += b;
      }
    }
    u[x / 2] = BlueDifference(r4, g4, b4);
    v[x / 2] = RedDifference(r4, g4, b4);
  }
}

#if DEMO_HAVE_SSE2
// 16-bit lanes alternating `low` and `high`: the coefficients of a pair.
inline __m128i Pairs(short low, short high) {
  return _mm_set_epi16(high, low, high, low, high, low, high, low);
}

// 32 RGB pixels (96 bytes) as their 8-bit planes: c[0..1] red, c[2..3]
// green, c[4..5] blue. Five rounds of interleaving the first half of the
// registers with the second take every third byte together.
inline void Deinterleave32(const std::uint8_t* p, __m128i c[6]) {
  for (int k = 0; k < 6; ++k) c[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
  for (int round = 0; round < 5; ++round) {
    const __m128i t0 = _mm_unpacklo_epi8(c[0], c[3]), t1 = _mm_unpackhi_epi8(c[0], c[3]);
    const __m128i t2 = _mm_unpacklo_epi8(c[1], c[4]), t3 = _mm_unpackhi_epi8(c[1], c[4]);
    const __m128i t4 = _mm_unpacklo_epi8(c[2], c[5]), t5 = _mm_unpackhi_epi8(c[2], c[5]);
    c[0] = t0, c[1] = t1, c[2] = t2, c[3] = t3, c[4] = t4, c[5] = t5;
  }
}

// Luma of 16 pixels. The coefficients halved (all are even) fit 16 bits, and
// (b, 33) x (2032, 16384) carries the rounding constant: (16 << 16) + (1 << 15)
// is 2 x 33 x 16384.
inline __m128i Luma16(__m128i r, __m128i g, __m128i b) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i rg = Pairs(5983, 20127);
  const __m128i bk = Pairs(2032, 16384);
  const __m128i k33 = _mm_set1_epi8(33);
  const auto four = [&](__m128i pairs, __m128i blues) {
    return _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(pairs, rg), _mm_madd_epi16(blues, bk)), 15);
  };
  const __m128i rgLow = _mm_unpacklo_epi8(r, g), rgHigh = _mm_unpackhi_epi8(r, g);
  const __m128i bLow = _mm_unpacklo_epi8(b, k33), bHigh = _mm_unpackhi_epi8(b, k33);
  const __m128i y0 = four(_mm_unpacklo_epi8(rgLow, zero), _mm_unpacklo_epi8(bLow, zero));
  const __m128i y1 = four(_mm_unpackhi_epi8(rgLow, zero), _mm_unpackhi_epi8(bLow, zero));
  const __m128i y2 = four(_mm_unpacklo_epi8(rgHigh, zero), _mm_unpacklo_epi8(bHigh, zero));
  const __m128i y3 = four(_mm_unpackhi_epi8(rgHigh, zero), _mm_unpackhi_epi8(bHigh, zero));
  return _mm_packus_epi16(_mm_packs_epi32(y0, y1), _mm_packs_epi32(y2, y3));
}

// The sums of 2 x 2 blocks of one channel over 8 columns of two rows (8-bit
// halves widened), one in the low half of each 32-bit lane.
inline __m128i BlockSums(__m128i top, __m128i bottom) {
  const __m128i s = _mm_add_epi16(top, bottom);
  return _mm_add_epi32(_mm_and_si128(s, _mm_set1_epi32(0xFFFF)), _mm_srli_epi32(s, 16));
}

// Chroma of 4 blocks from their sums: (r4, g4) and (b4, 2056) pairs, the
// second carrying the rounding constant (128 << 18) + (1 << 17) = 2056 x 16384.
inline void Chroma4(__m128i r4, __m128i g4, __m128i b4, __m128i& cb, __m128i& cr) {
  const __m128i rg = _mm_or_si128(r4, _mm_slli_epi32(g4, 16));
  const __m128i bk = _mm_or_si128(b4, Pairs(0, 2056));
  cb = _mm_srai_epi32(
      _mm_add_epi32(_mm_madd_epi16(rg, Pairs(-6597, -22187)), _mm_madd_epi16(bk, Pairs(28784, 16384))), 18);
  cr = _mm_srai_epi32(
      _mm_add_epi32(_mm_madd_epi16(rg, Pairs(28784, -26148)), _mm_madd_epi16(bk, Pairs(-2636, 16384))), 18);
}

// 32 columns of a row pair: 64 luma samples and 16 of each chroma.
inline void Block32(const std::uint8_t* row0, const std::uint8_t* row1, std::uint8_t* y0, std::uint8_t* y1,
                    std::uint8_t* u, std::uint8_t* v) {
  __m128i a[6], b[6];
  Deinterleave32(row0, a);
  Deinterleave32(row1, b);
  for (int half = 0; half < 2; ++half) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(y0 + 16 * half), Luma16(a[half], a[2 + half], a[4 + half]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(y1 + 16 * half), Luma16(b[half], b[2 + half], b[4 + half]));
  }
  const __m128i zero = _mm_setzero_si128();
  __m128i cb[4], cr[4];
  for (int q = 0; q < 4; ++q) {  // 8 columns each
    const int reg = q / 2;
    const auto widen = [&](__m128i x) {
      return q % 2 == 0 ? _mm_unpacklo_epi8(x, zero) : _mm_unpackhi_epi8(x, zero);
    };
    Chroma4(BlockSums(widen(a[reg]), widen(b[reg])), BlockSums(widen(a[2 + reg]), widen(b[2 + reg])),
            BlockSums(widen(a[4 + reg]), widen(b[4 + reg])), cb[q], cr[q]);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(u),
                   _mm_packus_epi16(_mm_packs_epi32(cb[0], cb[1]), _mm_packs_epi32(cb[2], cb[3])));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(v),
                   _mm_packus_epi16(_mm_packs_epi32(cr[0], cr[1]), _mm_packs_epi32(cr[2], cr[3])));
}
#endif

// `n` (1 or more) copies of `value` from `out`, in a few overlapping word
// stores: a block's run in its row.
inline void Repeat(std::uint8_t* out, std::uint8_t value, int n) {
  const std::uint64_t word = value * std::uint64_t{0x0101010101010101};
  if (n >= 8) {
    for (int i = 0; i + 8 < n; i += 8) std::memcpy(out + i, &word, 8);
    std::memcpy(out + n - 8, &word, 8);
  } else if (n >= 4) {
    std::memcpy(out, &word, 4);
    std::memcpy(out + n - 4, &word, 4);
  } else if (n >= 2) {
    std::memcpy(out, &word, 2);
    std::memcpy(out + n - 2, &word, 2);
  } else {
    *out = value;
  }
}

// Where the blocks' colours are read: the client image (a block's first
// pixel every 3 k bytes of its first row) or the back buffer the client
// image shows (a pixel a block, 5-6-5 or 0x00RRGGBB).
enum class From { Client, Picture16, Picture32 };
struct Source {
  From from;
  const std::uint8_t* first;  // the first block's first pixel
  std::size_t pitch;          // from one block row's first pixel to the next's
  std::size_t stride;         // from one block's first pixel to the next's
};

// A block's colour, widened as the hosts' stretch widens the back buffer's.
inline void ColourAt(From from, const std::uint8_t* p, std::int32_t& r, std::int32_t& g, std::int32_t& b) {
  std::uint32_t c = 0;
  if (from == From::Client) {
    r = p[0], g = p[1], b = p[2];
    return;
  }
  if (from == From::Picture16) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    c = host::From565(v);
  } else {
    std::memcpy(&c, p, 4);
  }
  r = static_cast<std::int32_t>(c >> 16 & 0xFF), g = static_cast<std::int32_t>(c >> 8 & 0xFF),
  b = static_cast<std::int32_t>(c & 0xFF);
}

// A block row's first luma row and first chroma rows from its blocks'
// colours: a uniform 2 x 2 sample sums to 4 times its pixel.
void BlockRowPortable(From from, const std::uint8_t* p, std::size_t stride, int columns, int k, std::uint8_t* y,
                      std::uint8_t* u, std::uint8_t* v) {
  const int half = k / 2;
  for (int c = 0; c < columns; ++c, p += stride) {
    std::int32_t r, g, b;
    ColourAt(from, p, r, g, b);
    Repeat(y + c * k, Luma(r, g, b), k);
    Repeat(u + c * half, BlueDifference(4 * r, 4 * g, 4 * b), half);
    Repeat(v + c * half, RedDifference(4 * r, 4 * g, 4 * b), half);
  }
}

#if YUV_AVX512
#define YUV_AVX512_TARGET gnu::target("avx512f,avx512bw,avx512vbmi,avx512vnni")
// GCC 12's own AVX-512 headers make their undefined registers by
// self-assignment, which this warning takes for a read.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

bool HasAvx512() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vnni");
  }();
  return has;
}

// Byte permutes of 16 blocks of 2 x 2 (96 bytes of a row: block i's first
// pixel at 6 i) and of the results. Each 32-bit lane of a source gets its
// pixel as (r, g, b, g); a result's sample is byte 2 of its lane.
// The same results from 32 back-buffer pixels at 16 bits, pixel p of them in
// register p % 4 / 2, lane p / 4 * 2 + p % 2 (as they lie in 64-bit words).
struct Permutes {
  alignas(64) std::uint8_t rgbg[64], luma[64], chroma[64], luma565[64], chroma565[64];
  Permutes() {
    const auto at565 = [](int p) { return (p % 4 / 2) * 64 + (p / 4 * 2 + p % 2) * 4 + 2; };
    for (int j = 0; j < 64; ++j) {
      const int i = j / 4, component = j % 4 == 3 ? 1 : j % 4;  // lane, and what goes in its byte
      rgbg[j] = static_cast<std::uint8_t>(6 * i + component);
      const int pixel = j / 2;  // each luma sample twice, from two registers of 16
      luma[j] = static_cast<std::uint8_t>((pixel / 16) * 64 + (pixel % 16) * 4 + 2);
      chroma[j] = static_cast<std::uint8_t>(((j % 32) / 16) * 64 + (j % 16) * 4 + 2);
      luma565[j] = static_cast<std::uint8_t>(at565(pixel));
      chroma565[j] = static_cast<std::uint8_t>(at565(j % 32));
    }
  }
};

// The first `n` bytes of a register (0 .. 64).
inline __mmask64 FirstBytes(int n) { return n <= 0 ? 0 : n >= 64 ? ~__mmask64{0} : (__mmask64{1} << n) - 1; }

// One 32-bit lane of (low, high) coefficient pairs.
[[YUV_AVX512_TARGET]] inline __m512i Coefficients(int low, int high) {
  return _mm512_set1_epi32(static_cast<int>((static_cast<std::uint32_t>(high) << 16) | (low & 0xFFFF)));
}

// Luma and chroma of 16 blocks as 32-bit sums, from their pixels (r, g, b,
// g): 16-bit (r, b) and (g, g) pairs, so that Luma's green coefficient
// 40254, which does not fit 16 bits, goes in two halves; the chroma at a
// quarter of the 2 x 2 sums' scale, whose >> 18 it equals. Each sum lies in
// 0 .. 2^24, so byte 2 is the sample.
[[YUV_AVX512_TARGET]] inline void Sums16(__m512i rgbg, __m512i& y, __m512i& u, __m512i& v) {
  const __m512i rb = _mm512_and_si512(rgbg, _mm512_set1_epi32(0x00FF00FF));
  const __m512i gg = _mm512_srli_epi16(rgbg, 8);
  y = _mm512_dpwssd_epi32(_mm512_dpwssd_epi32(_mm512_set1_epi32((16 << 16) + (1 << 15)), rb, Coefficients(11966, 4064)),
                          gg, Coefficients(20127, 20127));
  const __m512i half = _mm512_set1_epi32((128 << 16) + (1 << 15));
  u = _mm512_dpwssd_epi32(_mm512_dpwssd_epi32(half, rb, Coefficients(-6597, 28784)), gg, Coefficients(-22187, 0));
  v = _mm512_dpwssd_epi32(_mm512_dpwssd_epi32(half, rb, Coefficients(28784, -2636)), gg, Coefficients(-26148, 0));
}

// 16 blocks of 2 x 2 from the 96 bytes of their first row (fewer under a
// mask): `low` the first 64, `high` the rest.
[[YUV_AVX512_TARGET]] inline void Pairs16(__m512i low, __m512i high, const Permutes& k, __m512i& y, __m512i& u,
                                           __m512i& v) {
  Sums16(_mm512_permutex2var_epi8(low, _mm512_load_si512(k.rgbg), high), y, u, v);
}

// The back buffer's 5-6-5 fields widened as host::From565 widens them, as
// one byte permute's 128 entries: a 5-bit field's from 0, a 6-bit one's from 64.
struct Widen565 {
  alignas(64) std::uint8_t five[64] = {}, six[64];
  Widen565() {
    for (int i = 0; i < 64; ++i) {
      if (i < 32) five[i] = static_cast<std::uint8_t>(host::From565(static_cast<std::uint16_t>(i << 11)) >> 16);
      six[i] = static_cast<std::uint8_t>(host::From565(static_cast<std::uint16_t>(i << 5)) >> 8);
    }
  }
};

// The first `n` (0 .. 16) of 16 back-buffer pixels from `p` as (r, g, b, g)
// lanes, the rest zero. A 5-6-5 pixel, zero-extended into its lane, has
// its fields' bits picked into the lane's bytes (red from bit 11, green
// from bit 5 twice, blue from bit 0), the bits above each field cleared and
// green's table chosen, then widened by one byte permute; a 0x00RRGGBB one
// is one shuffle of its bytes.
// Lanes of (r, g, b, g) from lanes whose bytes hold those 5-6-5 fields'
// bits at their bottom: (bits & fields) | tables, then one byte permute.
[[YUV_AVX512_TARGET]] inline __m512i Widened565(__m512i bits, const Widen565& widen) {
  const __m512i index =
      _mm512_ternarylogic_epi32(bits, _mm512_set1_epi32(0x3F1F3F1F), _mm512_set1_epi32(0x40004000), 0xEA);
  return _mm512_permutex2var_epi8(_mm512_load_si512(widen.five), index, _mm512_load_si512(widen.six));
}

template <From F>
[[YUV_AVX512_TARGET]] inline __m512i PictureRgbg(const std::uint8_t* p, int n, const Widen565& widen) {
  const __mmask16 lanes = static_cast<__mmask16>(FirstBytes(n));
  if constexpr (F == From::Picture32) {
    return _mm512_shuffle_epi8(_mm512_maskz_loadu_epi32(lanes, p),
                               _mm512_set4_epi32(0x0D0C0D0E, 0x0908090A, 0x05040506, 0x01000102));
  } else {
    const __m512i v = _mm512_cvtepu16_epi32(_mm512_castsi512_si256(_mm512_maskz_loadu_epi16(lanes, p)));
    return Widened565(_mm512_multishift_epi64_epi8(_mm512_set1_epi64(0x2520252B0500050B), v), widen);
  }
}

// A row of 2 x 2 blocks: both luma rows and the chroma row, 32 blocks at a
// time, the last ones under masks, which read and write only their bytes.
[[YUV_AVX512_TARGET]] void PairRowAvx512(const std::uint8_t* p, int columns, std::uint8_t* y0, std::uint8_t* y1,
                                         std::uint8_t* u, std::uint8_t* v) {
  static const Permutes k;
  const __m512i luma = _mm512_load_si512(k.luma), chroma = _mm512_load_si512(k.chroma);
  int c = 0;
  for (; c + 32 <= columns; c += 32) {
    const std::uint8_t* q = p + 6 * c;
    __m512i ya, ua, va, yb, ub, vb;
    Pairs16(_mm512_loadu_si512(q), _mm512_zextsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 64))),
            k, ya, ua, va);
    Pairs16(_mm512_loadu_si512(q + 96), _mm512_zextsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 160))),
            k, yb, ub, vb);
    const __m512i ys = _mm512_permutex2var_epi8(ya, luma, yb);
    _mm512_storeu_si512(y0 + 2 * c, ys);
    _mm512_storeu_si512(y1 + 2 * c, ys);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(u + c), _mm512_castsi512_si256(_mm512_permutex2var_epi8(ua, chroma, ub)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(v + c), _mm512_castsi512_si256(_mm512_permutex2var_epi8(va, chroma, vb)));
  }
  if (c == columns) return;
  const int n = columns - c, bytes = 6 * n;
  const std::uint8_t* q = p + 6 * c;
  __m512i ya, ua, va, yb, ub, vb;
  Pairs16(_mm512_maskz_loadu_epi8(FirstBytes(bytes), q), _mm512_maskz_loadu_epi8(FirstBytes(bytes - 64), q + 64), k, ya,
          ua, va);
  Pairs16(_mm512_maskz_loadu_epi8(FirstBytes(bytes - 96), q + 96),
          _mm512_maskz_loadu_epi8(FirstBytes(bytes - 160), q + 160), k, yb, ub, vb);
  const __mmask64 twice = FirstBytes(2 * n), once = FirstBytes(n);
  const __m512i ys = _mm512_permutex2var_epi8(ya, luma, yb);
  _mm512_mask_storeu_epi8(y0 + 2 * c, twice, ys);
  _mm512_mask_storeu_epi8(y1 + 2 * c, twice, ys);
  _mm512_mask_storeu_epi8(u + c, once, _mm512_permutex2var_epi8(ua, chroma, ub));
  _mm512_mask_storeu_epi8(v + c, once, _mm512_permutex2var_epi8(va, chroma, vb));
}

// The same from a back-buffer row, a pixel a block.
template <From F>
[[YUV_AVX512_TARGET]] void PairRowPictureAvx512(const std::uint8_t* p, int columns, const Widen565& widen,
                                                std::uint8_t* y0, std::uint8_t* y1, std::uint8_t* u, std::uint8_t* v) {
  static const Permutes k;
  constexpr int bytes = F == From::Picture32 ? 4 : 2;
  const __m512i luma = _mm512_load_si512(F == From::Picture16 ? k.luma565 : k.luma);
  const __m512i chroma = _mm512_load_si512(F == From::Picture16 ? k.chroma565 : k.chroma);
  for (int c = 0; c < columns; c += 32) {
    const int n = columns - c;
    __m512i ya, ua, va, yb, ub, vb;
    if constexpr (F == From::Picture16) {
      // One load of 32 pixels; each of two picks takes two pixels of every 64-bit word.
      const __m512i raw = _mm512_maskz_loadu_epi16(static_cast<__mmask32>(FirstBytes(n)), p + bytes * c);
      Sums16(Widened565(_mm512_multishift_epi64_epi8(_mm512_set1_epi64(0x1510151B0500050B), raw), widen), ya, ua, va);
      Sums16(Widened565(_mm512_multishift_epi64_epi8(_mm512_set1_epi64(0x3530353B2520252B), raw), widen), yb, ub, vb);
    } else {
      Sums16(PictureRgbg<F>(p + bytes * c, n, widen), ya, ua, va);
      Sums16(PictureRgbg<F>(p + bytes * (c + 16), n - 16, widen), yb, ub, vb);
    }
    const __m512i ys = _mm512_permutex2var_epi8(ya, luma, yb);
    const __m512i us = _mm512_permutex2var_epi8(ua, chroma, ub), vs = _mm512_permutex2var_epi8(va, chroma, vb);
    if (n >= 32) {
      _mm512_storeu_si512(y0 + 2 * c, ys);
      _mm512_storeu_si512(y1 + 2 * c, ys);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(u + c), _mm512_castsi512_si256(us));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(v + c), _mm512_castsi512_si256(vs));
    } else {
      const __mmask64 twice = FirstBytes(2 * n), once = FirstBytes(n);
      _mm512_mask_storeu_epi8(y0 + 2 * c, twice, ys);
      _mm512_mask_storeu_epi8(y1 + 2 * c, twice, ys);
      _mm512_mask_storeu_epi8(u + c, once, us);
      _mm512_mask_storeu_epi8(v + c, once, vs);
    }
  }
}

// Larger blocks: each block row's samples from its blocks' first pixels
// (gathered, 16 at a time), then written out as runs of `multiple` bytes,
// 64 at a time, by byte permutes of those samples, into every row of the
// block row from the same register. Up to these sizes; larger ones take the
// portable loop.
constexpr int WideColumns = 512;  // blocks a row
constexpr int WideMultiple = 64;

// The permutes that spread samples into runs of `run` bytes: a 64-byte
// piece starting `phase` bytes into a run takes sample (phase + j) / run of
// the 64 loaded from the piece's first.
struct Runs {
  int run = 0;
  alignas(64) std::uint8_t index[WideMultiple][64];
  void Make(int length) {
    run = length;
    for (int phase = 0; phase < run; ++phase)
      for (int j = 0; j < 64; ++j) index[phase][j] = static_cast<std::uint8_t>((phase + j) / run);
  }
};

// `columns` samples from `values` as runs of runs.run bytes into `rows`
// rows `pitch` apart from `out`. `values` has 64 readable bytes past each
// piece's first sample.
[[YUV_AVX512_TARGET]] void SpreadRuns(const std::uint8_t* values, int columns, const Runs& runs, int rows,
                                      std::size_t pitch, std::uint8_t* out) {
  const int length = columns * runs.run;
  for (int at = 0; at < length; at += 64) {
    const int first = at / runs.run;
    const __m512i piece =
        _mm512_permutexvar_epi8(_mm512_load_si512(runs.index[at - first * runs.run]), _mm512_loadu_si512(values + first));
    if (at + 64 <= length) {
      for (int r = 0; r < rows; ++r) _mm512_storeu_si512(out + r * pitch + at, piece);
    } else {
      const __mmask64 mask = FirstBytes(length - at);
      for (int r = 0; r < rows; ++r) _mm512_mask_storeu_epi8(out + r * pitch + at, mask, piece);
    }
  }
}

// A block row of k x k blocks (k even, at most WideMultiple, `columns` at
// most WideColumns) from its first pixel row `p` (the client image's, or
// the back buffer's row): every luma and chroma row of it, `w` and `cw`
// bytes apart.
template <From F>
[[YUV_AVX512_TARGET]] void BlockRowAvx512(const std::uint8_t* p, int columns, int k, const Runs& luma,
                                          const Runs& chroma, const Widen565& widen, std::size_t w, std::size_t cw,
                                          std::uint8_t* y, std::uint8_t* u, std::uint8_t* v) {
  alignas(64) std::uint8_t ys[WideColumns + 64], us[WideColumns + 64], vs[WideColumns + 64];
  // What the last group and the last pieces read past the row: never stored, but defined.
  const int groups = (columns + 15) / 16 * 16;
  for (std::uint8_t* samples : {ys, us, vs}) std::memset(samples + groups, 0, 64);
  // The client image's blocks: each block's first pixel and the next one's
  // red as one 32-bit lane, gathered by plain loads (a few times quicker
  // than the gather instruction here). The back buffer's lie side by side.
  alignas(64) std::uint32_t firsts[F == From::Client ? WideColumns + 16 : 1];
  if constexpr (F == From::Client) {
    for (int c = 0; c < columns; ++c) std::memcpy(&firsts[c], p + static_cast<std::size_t>(3 * k) * c, 4);
    std::memset(firsts + columns, 0, sizeof(std::uint32_t) * static_cast<std::size_t>(groups - columns));
  }
  const __m512i rgbg = _mm512_set4_epi32(0x0D0E0D0C, 0x090A0908, 0x05060504, 0x01020100);
  for (int c = 0; c < columns; c += 16) {
    __m512i pixels;  // past `columns`: samples never stored
    if constexpr (F == From::Client)
      pixels = _mm512_shuffle_epi8(_mm512_load_si512(firsts + c), rgbg);
    else
      pixels = PictureRgbg<F>(p + (F == From::Picture32 ? 4 : 2) * c, columns - c, widen);
    __m512i ysum, usum, vsum;
    Sums16(pixels, ysum, usum, vsum);
    _mm_store_si128(reinterpret_cast<__m128i*>(ys + c), _mm512_cvtepi32_epi8(_mm512_srli_epi32(ysum, 16)));
    _mm_store_si128(reinterpret_cast<__m128i*>(us + c), _mm512_cvtepi32_epi8(_mm512_srli_epi32(usum, 16)));
    _mm_store_si128(reinterpret_cast<__m128i*>(vs + c), _mm512_cvtepi32_epi8(_mm512_srli_epi32(vsum, 16)));
  }
  SpreadRuns(ys, columns, luma, k, w, y);
  SpreadRuns(us, columns, chroma, k / 2, cw, u);
  SpreadRuns(vs, columns, chroma, k / 2, cw, v);
}
#pragma GCC diagnostic pop
#endif

bool WideLoopsHere() {
#if YUV_AVX512
  return HasAvx512();
#else
  return false;
#endif
}

}  // namespace

bool ConvertsAsBlocks(const BlockLayout& b, int width, int height) {
  return width > 0 && height > 0 && width % 2 == 0 && height % 2 == 0 && b.multiple >= 2 && b.multiple % 2 == 0 &&
         b.left >= 0 && b.top >= 0 && b.left % 2 == 0 && b.top % 2 == 0 && b.columns > 0 && b.rows > 0 &&
         b.columns <= (width - b.left) / b.multiple && b.rows <= (height - b.top) / b.multiple;
}

const char* WidestBlockLoops() {
  if (WideLoopsHere()) return "AVX-512";
  return DEMO_HAVE_SSE2 ? "SSE2 general loop for 2 x 2, portable for larger" : "portable";
}

namespace {

// BlocksToYuv420 and BackBufferToYuv420: the black around the picture, then
// each block row from `source`.
void ConvertBlocks(const Source& source, int width, int height, const BlockLayout& layout, std::uint8_t* yuv,
                   BlockLoops loops) {
  const int k = layout.multiple, half = k / 2;
  const std::size_t w = static_cast<std::size_t>(width), cw = w / 2;
  std::uint8_t* ys = yuv;
  std::uint8_t* us = ys + w * static_cast<std::size_t>(height);
  std::uint8_t* vs = us + cw * static_cast<std::size_t>(height / 2);
  const std::uint8_t black = Luma(0, 0, 0), grey = BlueDifference(0, 0, 0);  // Cr of black is Cb's
  const int right = layout.left + layout.columns * k;  // the first column after the picture
  const int bottom = layout.top + layout.rows * k;
  // The black above and below the picture, whole rows.
  std::memset(ys, black, w * layout.top);
  std::memset(ys + w * bottom, black, w * (height - bottom));
  for (std::uint8_t* plane : {us, vs}) {
    std::memset(plane, grey, cw * (layout.top / 2));
    std::memset(plane + cw * (bottom / 2), grey, cw * ((height - bottom) / 2));
  }
  bool wide = false, wider = false;
#if YUV_AVX512
  wide = loops == BlockLoops::Widest && k == 2 && HasAvx512();
  wider = loops == BlockLoops::Widest && k > 2 && k <= WideMultiple && layout.columns <= WideColumns && HasAvx512();
  // Made afresh each frame (a few hundred bytes a phase), on the stack.
  Runs luma, chroma;
  if (wider) {
    luma.Make(k);
    chroma.Make(half);
  }
  static const Widen565 widen;
#else
  (void)loops;
#endif
  const bool banded = layout.left > 0 || static_cast<std::size_t>(right) < w;
  for (int r = 0; r < layout.rows; ++r) {
    const std::uint8_t* p = source.first + source.pitch * static_cast<std::size_t>(r);
    std::uint8_t* y = ys + static_cast<std::size_t>(layout.top + r * k) * w;
    std::uint8_t* u = us + static_cast<std::size_t>(layout.top / 2 + r * half) * cw;
    std::uint8_t* v = vs + static_cast<std::size_t>(layout.top / 2 + r * half) * cw;
    // The black beside the picture, on the rows the loop below writes; the
    // portable loop copies its first rows into the others.
    if (banded) {
      for (int i = 0; i < (wide ? 2 : wider ? k : 1); ++i) {
        std::memset(y + i * w, black, layout.left);
        std::memset(y + i * w + right, black, w - right);
      }
      for (int i = 0; i < (wider ? half : 1); ++i)
        for (std::uint8_t* c : {u + i * cw, v + i * cw}) {
          std::memset(c, grey, layout.left / 2);
          std::memset(c + right / 2, grey, cw - right / 2);
        }
    }
    std::uint8_t* const yl = y + layout.left;
    std::uint8_t* const ul = u + layout.left / 2;
    std::uint8_t* const vl = v + layout.left / 2;
#if YUV_AVX512
    if (wide) {
      switch (source.from) {
        case From::Client: PairRowAvx512(p, layout.columns, yl, yl + w, ul, vl); break;
        case From::Picture16: PairRowPictureAvx512<From::Picture16>(p, layout.columns, widen, yl, yl + w, ul, vl); break;
        case From::Picture32: PairRowPictureAvx512<From::Picture32>(p, layout.columns, widen, yl, yl + w, ul, vl); break;
      }
      continue;
    }
    if (wider) {
      switch (source.from) {
        case From::Client:
          BlockRowAvx512<From::Client>(p, layout.columns, k, luma, chroma, widen, w, cw, yl, ul, vl);
          break;
        case From::Picture16:
          BlockRowAvx512<From::Picture16>(p, layout.columns, k, luma, chroma, widen, w, cw, yl, ul, vl);
          break;
        case From::Picture32:
          BlockRowAvx512<From::Picture32>(p, layout.columns, k, luma, chroma, widen, w, cw, yl, ul, vl);
          break;
      }
      continue;
    }
#endif
    BlockRowPortable(source.from, p, source.stride, layout.columns, k, yl, ul, vl);
    for (int i = 1; i < k; ++i) std::memcpy(y + i * w, y, w);
    for (int i = 1; i < half; ++i) {
      std::memcpy(u + i * cw, u, cw);
      std::memcpy(v + i * cw, v, cw);
    }
  }
}

}  // namespace

void BlocksToYuv420(const std::uint8_t* rgb, int width, int height, const BlockLayout& layout, std::uint8_t* yuv,
                    BlockLoops loops) {
#if DEMO_HAVE_SSE2
  // Without the wide loops, the general conversion's SSE2 loop is quicker
  // for 2 x 2 blocks than the portable block loop, and gives the same bytes.
  if (loops == BlockLoops::Widest && layout.multiple == 2 && !WideLoopsHere()) {
    ToYuv420(rgb, width, height, yuv, Loops::Vector);
    return;
  }
#endif
  const std::size_t w = static_cast<std::size_t>(width), k = static_cast<std::size_t>(layout.multiple);
  const Source source{From::Client, rgb + (static_cast<std::size_t>(layout.top) * w + layout.left) * 3, k * w * 3, k * 3};
  ConvertBlocks(source, width, height, layout, yuv, loops);
}

bool TakesBackBuffer(const host::Picture& picture, const BlockLayout& layout) {
  const int bytes = picture.bitsPerPixel / 8;
  return picture.pixels != nullptr && (picture.bitsPerPixel == 16 || picture.bitsPerPixel == 32) &&
         picture.width == layout.columns && picture.height == layout.rows && picture.pitch >= picture.width * bytes;
}

bool BackBufferIsQuicker(int multiple) { return multiple > 2 || WideLoopsHere() || !DEMO_HAVE_SSE2; }

void BackBufferToYuv420(const host::Picture& picture, int width, int height, const BlockLayout& layout,
                        std::uint8_t* yuv, BlockLoops loops) {
  const bool deep = picture.bitsPerPixel == 32;
  const Source source{deep ? From::Picture32 : From::Picture16, static_cast<const std::uint8_t*>(picture.pixels),
                      static_cast<std::size_t>(picture.pitch), deep ? std::size_t{4} : std::size_t{2}};
  ConvertBlocks(source, width, height, layout, yuv, loops);
}

std::size_t Yuv420Bytes(int width, int height) {
  const std::size_t w = static_cast<std::size_t>(width + (width & 1));
  const std::size_t h = static_cast<std::size_t>(height + (height & 1));
  return w * h * 3 / 2;
}

void ToYuv420(const std::uint8_t* rgb, int width, int height, std::uint8_t* yuv, Loops loops) {
  const int w = width + (width & 1);
  const int h = height + (height & 1);
  const std::size_t row = static_cast<std::size_t>(width) * 3;
  std::uint8_t* ys = yuv;
  std::uint8_t* us = ys + static_cast<std::size_t>(w) * h;
  std::uint8_t* vs = us + static_cast<std::size_t>(w / 2) * (h / 2);
  for (int y = 0; y < h; y += 2) {
    const std::uint8_t* row0 = rgb + row * static_cast<std::size_t>(y);
    const std::uint8_t* row1 = y + 1 < height ? row0 + row : nullptr;
    std::uint8_t* y0 = ys + static_cast<std::size_t>(y) * w;
    std::uint8_t* y1 = y0 + w;
    std::uint8_t* u = us + static_cast<std::size_t>(y / 2) * (w / 2);
    std::uint8_t* v = vs + static_cast<std::size_t>(y / 2) * (w / 2);
    int x = 0;
#if DEMO_HAVE_SSE2
    if (loops == Loops::Vector && row1 != nullptr)
      for (; x + 32 <= width; x += 32)
        Block32(row0 + 3 * x, row1 + 3 * x, y0 + x, y1 + x, u + x / 2, v + x / 2);
#else
    (void)loops;
#endif
    PairScalar(row0, row1, x, width, w, y0, y1, u, v);
  }
}

void ToYuv444(const std::uint8_t* rgb, int width, int height, std::uint8_t* yuv) {
  const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  std::uint8_t* ys = yuv;
  std::uint8_t* us = ys + n;
  std::uint8_t* vs = us + n;
  for (std::size_t i = 0; i < n; ++i, rgb += 3) {
    const std::int32_t r = rgb[0], g = rgb[1], b = rgb[2];
    // A pixel is a block of four equal ones: the same integers as 4:2:0.
    ys[i] = Luma(r, g, b);
    us[i] = BlueDifference(4 * r, 4 * g, 4 * b);
    vs[i] = RedDifference(4 * r, 4 * g, 4 * b);
  }
}

}  // namespace render
