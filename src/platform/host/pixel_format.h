// The screen's two pixel formats, which our Win32 layer writes (surfaces,
// bitmaps, the pixel format it reports) and every host reads (a Picture's
// pixels): 5-6-5 at 16 bits, red in the top five, and 0x00RRGGBB at 32.
// Both sides of the seam take them from here, so they cannot drift apart.
#pragma once

#include <cstdint>

namespace host {

// Where each colour field lies, as DirectDraw and X11 describe a format.
struct ColourMasks {
  std::uint32_t red;
  std::uint32_t green;
  std::uint32_t blue;
};
constexpr ColourMasks Masks565{0xF800, 0x07E0, 0x001F};
constexpr ColourMasks MasksXRGB{0xFF0000, 0x00FF00, 0x0000FF};

// 8-bit components to 5-6-5, each truncated to its field's top bits.
constexpr std::uint16_t To565(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return static_cast<std::uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
}

constexpr std::uint32_t ToXRGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b;
}

// A 5-6-5 pixel as 0x00RRGGBB, each field widened to a byte by truncating
// division: field * 255 / 31 (or 63), so full fields give 255 and 0 gives 0.
constexpr std::uint32_t From565(std::uint16_t v) {
  const std::uint32_t r = (v >> 11 & 31u) * 255 / 31;
  const std::uint32_t g = (v >> 5 & 63u) * 255 / 63;
  const std::uint32_t b = (v & 31u) * 255 / 31;
  return r << 16 | g << 8 | b;
}

}  // namespace host
