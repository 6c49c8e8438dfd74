/*
 * Builds pictures in memory and serialises them to BMP bytes. The two factories size the pixel
 * storage for their depth, and callers then fill it in directly. EncodeBmp therefore validates the
 * whole picture before it computes any size, then appends headers, palette and pixel rows in file
 * order through the little-endian Put helpers.
 */
#include "bmp.h"

#include <stdexcept>

namespace pictures {

// Pixels start at index 0, so the palette's first entry is the background. Width is widened before
// multiplying so that the product is not computed in int.
Picture Picture::Indexed(int width, int height, std::vector<Rgb> palette) {
  Picture p;
  p.width = width;
  p.height = height;
  p.bitsPerPixel = 8;
  p.palette = std::move(palette);
  p.indices.assign(static_cast<std::size_t>(width) * height, 0);
  return p;
}

Picture Picture::TrueColour(int width, int height) {
  Picture p;
  p.width = width;
  p.height = height;
  p.bitsPerPixel = 24;
  p.colours.assign(static_cast<std::size_t>(width) * height, Rgb{});
  return p;
}

std::vector<Rgb> GreyPalette() {
  std::vector<Rgb> palette(256);
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<std::uint8_t>(i);
    palette[i] = {v, v, v};
  }
  return palette;
}

namespace {

// Writes the low 16 bits, low byte first, and drops anything above them; Put32 relies on this for
// its two halves.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFFu);
  Put16(out, v >> 16);
}

// The size check must pass before count is trusted, since a negative dimension would turn into a
// huge unsigned number. Indices are compared with the actual palette length, so a two-colour
// picture accepts just 0 and 1.
void Validate(const Picture& p) {
  const std::size_t count = static_cast<std::size_t>(p.width) * p.height;
  if (p.width <= 0 || p.height <= 0) throw std::invalid_argument("picture has no pixels");
  if (p.bitsPerPixel == 8) {
    if (p.palette.empty() || p.palette.size() > 256)
      throw std::invalid_argument("8-bit picture needs 1 to 256 palette entries");
    if (p.indices.size() != count) throw std::invalid_argument("index count differs from size");
    for (std::uint8_t i : p.indices)
      if (i >= p.palette.size()) throw std::invalid_argument("index outside the palette");
  } else if (p.bitsPerPixel == 24) {
    if (p.colours.size() != count) throw std::invalid_argument("colour count differs from size");
  } else {
    throw std::invalid_argument("only 8 and 24 bits per pixel are written");
  }
}

}  // namespace

std::vector<std::uint8_t> EncodeBmp(const Picture& p) {
  Validate(p);
  const bool indexed = p.bitsPerPixel == 8;
  const std::uint32_t paletteBytes = indexed ? static_cast<std::uint32_t>(p.palette.size()) * 4 : 0;
  // Rounds the row up to a multiple of 4: five 24-bit pixels need 15 bytes, and (15 + 3) & ~3
  // gives 16.
  const std::uint32_t rowBytes = (static_cast<std::uint32_t>(p.width) * (p.bitsPerPixel / 8) + 3) & ~3u;
  // With 256 palette entries of 4 bytes, the pixels begin at 14 + 40 + 1024 = 1078.
  const std::uint32_t pixelOffset = 14 + 40 + paletteBytes;
  const std::uint32_t imageBytes = rowBytes * static_cast<std::uint32_t>(p.height);

  std::vector<std::uint8_t> out;
  out.reserve(pixelOffset + imageBytes);
  // BITMAPFILEHEADER
  out.push_back('B');
  out.push_back('M');
  Put32(out, pixelOffset + imageBytes);
  Put32(out, 0);
  Put32(out, pixelOffset);
  // BITMAPINFOHEADER; a positive height means bottom-up rows.
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(p.width));
  Put32(out, static_cast<std::uint32_t>(p.height));
  Put16(out, 1);
  Put16(out, static_cast<std::uint32_t>(p.bitsPerPixel));
  Put32(out, 0);  // BI_RGB
  Put32(out, imageBytes);
  Put32(out, 2835);  // 72 dots per inch
  Put32(out, 2835);
  // The real count is needed for short palettes, because zero in an 8-bit file means a full 256
  // entries.
  Put32(out, indexed ? static_cast<std::uint32_t>(p.palette.size()) : 0);
  Put32(out, 0);
  for (const Rgb& c : p.palette) {  // RGBQUAD: blue, green, red, reserved
    out.push_back(c.b);
    out.push_back(c.g);
    out.push_back(c.r);
    out.push_back(0);
  }
  for (int y = p.height - 1; y >= 0; --y) {
    const std::size_t rowStart = out.size();
    const std::size_t first = static_cast<std::size_t>(y) * p.width;
    for (int x = 0; x < p.width; ++x) {
      if (indexed) {
        out.push_back(p.indices[first + x]);
      } else {
        const Rgb& c = p.colours[first + x];
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
      }
    }
    // Pads the row with zeros up to rowBytes, which keeps the file length equal to the size
    // already written in the header.
    out.resize(rowStart + rowBytes, 0);
  }
  return out;
}

}  // namespace pictures
