#pragma once
// A picture in memory and its encoding as a standard Windows BMP file
// (file header + 40-byte info header, bottom-up rows padded to 4 bytes).

#include <cstdint>
#include <vector>

namespace pictures {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Either 8 bits per pixel (palette + one index per pixel) or 24 bits
// (colours per pixel). Pixels are stored top row first.
struct Picture {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 8;
  std::vector<Rgb> palette;          // 8-bit pictures only, at most 256 entries
  std::vector<std::uint8_t> indices;  // 8-bit pictures: width * height
  std::vector<Rgb> colours;           // 24-bit pictures: width * height

  static Picture Indexed(int width, int height, std::vector<Rgb> palette);
  static Picture TrueColour(int width, int height);
};

// A palette of 256 greys, entry i = (i, i, i).
std::vector<Rgb> GreyPalette();

// Throws std::invalid_argument when the picture is inconsistent.
std::vector<std::uint8_t> EncodeBmp(const Picture& picture);

}  // namespace pictures
