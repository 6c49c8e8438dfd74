#include "TBump.h"

#include <cmath>
#include <type_traits>
#include <vector>

#include "../driver/_frameloop.h"
#include "../runtime/_extended.h"

namespace {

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

// The interior of one frame, row by row (every pixel depends only on the
// pictures and the light, so the order of visits does not show). Each pixel
// gives exactly what GetPixel, ColorToRGB, the scaling by the light,
// RGBToColor and PutPixel give.
template <int Depth>
void DrawInterior(const CSurface& heights, const CSurface& light, const CSurface& colours,
                  CSurface& back, std::int32_t width, std::int32_t height, std::int32_t lightX,
                  std::int32_t lightY) {
  using Pixel = PixelOf<Depth>;
  Pixel* const* heightRows = RowsOf<Depth>(heights);
  Pixel* const* lightRows = RowsOf<Depth>(light);
  Pixel* const* colourRows = RowsOf<Depth>(colours);
  Pixel* const* backRows = RowsOf<Depth>(back);

  // Heights of three consecutive rows, each row unpacked once.
  std::vector<std::int32_t> heightBuffer(3 * static_cast<std::size_t>(width));
  std::vector<std::uint8_t> strengthBuffer(static_cast<std::size_t>(width));
  std::uint8_t* strength = strengthBuffer.data();
  auto unpackRow = [&](std::int32_t y, std::int32_t* out) {
    const Pixel* row = heightRows[y];
    for (std::int32_t x = 0; x < width; ++x)
      out[x] = static_cast<std::int32_t>(RedOf<Depth>(row[x]));
  };
  std::int32_t* above = heightBuffer.data();
  std::int32_t* middle = above + width;
  std::int32_t* below = middle + width;
  unpackRow(0, above);
  unpackRow(1, middle);

  for (std::int32_t y = 1; y <= height - 2; ++y) {
    unpackRow(y + 1, below);
    const Pixel* colourRow = colourRows[y];
    Pixel* out = backRows[y];
    const std::int32_t vFlat = 127 - (y - lightY);
    const std::int32_t uFlat = 127 + lightX;
    // The light's strength at every pixel of the row first, then the colours:
    // two short loops keep their state in registers.
    for (std::int32_t x = 1; x <= width - 2; ++x) {
      std::int32_t u = middle[x + 1] - middle[x - 1] - x + uFlat;
      std::int32_t v = below[x] - above[x] + vFlat;
      // Off the light map reads its first column or row, not nothing.
      if (static_cast<std::uint32_t>(u) > 255) u = 0;
      if (static_cast<std::uint32_t>(v) > 255) v = 0;
      // L = 0 gives E = 0, the black pixel.
      strength[x] = static_cast<std::uint8_t>((RedOf<Depth>(lightRows[v][u]) * 100u) >> 8);
    }
    for (std::int32_t x = 1; x <= width - 2; ++x) {
      const std::uint32_t c = colourRow[x];
      if constexpr (Depth == 16) {
        const FieldScale& scale = Scale.Fields[strength[x]];
        out[x] = static_cast<Pixel>(scale.Red5[(c >> 11) & 31] | scale.Green6[(c >> 5) & 63] |
                                    scale.Blue5[c & 31]);
      } else {
        const std::uint8_t* scale = Scale.Byte[strength[x]];
        out[x] = (std::uint32_t(scale[(c >> 16) & 255]) << 16) |
                 (std::uint32_t(scale[(c >> 8) & 255]) << 8) | scale[c & 255];
      }
    }
    std::int32_t* spare = above;
    above = middle;
    middle = below;
    below = spare;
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
  const EllipsePoint offset = PointOnEllipse(LightAngle, LightRadiusX, LightRadiusY);
  const std::int32_t lightX = offset.x + display.Width / 2;
  const std::int32_t lightY = offset.y + display.Height / 2;
  // The frame shows the light before the advance.
  LightAngle = (LightAngle + 2) % 360;

  // Surfaces are fetched afresh: a lost screen replaces all of them.
  CSurface* back = display.Back;
  const CSurface* heights = display.Bitmaps[0];
  const CSurface* light = display.Bitmaps[3];
  const CSurface* colours = display.Bitmaps[4];
  const std::int32_t width = display.Width;
  const std::int32_t height = display.Height;
  // Pictures smaller than these would be read beyond their rows; below 3 x 3
  // there is no interior.
  if (width < 3 || height < 3 || back == nullptr || !Covers(back, *back, width, height) ||
      !Covers(heights, *back, width, height) || !Covers(colours, *back, width, height) ||
      !Covers(light, *back, LightMapSize, LightMapSize))
    return;
  // Every surface of a display shares the back buffer's depth; others draw nothing.
  if (back->BitsPerPixel == 16)
    DrawInterior<16>(*heights, *light, *colours, *back, width, height, lightX, lightY);
  else if (back->BitsPerPixel == 32)
    DrawInterior<32>(*heights, *light, *colours, *back, width, height, lightX, lightY);
}
