// The recorder's first colour conversion, kept as the plain twin of
// render::ToYuv420: every sample through one bounds-checked read, its
// buffer filled afresh.
#pragma once

#include <cstdint>
#include <vector>

namespace plain {

inline void ToYuv420(const std::vector<std::uint8_t>& rgb, int width, int height,
                     std::vector<std::uint8_t>& yuv) {
  // Odd sizes are rounded up to even, since each chroma sample covers 2 x 2 pixels: a 3 x 3
  // picture takes 16 + 4 + 4 = 24 bytes.
  const int w = width + (width & 1);
  const int h = height + (height & 1);
  yuv.assign(static_cast<std::size_t>(w) * h * 3 / 2, 0);
  std::uint8_t* ys = yuv.data();
  std::uint8_t* us = ys + static_cast<std::size_t>(w) * h;
  std::uint8_t* vs = us + static_cast<std::size_t>(w / 2) * (h / 2);
  const auto at = [&](int x, int y, int c) -> std::int32_t {
    // The added column or row reads as black.
    return x < width && y < height ? rgb[(static_cast<std::size_t>(y) * width + x) * 3 + c] : 0;
  };
  for (int y = 0; y < h; y += 2) {
    for (int x = 0; x < w; x += 2) {
      std::int32_t r4 = 0, g4 = 0, b4 = 0;
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
          const std::int32_t r = at(x + dx, y + dy, 0), g = at(x + dx, y + dy, 1), b = at(x + dx, y + dy, 2);
          // The weights are in 16.16, with 16 as the base level and 1 << 15 for rounding: black
          // gives 16 and white 235.
          ys[static_cast<std::size_t>(y + dy) * w + x + dx] =
              static_cast<std::uint8_t>((11966 * r + 40254 * g + 4064 * b + (16 << 16) + (1 << 15)) >> 16);
          r4 += r;
          g4 += g;
          b4 += b;
        }
      const std::size_t c = static_cast<std::size_t>(y / 2) * (w / 2) + x / 2;
      // The sums hold four pixels, so shifting by 18 instead of 16 also divides by 4. The weights
      // add up to 0, so any grey gives exactly 128.
      us[c] =
          static_cast<std::uint8_t>((-6597 * r4 - 22187 * g4 + 28784 * b4 + (128 << 18) + (1 << 17)) >> 18);
      vs[c] =
          static_cast<std::uint8_t>((28784 * r4 - 26148 * g4 - 2636 * b4 + (128 << 18) + (1 << 17)) >> 18);
    }
  }
}

}  // namespace plain
