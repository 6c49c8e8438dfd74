#include "TTunnel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "driver/_frameloop.h"
#include "presentation/_pixelrows.h"
#include "runtime/_numbers.h"
#include "runtime/_random.h"
#include "runtime/_round.h"
#include "runtime/_simd.h"

namespace {

constexpr std::int32_t TextStartRow = 200;
// Texture offset per second of animation clock, and the clock's step per frame.
constexpr long double OffsetPerSecond = 51.2L;
constexpr long double ClockStep = 0.01L;

// Row by row (every pixel depends only on its own table entries, so the
// order of visits does not show): s = (distance + offset) mod 256 and t =
// |angle + offset| mod 256, the absolute value first.
template <typename Pixel>
void DrawTunnel(const CTunnel& tunnel, Pixel* const* rows, std::int32_t width, std::int32_t height,
                std::int32_t offset, const std::uint32_t (&palette)[256]) {
  const std::uint8_t* texture = &tunnel.Texture[0][0];
#if DEMO_HAVE_SSE2
  // For offset >= 128 every sum angle + offset is at least 0, so the
  // absolute value changes nothing and only offset mod 256 matters: the
  // offset is brought to 128..383 there, which keeps every sum in 16 bits.
  // Below 128 it is used as it is.
  const bool vector = offset >= 0;
  const std::int32_t offset16 = offset < 128 ? offset : 128 + ((offset - 128) & 255);
  const __m128i o = _mm_set1_epi16(static_cast<std::int16_t>(offset16));
  const __m128i low8 = _mm_set1_epi16(255);
  const __m128i zero = _mm_setzero_si128();
#endif
  for (std::int32_t y = 0; y < height; ++y) {
    const std::int16_t* distance = tunnel.RowDistance[y];
    const std::int16_t* angle = tunnel.RowAngle[y];
    Pixel* out = rows[y];
    std::int32_t x = 0;
#if DEMO_HAVE_SSE2
    if (vector) {
      for (; x + 8 <= width; x += 8) {
        const __m128i s = _mm_and_si128(
            _mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(distance + x)), o), low8);
        const __m128i a = _mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(angle + x)), o);
        const __m128i t = _mm_and_si128(_mm_max_epi16(a, _mm_sub_epi16(zero, a)), low8);
        const __m128i texel = _mm_or_si128(_mm_slli_epi16(s, 8), t);
        out[x + 0] = static_cast<Pixel>(palette[texture[_mm_extract_epi16(texel, 0)]]);
        out[x + 1] = static_cast<Pixel>(palette[texture[_mm_extract_epi16(texel, 1)]]);
        out[x + 2] = static_cast<Pixel>(palette[texture[_mm_extract_epi16(texel, 2)]]);
        out[x + 3] = static_cast<Pixel>(palette[texture[_mm_extract_epi16(texel, 3)]]);
        out[x + 4] = static_cast<Pixel>(palette[texture[_mm_extract_epi16(texel, 4)]]);
        out[x + 5] = static_cast<Pixel>(palette[texture[_mm_extract_epi16(texel, 5)]]);
        out[x + 6] = static_cast<Pixel>(palette[texture[_mm_extract_epi16(texel, 6)]]);
        out[x + 7] = static_cast<Pixel>(palette[texture[_mm_extract_epi16(texel, 7)]]);
      }
    }
#endif
    for (; x < width; ++x) {
      const std::uint32_t s = std::uint32_t(distance[x] + offset) % 256;
      // A negative angle reads the texel of its mirror image.
      const std::uint32_t t = std::uint32_t(std::abs(angle[x] + offset)) % 256;
      out[x] = static_cast<Pixel>(palette[tunnel.Texture[s][t]]);
    }
  }
}

}  // namespace

long double PolarAngle(long double y, long double x) { return atan2l(y, x); }

CTunnel::~CTunnel() { delete Sprite; }

void CTunnel::Prepare(CWindow* /*window*/, CDisplay* display) {
  delete Sprite;
  Sprite = CSprite::Create();
  // Just below the back buffer: the text rises into view from its last row.
  Sprite->Y = TextStartRow;
  Subdivide(0, 0, 256, 256);
  BuildTables(*display);
}

bool CTunnel::Run(CWindow* window, CDisplay* display, std::int32_t seconds) {
  // The animation clock starts at the machine's uptime, read before the frame
  // loop reads its start tick, and then advances by one step per frame
  // whatever the time taken.
  double clock = static_cast<double>(static_cast<long double>(GetTickCount()) / 1000);
  return RunFrameLoop(*window, *display, seconds, UnpacedFrames, [&](CDisplay& d) {
    const std::int32_t offset = RoundInt32(static_cast<long double>(clock) * OffsetPerSecond);
    clock = static_cast<double>(static_cast<long double>(clock) + ClockStep);
    DrawFrame(d, offset);
  });
}

void CTunnel::Subdivide(std::int32_t s1, std::int32_t t1, std::int32_t s2, std::int32_t t2) {
  if (s2 - s1 < 2 && t2 - t1 < 2) return;
  const std::int32_t sm = s1 + (s2 - s1) / 2;
  const std::int32_t tm = t1 + (t2 - t1) / 2;

  // Coordinates wrap at 256, so the texture tiles in both directions.
  auto GetTexel = [this](std::int32_t s, std::int32_t t) -> std::int32_t {
    return Texture[s & 255][t & 255];
  };
  auto SetTexel = [this](std::int32_t s, std::int32_t t, std::int32_t value) {
    Texture[s & 255][t & 255] = static_cast<std::uint8_t>(value);
  };
  // The neighbours' mean plus a random term of up to 5 x (s2 - s1 + t2 - t1)
  // / divisor either way, clamped to 1..255 (0 marks a texel not yet set).
  auto Displace = [&](std::int32_t sum, std::int32_t divisor) -> std::int32_t {
    const std::int32_t d = (s2 - s1) + (t2 - t1);
    const std::int32_t c = (d * 15) / 3;
    const auto r = static_cast<std::int32_t>(Random(static_cast<std::uint32_t>(2 * c)));
    return std::clamp<std::int32_t>((sum + c - r) / divisor, 1, 255);
  };
  // A texel already set (by a neighbouring square) keeps its value and costs no draw.
  auto SetIfUnset = [&](std::int32_t s, std::int32_t t, std::int32_t sum, std::int32_t divisor) {
    if (GetTexel(s, t) == 0) SetTexel(s, t, Displace(sum, divisor));
  };

  SetIfUnset(sm, t1, GetTexel(s1, t1) + GetTexel(s2, t1), 2);
  SetIfUnset(sm, t2, GetTexel(s1, t2) + GetTexel(s2, t2), 2);
  SetIfUnset(s1, tm, GetTexel(s1, t1) + GetTexel(s1, t2), 2);
  SetIfUnset(s2, tm, GetTexel(s2, t1) + GetTexel(s2, t2), 2);
  SetIfUnset(sm, tm, GetTexel(s1, t1) + GetTexel(s2, t2) + GetTexel(s1, t2) + GetTexel(s2, t1), 4);

  Subdivide(s1, t1, sm, tm);
  Subdivide(sm, t1, s2, tm);
  Subdivide(s1, tm, sm, t2);
  Subdivide(sm, tm, s2, t2);
}

void CTunnel::BuildTables(const CDisplay& display) {
  const std::int32_t width = std::min(display.Width, TunnelWidth);
  const std::int32_t height = std::min(display.Height, TunnelHeight);
  // The centre lies between pixels, so no pixel is at distance 0.
  const long double centreX = static_cast<long double>(display.Width - 1) / 2;
  const long double centreY = static_cast<long double>(display.Height - 1) / 2;
  for (std::int32_t x = 0; x < width; ++x) {
    for (std::int32_t y = 0; y < height; ++y) {
      const long double dx = x - centreX;
      const long double dy = y - centreY;
      const double r = static_cast<double>(sqrtl(dx * dx + dy * dy));
      // An odd-sized display would put one pixel on the centre itself.
      Distance[x][y] =
          r == 0 ? 0
                 : static_cast<std::int32_t>(RoundInt64(8192 / static_cast<long double>(r)) % 256);
      Angle[x][y] = RoundInt32(PolarAngle(dy, dx) * 128 / Pi);
      RowDistance[y][x] = static_cast<std::int16_t>(Distance[x][y]);
      RowAngle[y][x] = static_cast<std::int16_t>(Angle[x][y]);
    }
  }
}

std::uint32_t CTunnel::RampColor(const CDisplay& display, std::uint8_t value) const {
  const CSurface* back = display.Back;
  if (back == nullptr) return 0;
  const unsigned v = value;
  // Black through orange and yellow to white, in four segments that do not join.
  if (v < 64) return back->RGBToColor(static_cast<BYTE>(4 * v), static_cast<BYTE>(2 * v), 0);
  if (v < 128) return back->RGBToColor(255, static_cast<BYTE>(v + 128), static_cast<BYTE>(v / 2));
  if (v < 192) return back->RGBToColor(255, 255, static_cast<BYTE>(v));
  return back->RGBToColor(255, 255, static_cast<BYTE>(192 + v / 4));
}

void CTunnel::DrawFrame(CDisplay& display, std::int32_t offset) {
  // Surfaces are fetched afresh: a lost screen replaces all of them.
  CSurface* back = display.Back;
  if (back == nullptr) return;

  // The ramp depends only on the texel value: pack it once per frame.
  std::uint32_t palette[256];
  for (unsigned v = 0; v < 256; ++v) palette[v] = RampColor(display, static_cast<std::uint8_t>(v));

  const std::int32_t width = std::min({display.Width, TunnelWidth, back->Width});
  const std::int32_t height = std::min({display.Height, TunnelHeight, back->Height});
  ForDepth(back->BitsPerPixel, [&]<int Depth>(DepthTag<Depth>) {
    DrawTunnel(*this, RowsOf<Depth>(*back), width, height, offset, palette);
  });

  if (Sprite != nullptr) {
    // White is transparent: only the lettering shows over the tunnel.
    Sprite->Draw(back, display.Bitmaps[TextBitmap], SpriteTransparent, back->RGBToColor(255, 255, 255));
    Sprite->Y = Sprite->Y - 1;
  }
}
