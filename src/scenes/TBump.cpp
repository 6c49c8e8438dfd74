#include "TBump.h"

#include <cmath>
#include <numbers>
#include <type_traits>

#include "../driver/_frameloop.h"
#include "../runtime/_round.h"

namespace {

constexpr long double Pi = std::numbers::pi_v<long double>;
constexpr std::int32_t LightRadiusX = 85;
constexpr std::int32_t LightRadiusY = 45;
constexpr std::int32_t LightMapSize = 256;

template <int Depth>
using PixelOf = std::conditional_t<Depth == 16, std::uint16_t, std::uint32_t>;

template <int Depth>
PixelOf<Depth>* const* RowsOf(const CSurface& surface) {
  if constexpr (Depth == 16)
    return surface.Rows16;
  else
    return surface.Rows32;
}

// The red component as CSurface::ColorToRGB unpacks it.
template <int Depth>
inline std::uint32_t RedOf(std::uint32_t c) {
  if constexpr (Depth == 16)
    return Expand5[(c >> 11) & 31];
  else
    return (c >> 16) & 255;
}

// The interior of one frame, row by row (every pixel depends only on the
// pictures and the light, so the order of visits does not show). Each pixel
// is exactly GetPixel, ColorToRGB, the light scaling, RGBToColor, PutPixel.
template <int Depth>
void DrawInterior(const CSurface& heights, const CSurface& light, const CSurface& colours,
                  CSurface& back, std::int32_t width, std::int32_t height, std::int32_t lightX,
                  std::int32_t lightY) {
  using Pixel = PixelOf<Depth>;
  Pixel* const* heightRows = RowsOf<Depth>(heights);
  Pixel* const* lightRows = RowsOf<Depth>(light);
  Pixel* const* colourRows = RowsOf<Depth>(colours);
  Pixel* const* backRows = RowsOf<Depth>(back);

  for (std::int32_t y = 1; y <= height - 2; ++y) {
    const Pixel* above = heightRows[y - 1];
    const Pixel* row = heightRows[y];
    const Pixel* below = heightRows[y + 1];
    const Pixel* colourRow = colourRows[y];
    Pixel* out = backRows[y];
    const std::int32_t vFlat = 127 - (y - lightY);
    for (std::int32_t x = 1; x <= width - 2; ++x) {
      const std::int32_t dx =
          std::int32_t(RedOf<Depth>(row[x + 1])) - std::int32_t(RedOf<Depth>(row[x - 1]));
      const std::int32_t dy =
          std::int32_t(RedOf<Depth>(below[x])) - std::int32_t(RedOf<Depth>(above[x]));
      std::int32_t u = dx - (x - lightX) + 127;
      std::int32_t v = dy + vFlat;
      // Off the light map reads its first column or row, not nothing.
      if (u > 255 || u < 0) u = 0;
      if (v > 255 || v < 0) v = 0;

      // E = L * 100 >> 8; L = 0 gives E = 0, the black pixel.
      const std::uint32_t strength = (RedOf<Depth>(lightRows[v][u]) * 100u) >> 8;
      const std::uint32_t c = colourRow[x];
      if constexpr (Depth == 16) {
        const std::uint32_t r = Expand5[(c >> 11) & 31] * strength / 100;
        const std::uint32_t g = Expand6[(c >> 5) & 63] * strength / 100;
        const std::uint32_t b = Expand5[c & 31] * strength / 100;
        out[x] = Pixel(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
      } else {
        const std::uint32_t r = ((c >> 16) & 255) * strength / 100;
        const std::uint32_t g = ((c >> 8) & 255) * strength / 100;
        const std::uint32_t b = (c & 255) * strength / 100;
        out[x] = (r << 16) | (g << 8) | b;
      }
    }
  }
}

// The surface holds at least width x height pixels in the back buffer's format.
bool Covers(const CSurface* surface, const CSurface& back, std::int32_t width,
            std::int32_t height) {
  return surface != nullptr && surface->BitsPerPixel == back.BitsPerPixel &&
         surface->Width >= width && surface->Height >= height;
}

}  // namespace

void CBump::Prepare(CWindow* /*window*/, CDisplay* /*display*/) { LightAngle = 90; }

bool CBump::Run(CWindow* window, CDisplay* display, std::int32_t seconds) {
  return RunFrameLoop(*window, *display, seconds, FrameStyle{false, false},
                      [this](CDisplay& d) { DrawFrame(d); });
}

void CBump::DrawFrame(CDisplay& display) {
  const long double radians = static_cast<long double>(LightAngle) * Pi / 180;
  const std::int32_t lightX = RoundInt32(cosl(radians) * LightRadiusX) + display.Width / 2;
  const std::int32_t lightY = RoundInt32(sinl(radians) * LightRadiusY) + display.Height / 2;
  // The frame shows the light before the advance.
  LightAngle = (LightAngle + 2) % 360;

  // Surfaces are fetched afresh: a lost screen replaces all of them.
  CSurface* back = display.Back;
  const CSurface* heights = display.Bitmaps[0];
  const CSurface* light = display.Bitmaps[3];
  const CSurface* colours = display.Bitmaps[4];
  const std::int32_t width = display.Width;
  const std::int32_t height = display.Height;
  // Pictures smaller than these would be read beyond their rows.
  if (back == nullptr || !Covers(back, *back, width, height) ||
      !Covers(heights, *back, width, height) || !Covers(colours, *back, width, height) ||
      !Covers(light, *back, LightMapSize, LightMapSize))
    return;
  // Every surface of a display shares the back buffer's depth; others draw nothing.
  if (back->BitsPerPixel == 16)
    DrawInterior<16>(*heights, *light, *colours, *back, width, height, lightX, lightY);
  else if (back->BitsPerPixel == 32)
    DrawInterior<32>(*heights, *light, *colours, *back, width, height, lightX, lightY);
}
