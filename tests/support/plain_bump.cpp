/*
 * Lights the colour picture by a spot moving on an ellipse: height differences between
 * neighbouring pixels shift the place where the light picture is read.
 */
#include "plain.h"

#include <cmath>

#include "runtime/_numbers.h"

namespace plain {

void BumpFrame(CDisplay& display, std::int32_t angle) {
  const long double radians =
      static_cast<long double>(angle) * Pi / 180;
  const std::int32_t lightX =
      static_cast<std::int32_t>(std::llrint(cosl(radians) * 85)) + display.Width / 2;
  const std::int32_t lightY =
      static_cast<std::int32_t>(std::llrint(sinl(radians) * 45)) + display.Height / 2;
  CSurface* back = display.Back;
  const CSurface* heights = display.Bitmaps[HeightMapBitmap];
  const CSurface* light = display.Bitmaps[LightSpotBitmap];
  const CSurface* colours = display.Bitmaps[ColourBitmap];
  auto h = [&](int x, int y) {
    RGBTriple t{};
    back->ColorToRGB(heights->GetPixel(x, y), t);
    return int(t.R);
  };
  // The slopes read one pixel to each side, so the outermost rows and columns are left as they
  // were.
  for (int x = 1; x <= display.Width - 2; ++x) {
    for (int y = 1; y <= display.Height - 2; ++y) {
      const int dx = h(x + 1, y) - h(x - 1, y);
      const int dy = h(x, y + 1) - h(x, y - 1);
      // On flat ground right under the light, u and v are both 127; anything outside 0..255 falls
      // back to index 0.
      int u = dx - (x - lightX) + 127;
      int v = dy - (y - lightY) + 127;
      if (u > 255 || u < 0) u = 0;
      if (v > 255 || v < 0) v = 0;
      RGBTriple c{};
      back->ColorToRGB(colours->GetPixel(x, y), c);
      RGBTriple l{};
      back->ColorToRGB(light->GetPixel(u, v), l);
      unsigned r = 0, g = 0, b = 0;
      if (l.R != 0) {
        // Full light, 255, gives e = 25500 >> 8 = 99, so a colour value of 200 becomes 198.
        const unsigned e = (unsigned(l.R) * 100) >> 8;
        r = c.R * e / 100;
        g = c.G * e / 100;
        b = c.B * e / 100;
      }
      back->PutPixel(x, y, back->RGBToColor(BYTE(r), BYTE(g), BYTE(b)));
    }
  }
}

}  // namespace plain
