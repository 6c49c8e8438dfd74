#include "TBlobs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "driver/_frameloop.h"
#include "presentation/_pixelrows.h"
#include "runtime/_numbers.h"
#include "runtime/_round.h"
#include "runtime/_simd.h"

const BlobFrequency BlobFrequencies[BlobCount] = {{2, 4}, {6, 3}, {7, 5}, {3, 2}, {4, 2}};

namespace {

constexpr std::uint32_t FieldStrength = 100000;

// The colour of a pixel depends on its sum S only through min(S, 255): v =
// 255 - S clamped at 0. So each blob's term 100000 div max(d2, 1) may be
// capped at 255 first, and the five capped terms summed with saturation at
// 255: the capped sum reaches 255 exactly when the true sum does, and below
// that they are equal. The capped term is a byte.
//
// A term depends on |dx| and |dy| only. Row |dy| of the table holds the
// terms for dx = -FieldHalf..FieldHalf, so the terms of one blob along a
// screen row are consecutive bytes. Beyond FieldReach in either direction
// d2 exceeds 100000 and the term is 0; the last row is all zeros and stands
// for every |dy| beyond FieldReach.
constexpr int FieldReach = 316;  // 316^2 <= 100000 < 317^2
constexpr int FieldHalf = 640;
constexpr int FieldStride = 2 * FieldHalf + 1;
constexpr int FieldRows = FieldReach + 2;

std::uint8_t CappedTerm(std::int32_t dx, std::int32_t dy) {
  std::int32_t d2 = dx * dx + dy * dy;
  if (d2 < 1) d2 = 1;
  return static_cast<std::uint8_t>(std::min<std::uint32_t>(FieldStrength / std::uint32_t(d2), 255));
}

const std::uint8_t* FieldTable() {
  static const std::vector<std::uint8_t> table = [] {
    std::vector<std::uint8_t> t(std::size_t(FieldRows) * FieldStride, 0);
    for (int dy = 0; dy <= FieldReach; ++dy)
      for (int dx = -FieldReach; dx <= FieldReach; ++dx)
        t[std::size_t(dy) * FieldStride + FieldHalf + dx] = CappedTerm(dx, dy);
    return t;
  }();
  return table.data();
}

const std::uint8_t* FieldRow(std::int32_t dy) {
  const std::int32_t a = dy < 0 ? -dy : dy;
  return FieldTable() + std::size_t(std::min(a, FieldReach + 1)) * FieldStride;
}

// Pixels px0..width-1 of one row from the five blobs' term rows (row[b][px]
// is blob b's term at column px), through the palette by capped sum.
template <int Depth>
void ScalarRow(const std::uint8_t* const (&rows)[BlobCount], std::int32_t px0, std::int32_t width,
               const std::uint32_t (&palette)[256], PixelOf<Depth>* out) {
  for (std::int32_t px = px0; px < width; ++px) {
    std::uint32_t sum = 0;
    for (int b = 0; b < BlobCount; ++b) sum += rows[b][px];
    out[px] = static_cast<PixelOf<Depth>>(palette[std::min<std::uint32_t>(sum, 255)]);
  }
}

#if DEMO_HAVE_SSE2
// Sixteen pixels at a time: saturating byte sums, and the colour (20, m,
// (m + 45) mod 256) of capped sum m packed as RGBToColor packs it.
template <int Depth>
std::int32_t VectorRow(const std::uint8_t* const (&rows)[BlobCount], std::int32_t width,
                       PixelOf<Depth>* out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i blueOffset = _mm_set1_epi8(45);
  std::int32_t px = 0;
  for (; px + 16 <= width; px += 16) {
    __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[0] + px));
    for (int b = 1; b < BlobCount; ++b)
      m = _mm_adds_epu8(m, _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[b] + px)));
    const __m128i blue = _mm_add_epi8(m, blueOffset);  // wraps as a byte
    if constexpr (Depth == 32) {
      const __m128i red = _mm_set1_epi16(20);  // (20, 0) byte pairs
      const __m128i bgLow = _mm_unpacklo_epi8(blue, m);
      const __m128i bgHigh = _mm_unpackhi_epi8(blue, m);
      auto* o = reinterpret_cast<__m128i*>(out + px);
      _mm_storeu_si128(o + 0, _mm_unpacklo_epi16(bgLow, red));
      _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(bgLow, red));
      _mm_storeu_si128(o + 2, _mm_unpacklo_epi16(bgHigh, red));
      _mm_storeu_si128(o + 3, _mm_unpackhi_epi16(bgHigh, red));
    } else {
      const __m128i red = _mm_set1_epi16(20);
      auto pack = [&](__m128i g, __m128i b) { return Pack565(red, g, b); };
      auto* o = reinterpret_cast<__m128i*>(out + px);
      _mm_storeu_si128(o + 0, pack(_mm_unpacklo_epi8(m, zero), _mm_unpacklo_epi8(blue, zero)));
      _mm_storeu_si128(o + 1, pack(_mm_unpackhi_epi8(m, zero), _mm_unpackhi_epi8(blue, zero)));
    }
  }
  return px;
}
#endif

template <int Depth>
void DrawField(CSurface& back, std::int32_t width, std::int32_t height,
               const BlobCentre (&centres)[BlobCount]) {
  // Colour by capped sum m: v = 255 - m, (20, 255 - v, (44 - v) mod 256).
  std::uint32_t palette[256];
  for (int m = 0; m < 256; ++m) {
    const int v = 255 - m;
    palette[m] = back.RGBToColor(20, static_cast<BYTE>(255 - v), static_cast<BYTE>((44 - v) & 255));
  }
  PixelOf<Depth>* const* backRows = RowsOf<Depth>(back);

  // Every blob's terms along a row lie in its table row when the row's
  // columns stay within FieldHalf of the blob; always so at 320 x 200.
  bool inTable = true;
  for (const BlobCentre& c : centres)
    inTable = inTable && c.X <= FieldHalf && width - 1 - c.X <= FieldHalf;

  for (std::int32_t py = 0; py < height; ++py) {
    PixelOf<Depth>* out = backRows[py];
    if (!inTable) {
      for (std::int32_t px = 0; px < width; ++px) {
        std::uint32_t sum = 0;
        for (const BlobCentre& c : centres) {
          const std::int32_t dx = px - c.X;
          if (dx >= -FieldHalf && dx <= FieldHalf) sum += FieldRow(c.Y - py)[FieldHalf + dx];
        }
        out[px] = static_cast<PixelOf<Depth>>(palette[std::min<std::uint32_t>(sum, 255)]);
      }
      continue;
    }
    const std::uint8_t* rows[BlobCount];
    for (int b = 0; b < BlobCount; ++b) rows[b] = FieldRow(centres[b].Y - py) + FieldHalf - centres[b].X;
    std::int32_t done = 0;
#if DEMO_HAVE_SSE2
    done = VectorRow<Depth>(rows, width, out);
#endif
    ScalarRow<Depth>(rows, done, width, palette, out);
  }
}

}  // namespace

void CBlobs::Prepare(CWindow*, CDisplay*) {
  for (std::int32_t i = 0; i < SinEntries; ++i) {
    const long double angle = static_cast<long double>(i * 360) / 1440 * Pi / 180;
    SinTable[i] = RoundInt32(sinl(angle) * 16384);
  }
}

void CBlobs::Centres(std::int32_t time, std::int32_t width, std::int32_t height,
                     BlobCentre (&out)[BlobCount]) const {
  for (int b = 0; b < BlobCount; ++b) {
    const std::int32_t ix = (BlobFrequencies[b].X * time) % SinEntries;
    const std::int32_t iy = (BlobFrequencies[b].Y * time) % SinEntries;
    // Integer division truncates toward zero, as the shift with 16383 added does.
    out[b].X = SinTable[ix] * 120 / 16384 + width / 2;
    out[b].Y = SinTable[iy] * 55 / 16384 + height / 2;
  }
}

void CBlobs::DrawFrame(CDisplay& display, std::int32_t time) const {
  CSurface* back = display.Back;
  if (back == nullptr) return;
  const std::int32_t width = std::min(display.Width, back->Width);
  const std::int32_t height = std::min(display.Height, back->Height);
  BlobCentre centres[BlobCount];
  Centres(time, display.Width, display.Height, centres);
  // Row by row: a pixel's colour does not depend on the order of visits.
  ForDepth(back->BitsPerPixel,
           [&]<int Depth>(DepthTag<Depth>) { DrawField<Depth>(*back, width, height, centres); });
}

bool CBlobs::Run(CWindow* window, CDisplay* display, std::int32_t seconds) {
  std::int32_t time = 0;
  return RunFrameLoop(*window, *display, seconds, PacedFrames, [&](CDisplay& d) {
    time += 2;
    DrawFrame(d, time);
  });
}
