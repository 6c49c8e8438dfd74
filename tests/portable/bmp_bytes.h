// Small BMP files built in memory, so that tests control every field.
#pragma once

#include <cstdint>
#include <vector>

namespace bmpbytes {

struct Rgb {
  std::uint8_t r, g, b;
};

// Byte offsets of the fields that tests change.
constexpr std::size_t PixelsAt = 10;
constexpr std::size_t HeaderSize = 14;
constexpr std::size_t Width = 18;
constexpr std::size_t Height = 22;
constexpr std::size_t Planes = 26;
constexpr std::size_t BitCount = 28;
constexpr std::size_t Compression = 30;
constexpr std::size_t ColoursUsed = 46;
constexpr std::size_t Palette = 54;

inline void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

inline void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

inline std::uint32_t Get32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}

// A file with the given palette (8 bits; empty for 24 bits) and pixels given
// top row first: `indices` at 8 bits, `colours` at 24. Rows are stored
// bottom-up unless `topDown`; the palette is written with ColoursUsed =
// its size.
inline std::vector<std::uint8_t> Make(int width, int height, const std::vector<Rgb>& palette,
                                      const std::vector<std::uint8_t>& indices,
                                      const std::vector<Rgb>& colours, bool topDown) {
  const int bits = palette.empty() ? 24 : 8;
  const std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
  const std::size_t pixelsAt = Palette + palette.size() * 4;
  std::vector<std::uint8_t> b(pixelsAt + stride * height, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, static_cast<std::uint32_t>(b.size()));
  Put32(b, PixelsAt, static_cast<std::uint32_t>(pixelsAt));
  Put32(b, HeaderSize, 40);
  Put32(b, Width, static_cast<std::uint32_t>(width));
  Put32(b, Height, static_cast<std::uint32_t>(topDown ? -height : height));
  Put16(b, Planes, 1);
  Put16(b, BitCount, static_cast<std::uint32_t>(bits));
  Put32(b, ColoursUsed, static_cast<std::uint32_t>(palette.size()));
  for (std::size_t i = 0; i < palette.size(); ++i) {
    b[Palette + i * 4] = palette[i].b;
    b[Palette + i * 4 + 1] = palette[i].g;
    b[Palette + i * 4 + 2] = palette[i].r;
  }
  for (int y = 0; y < height; ++y) {
    const int stored = topDown ? y : height - 1 - y;
    std::uint8_t* row = b.data() + pixelsAt + stride * stored;
    for (int x = 0; x < width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * width + x;
      if (bits == 8) {
        row[x] = indices[i];
      } else {
        row[x * 3] = colours[i].b;
        row[x * 3 + 1] = colours[i].g;
        row[x * 3 + 2] = colours[i].r;
      }
    }
  }
  return b;
}

}  // namespace bmpbytes
