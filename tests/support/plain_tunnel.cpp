/*
 * Draws the tunnel by looking up the texture through distance and angle tables shifted by the
 * offset, and lays a text picture over the back buffer.
 */
#include "plain.h"

#include <cstdlib>

namespace plain {

void TunnelFrame(const CTunnel& tunnel, CDisplay& display, std::int32_t offset) {
  CSurface* back = display.Back;
  for (int x = 0; x < display.Width; ++x) {
    for (int y = 0; y < display.Height; ++y) {
      // Indices wrap at 256: distance 250 at offset 10 reads row 4.
      const int s = (tunnel.Distance[x][y] + offset) % 256;
      const int t = std::abs(tunnel.Angle[x][y] + offset) % 256;
      back->PutPixel(x, y, tunnel.RampColor(display, tunnel.Texture[s][t]));
    }
  }
}

void Text(CDisplay& display, std::int32_t top) {
  CSurface* back = display.Back;
  const CSurface* text = display.Bitmaps[TextBitmap];
  const std::uint32_t white = back->RGBToColor(255, 255, 255);
  for (int y = 0; y < back->Height; ++y) {
    const int row = y - top;
    if (row < 0 || row >= text->Height) continue;
    for (int x = 0; x < back->Width && x < text->Width; ++x) {
      const std::uint32_t c = text->GetPixel(x, row);
      // Raw pixel values are compared and copied, so the text picture must share the back buffer's
      // pixel format.
      if (c != white) back->PutPixel(x, y, c);
    }
  }
}

}  // namespace plain
