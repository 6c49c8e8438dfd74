#include "TBump.h"

#include <cmath>
#include <vector>

#include "driver/_frameloop.h"
#include "presentation/_pixelrows.h"
#include "runtime/_extended.h"
#include "runtime/_simd.h"
#include "_exactdiv.h"

namespace {

constexpr std::int32_t LightRadiusX = 85;
constexpr std::int32_t LightRadiusY = 45;
constexpr std::int32_t LightMapSize = 256;

// The red component as CSurface::ColorToRGB unpacks it.
template <int Depth>
inline std::uint32_t RedOf(std::uint32_t c) {
  if constexpr (Depth == 16)
    return Expand5[(c >> 11) & 31];
  else
    return (c >> 16) & 255;
}

// The light's strength E = L x 100 >> 8, 0 to 99, scales each component to
// c x E div 100. The products are tabled per strength: for depth 32 by byte,
// for depth 16 by 5- or 6-bit field (widened as ColorToRGB widens it), already
// shifted into place as RGBToColor packs them.
constexpr int Strengths = 100;

struct FieldScale {
  std::uint16_t Red5[32];
  std::uint16_t Green6[64];
  std::uint16_t Blue5[32];
};

struct ScaleTables {
  std::uint8_t Byte[Strengths][256];
  FieldScale Fields[Strengths];
};

constexpr ScaleTables MakeScaleTables() {
  ScaleTables t{};
  for (std::uint32_t e = 0; e < Strengths; ++e) {
    for (std::uint32_t c = 0; c < 256; ++c) t.Byte[e][c] = static_cast<std::uint8_t>(c * e / 100);
    for (std::uint32_t f = 0; f < 32; ++f) {
      const std::uint32_t scaled = (f * 255 / 31) * e / 100;
      t.Fields[e].Red5[f] = static_cast<std::uint16_t>((scaled >> 3) << 11);
      t.Fields[e].Blue5[f] = static_cast<std::uint16_t>(scaled >> 3);
    }
    for (std::uint32_t f = 0; f < 64; ++f) {
      const std::uint32_t widened = f * 255 / 63;
      t.Fields[e].Green6[f] = static_cast<std::uint16_t>(((widened * e / 100) >> 2) << 5);
    }
  }
  return t;
}

constexpr ScaleTables Scale = MakeScaleTables();

// Per pixel, the light-map texel u, v of the light at (lightX, lightY), each
// coordinate off the map (below 0 or above 255) replaced by 0, as the index
// v x 256 + u of the strength table.
inline std::uint32_t LightIndex(std::int32_t slopeU, std::int32_t slopeV, std::int32_t lightX,
                                std::int32_t lightY) {
  std::int32_t u = slopeU + lightX;
  std::int32_t v = slopeV + lightY;
  if (static_cast<std::uint32_t>(u) > 255) u = 0;
  if (static_cast<std::uint32_t>(v) > 255) v = 0;
  return static_cast<std::uint32_t>(v) << 8 | static_cast<std::uint32_t>(u);
}

// One colour-picture pixel scaled by strength E, as ColorToRGB, c x E div
// 100 per component and RGBToColor give it.
template <int Depth>
inline PixelOf<Depth> ScalePixel(std::uint32_t c, std::uint8_t e) {
  if constexpr (Depth == 16) {
    const FieldScale& scale = Scale.Fields[e];
    return static_cast<PixelOf<Depth>>(scale.Red5[(c >> 11) & 31] | scale.Green6[(c >> 5) & 63] |
                                       scale.Blue5[c & 31]);
  } else {
    const std::uint8_t* scale = Scale.Byte[e];
    return (std::uint32_t(scale[(c >> 16) & 255]) << 16) |
           (std::uint32_t(scale[(c >> 8) & 255]) << 8) | scale[c & 255];
  }
}

#if DEMO_HAVE_SSE2
// x div d for eight 16-bit lanes, x within d's exact range.
inline __m128i Divide(__m128i x, const ExactDivision& d) {
  return _mm_srl_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(static_cast<std::int16_t>(d.multiplier))),
                       _mm_cvtsi32_si128(static_cast<int>(d.shift - 16)));
}

// Strengths of eight pixels from their slope offsets, in 16-bit lanes: the
// coordinates with their range rule in vector lanes, the table read one by one.
inline __m128i Strengths8(const std::int16_t* slopeU, const std::int16_t* slopeV, __m128i lightX,
                          __m128i lightY, const std::uint8_t* strength) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i high = _mm_set1_epi16(255);
  __m128i u = _mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(slopeU)), lightX);
  __m128i v = _mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(slopeV)), lightY);
  u = _mm_andnot_si128(_mm_or_si128(_mm_cmpgt_epi16(u, high), _mm_cmpgt_epi16(zero, u)), u);
  v = _mm_andnot_si128(_mm_or_si128(_mm_cmpgt_epi16(v, high), _mm_cmpgt_epi16(zero, v)), v);
  const __m128i index = _mm_or_si128(_mm_slli_epi16(v, 8), u);
#if defined(__wasm_simd128__)
  // Lane extracts and inserts are one instruction each on x86 but slow on
  // WebAssembly: there the indices go out through memory and the strengths
  // come back in one load.
  alignas(16) std::uint16_t lanes[8];
  alignas(16) std::uint16_t e8[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), index);
  for (int i = 0; i < 8; ++i) e8[i] = strength[lanes[i]];
  return _mm_load_si128(reinterpret_cast<const __m128i*>(e8));
#else
  __m128i e = _mm_setzero_si128();
  e = _mm_insert_epi16(e, strength[_mm_extract_epi16(index, 0)], 0);
  e = _mm_insert_epi16(e, strength[_mm_extract_epi16(index, 1)], 1);
  e = _mm_insert_epi16(e, strength[_mm_extract_epi16(index, 2)], 2);
  e = _mm_insert_epi16(e, strength[_mm_extract_epi16(index, 3)], 3);
  e = _mm_insert_epi16(e, strength[_mm_extract_epi16(index, 4)], 4);
  e = _mm_insert_epi16(e, strength[_mm_extract_epi16(index, 5)], 5);
  e = _mm_insert_epi16(e, strength[_mm_extract_epi16(index, 6)], 6);
  e = _mm_insert_epi16(e, strength[_mm_extract_epi16(index, 7)], 7);
  return e;
#endif
}

// Two 32-bit pixels unpacked to 16-bit lanes, each component times its
// pixel's strength, div 100.
inline __m128i ScaleTwo(__m128i pixels16, __m128i strengths16) {
  return Divide(_mm_mullo_epi16(pixels16, strengths16), DivideBy100);
}

// Pixels x..x + 7 of one row, scaled by their strengths e (16-bit lanes).
template <int Depth>
inline void ScaleEight(const PixelOf<Depth>* colourRow, PixelOf<Depth>* out, __m128i e) {
  if constexpr (Depth == 32) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);  // RGBToColor leaves the top byte 0
    const __m128i e01 = _mm_unpacklo_epi16(e, e);  // e0 e0 e1 e1 e2 e2 e3 e3
    const __m128i e45 = _mm_unpackhi_epi16(e, e);
    const __m128i c0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colourRow));
    const __m128i c1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colourRow + 4));
    const __m128i p0 = ScaleTwo(_mm_unpacklo_epi8(c0, zero), _mm_unpacklo_epi32(e01, e01));
    const __m128i p1 = ScaleTwo(_mm_unpackhi_epi8(c0, zero), _mm_unpackhi_epi32(e01, e01));
    const __m128i p2 = ScaleTwo(_mm_unpacklo_epi8(c1, zero), _mm_unpacklo_epi32(e45, e45));
    const __m128i p3 = ScaleTwo(_mm_unpackhi_epi8(c1, zero), _mm_unpackhi_epi32(e45, e45));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_and_si128(_mm_packus_epi16(p0, p1), rgb));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4),
                     _mm_and_si128(_mm_packus_epi16(p2, p3), rgb));
  } else {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colourRow));
    const __m128i bits5 = _mm_set1_epi16(31);
    const __m128i bits6 = _mm_set1_epi16(63);
    const __m128i full = _mm_set1_epi16(255);
    // Widened as ColorToRGB widens: field x 255 div 31 (or 63).
    const __m128i r = Divide(_mm_mullo_epi16(_mm_srli_epi16(c, 11), full), DivideBy31);
    const __m128i g =
        Divide(_mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(c, 5), bits6), full), DivideBy63);
    const __m128i b = Divide(_mm_mullo_epi16(_mm_and_si128(c, bits5), full), DivideBy31);
    const __m128i rs = Divide(_mm_mullo_epi16(r, e), DivideBy100);
    const __m128i gs = Divide(_mm_mullo_epi16(g, e), DivideBy100);
    const __m128i bs = Divide(_mm_mullo_epi16(b, e), DivideBy100);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), Pack565(rs, gs, bs));
  }
}
#endif

// The interior of one frame, row by row (every pixel depends only on the
// pictures and the light, so the order of visits does not show). Each pixel
// gives exactly what GetPixel, ColorToRGB, the scaling by the light,
// RGBToColor and PutPixel give.
template <int Depth>
void DrawInterior(const CBump& bump, const CSurface& colours, CSurface& back, std::int32_t width,
                  std::int32_t height, std::int32_t lightX, std::int32_t lightY) {
  using Pixel = PixelOf<Depth>;
  Pixel* const* colourRows = RowsOf<Depth>(colours);
  Pixel* const* backRows = RowsOf<Depth>(back);
  const std::uint8_t* strength = bump.Strength.data();

  for (std::int32_t y = 1; y <= height - 2; ++y) {
    const Pixel* colourRow = colourRows[y];
    Pixel* out = backRows[y];
    const std::int16_t* slopeU = bump.SlopeU.data() + std::size_t(y) * width;
    const std::int16_t* slopeV = bump.SlopeV.data() + std::size_t(y) * width;
    std::int32_t x = 1;
#if DEMO_HAVE_SSE2
    const __m128i lx = _mm_set1_epi16(static_cast<std::int16_t>(lightX));
    const __m128i ly = _mm_set1_epi16(static_cast<std::int16_t>(lightY));
    for (; x + 8 <= width - 1; x += 8)
      ScaleEight<Depth>(colourRow + x, out + x, Strengths8(slopeU + x, slopeV + x, lx, ly, strength));
#endif
    for (; x <= width - 2; ++x)
      out[x] = ScalePixel<Depth>(colourRow[x],
                                 strength[LightIndex(slopeU[x], slopeV[x], lightX, lightY)]);
  }
}

// The surface holds at least width x height pixels in the back buffer's format.
bool Covers(const CSurface* surface, const CSurface& back, std::int32_t width,
            std::int32_t height) {
  return surface != nullptr && surface->BitsPerPixel == back.BitsPerPixel &&
         surface->Width >= width && surface->Height >= height;
}

}  // namespace

void CBump::Prepare(CWindow* /*window*/, CDisplay* /*display*/) {
  LightAngle = 90;
  // The tables are made from the pictures at the first frame.
  Strength.clear();
}

void CBump::BuildTables(const CSurface& heights, const CSurface& light, const BumpSource& source) {
  TableSource = source;
  const std::int32_t width = source.width;
  const std::int32_t height = source.height;
  auto build = [&]<int Depth>(DepthTag<Depth>) {
    Strength.assign(std::size_t(LightMapSize) * LightMapSize, 0);
    for (std::int32_t v = 0; v < LightMapSize; ++v)
      for (std::int32_t u = 0; u < LightMapSize; ++u)
        Strength[std::size_t(v) * LightMapSize + u] =
            static_cast<std::uint8_t>((RedOf<Depth>(RowsOf<Depth>(light)[v][u]) * 100u) >> 8);
    auto h = [&](std::int32_t x, std::int32_t y) {
      return static_cast<std::int32_t>(RedOf<Depth>(RowsOf<Depth>(heights)[y][x]));
    };
    SlopeU.assign(std::size_t(width) * height, 0);
    SlopeV.assign(std::size_t(width) * height, 0);
    for (std::int32_t y = 1; y <= height - 2; ++y)
      for (std::int32_t x = 1; x <= width - 2; ++x) {
        const std::size_t i = std::size_t(y) * width + x;
        SlopeU[i] = static_cast<std::int16_t>(h(x + 1, y) - h(x - 1, y) - x + 127);
        SlopeV[i] = static_cast<std::int16_t>(h(x, y + 1) - h(x, y - 1) - y + 127);
      }
  };
  ForDepth(source.heights.depth, build);
}

bool CBump::Run(CWindow* window, CDisplay* display, std::int32_t seconds) {
  return RunFrameLoop(*window, *display, seconds, UnpacedFrames, [this](CDisplay& d) { DrawFrame(d); });
}

void CBump::DrawFrame(CDisplay& display) {
  const EllipsePoint offset = PointOnEllipse(LightAngle, LightRadiusX, LightRadiusY);
  const std::int32_t lightX = offset.x + display.Width / 2;
  const std::int32_t lightY = offset.y + display.Height / 2;
  // The frame shows the light before the advance.
  LightAngle = (LightAngle + 2) % 360;

  // Surfaces are fetched afresh: a lost screen replaces all of them.
  CSurface* back = display.Back;
  const CSurface* heights = display.Bitmaps[HeightMapBitmap];
  const CSurface* light = display.Bitmaps[LightSpotBitmap];
  const CSurface* colours = display.Bitmaps[ColourBitmap];
  const std::int32_t width = display.Width;
  const std::int32_t height = display.Height;
  // Pictures smaller than these would be read beyond their rows; below 3 x 3
  // there is no interior.
  if (width < 3 || height < 3 || back == nullptr || !Covers(back, *back, width, height) ||
      !Covers(heights, *back, width, height) || !Covers(colours, *back, width, height) ||
      !Covers(light, *back, LightMapSize, LightMapSize))
    return;
  // The slope offsets are 16-bit lanes in the vector loop.
  if (width > 16384 || height > 16384) return;
  // Every surface of a display shares the back buffer's depth; others draw nothing.
  ForDepth(back->BitsPerPixel, [&]<int Depth>(DepthTag<Depth>) {
    const BumpSource source{PictureKey::Of(*heights), PictureKey::Of(*light), width, height};
    if (!(source == TableSource) || Strength.empty()) BuildTables(*heights, *light, source);
    DrawInterior<Depth>(*this, *colours, *back, width, height, lightX, lightY);
  });
}
