/*
 * Colours each pixel by the summed inverse squared distances to the blob centres, which are
 * computed once per frame.
 */
#include "plain.h"

namespace plain {

std::uint32_t BlobColour(const CSurface& back, const BlobCentre (&centres)[BlobCount], int px, int py) {
  std::int32_t sum = 0;
  for (const BlobCentre& b : centres) {
    const std::int32_t dx = b.X - px;
    const std::int32_t dy = b.Y - py;
    std::int32_t d2 = dx * dx + dy * dy;
    // On a centre the distance is 0; using 1 avoids a division by zero.
    if (d2 < 1) d2 = 1;
    sum += static_cast<std::int32_t>(100000u / static_cast<std::uint32_t>(d2));
  }
  std::int32_t v = 255 - sum;
  if (v < 0) v = 0;
  // A sum of 100 gives v = 155, green 100 and blue (44 - 155) & 255 = 145.
  return back.RGBToColor(20, static_cast<BYTE>(255 - v), static_cast<BYTE>((44 - v) & 255));
}

void BlobsFrame(const CBlobs& blobs, CDisplay& display, std::int32_t time) {
  CSurface& back = *display.Back;
  BlobCentre c[BlobCount];
  blobs.Centres(time, display.Width, display.Height, c);
  for (int px = 0; px < display.Width; ++px)
    for (int py = 0; py < display.Height; ++py) back.PutPixel(px, py, BlobColour(back, c, px, py));
}

}  // namespace plain
