// Reads a whole Windows BMP file (file header, BITMAPINFOHEADER or a later
// header that starts with it, uncompressed 8 bits with a palette or 24 bits,
// bottom-up or top-down) into a picture in memory. The bytes come from
// outside the program, so every size and offset is checked before use.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace portable::bmp {

// Pictures wider or taller than this are refused as absurd.
constexpr int MaxSide = 16384;

struct Colour {
  std::uint8_t r, g, b;
};

// Rows top row first, `stride` bytes apart (a multiple of 4, as a DIB row):
// one palette index per pixel at 8 bits, blue-green-red at 24 bits. Every
// index is below palette.size().
struct Image {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;  // 8 or 24
  int stride = 0;
  std::vector<Colour> palette;  // 8-bit pictures only, 1 to 256 entries
  std::vector<std::uint8_t> bits;

  // The colour of pixel (x, y); both must lie inside the picture.
  Colour At(int x, int y) const {
    const std::uint8_t* p = bits.data() + static_cast<std::size_t>(y) * stride;
    if (bitsPerPixel == 8) return palette[p[x]];
    p += static_cast<std::size_t>(x) * 3;
    return Colour{p[2], p[1], p[0]};
  }
};

// The picture, or nothing when the bytes are not a well-formed file of the
// kinds above (truncated, offsets outside the file, sizes above MaxSide,
// a palette that overruns, an index beyond the palette, ...).
std::optional<Image> Read(std::span<const std::uint8_t> file);

}  // namespace portable::bmp
