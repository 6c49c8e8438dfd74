/*
 * Draws the bars one column at a time: a sine gives four edge rows a quarter turn apart, each pair
 * of neighbouring edges bounds one face, and BarSpan stretches the stencil column over it.
 */
#include "plain.h"

#include <cmath>
#include <cstdlib>

namespace plain {

void BarSpan(CDisplay& display, std::int32_t column, std::int32_t top, std::int32_t bottom,
                   std::uint32_t colour) {
  if (top >= bottom) return;
  const CSurface* stencil = display.Bitmaps[StencilBitmap];
  const int n = stencil->Height;
  const int span = std::abs(bottom - top);
  int accumulator = 0;
  int count = 0;
  // Exactly `span` rows come out of n stencil rows: with n = 4 and span = 6, rows 0 to 5 take
  // stencil rows 0, 1, 1, 2, 3, 3.
  for (int i = 0; i < n; ++i) {
    accumulator += span;
    while (accumulator >= n) {
      const int y = top + count;
      if (stencil->GetPixel(column, i) == 0 && y >= 0 && y < display.Back->Height)
        display.Back->PutPixel(column, y, colour);
      ++count;
      accumulator -= n;
    }
  }
}

void BarFrame(CDisplay& display, double frameCounter) {
  const long double degree = 3.1415L / 180;
  const double step = static_cast<double>(sinl(frameCounter * degree) * 0.7L);
  double twist = 0;
  CSurface* back = display.Back;
  for (int x = 0; x < display.Width; ++x) {
    std::int32_t e[4];
    for (int k = 0; k < 4; ++k)
      e[k] = static_cast<std::int32_t>(std::llrint(
          sinl(((frameCounter + 90 * k) + static_cast<long double>(twist)) * degree) * 80 +
          static_cast<long double>(display.Height) / 2));
    const struct {
      int top, bottom;
      bool r, g, b;
    } faces[4] = {{e[0], e[1], true, false, false},
                  {e[1], e[2], false, true, false},
                  {e[2], e[3], false, false, true},
                  {e[3], e[0], true, false, true}};
    for (const auto& f : faces) {
      // The tallest face is about 80 * sqrt(2) = 113 rows, so twice that still fits a byte. A
      // negative height wraps here, but BarSpan draws nothing for it.
      const BYTE s = BYTE(2 * (f.bottom - f.top));
      BarSpan(display, x, f.top, f.bottom,
                    back->RGBToColor(f.r ? s : 0, f.g ? s : 0, f.b ? s : 0));
    }
    twist = static_cast<double>(static_cast<long double>(twist) + step);
  }
}

}  // namespace plain
