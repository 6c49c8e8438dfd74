/*
 * Draws moving blobs by summing, at each pixel, an inverse-square field around every centre and
 * turning the sum into a colour. Prepare must fill SinTable before the first frame, because
 * Centres reads the positions from it. Run advances the time and hands it to DrawFrame, which
 * fixes centres and colours once per frame before it visits the pixels.
 */
#include "TBlobs.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "../driver/_frameloop.h"
#include "../runtime/_round.h"

const BlobFrequency BlobFrequencies[BlobCount] = {{2, 4}, {6, 3}, {7, 5}, {3, 2}, {4, 2}};

namespace {

constexpr long double Pi = 3.141592653589793238462643383279502884L;
constexpr std::uint32_t FieldStrength = 100000;

// Field[d2] = 100000 / max(d2, 1), truncated, for d2 up to 100000; beyond
// that the quotient is 0. The same quotients as dividing per pixel.
const std::array<std::uint32_t, FieldStrength + 2>& FieldTable() {
  // Built on the first call and then shared; the extra last slot holds the 0 that every larger
  // distance is clamped to.
  static const auto table = [] {
    std::array<std::uint32_t, FieldStrength + 2> t{};
    t[0] = FieldStrength;
    for (std::uint32_t d2 = 1; d2 <= FieldStrength; ++d2) t[d2] = FieldStrength / d2;
    t[FieldStrength + 1] = 0;
    return t;
  }();
  return table;
}

}  // namespace

void CBlobs::Prepare(CWindow*, CDisplay*) {
  for (std::int32_t i = 0; i < SinEntries; ++i) {
    // A full turn is 1440 steps and 16384 stands for 1, so entry 360, at 90 degrees, holds 16384.
    const long double angle = static_cast<long double>(i * 360) / 1440 * Pi / 180;
    SinTable[i] = RoundInt32(sinl(angle) * 16384);
  }
}

void CBlobs::Centres(std::int32_t time, std::int32_t width, std::int32_t height,
                     BlobCentre (&out)[BlobCount]) const {
  for (int b = 0; b < BlobCount; ++b) {
    // The remainder is a usable index only while time is not negative; Run counts up from 2.
    const std::int32_t ix = (BlobFrequencies[b].X * time) % SinEntries;
    const std::int32_t iy = (BlobFrequencies[b].Y * time) % SinEntries;
    // Integer division truncates toward zero, as the shift with 16383 added does.
    out[b].X = SinTable[ix] * 120 / 16384 + width / 2;
    out[b].Y = SinTable[iy] * 55 / 16384 + height / 2;
  }
}

void CBlobs::DrawFrame(CDisplay& display, std::int32_t time) const {
  CSurface& back = *display.Back;
  const std::int32_t width = display.Width;
  const std::int32_t height = display.Height;
  BlobCentre centres[BlobCount];
  Centres(time, width, height, centres);

  // Colour by v = 255 - S clamped to 0..255: (20, 255 - v, (44 - v) mod 256).
  std::uint32_t colours[256];
  // Blue wraps: v = 44 gives 0 and v = 45 gives 255.
  for (int v = 0; v < 256; ++v)
    colours[v] = back.RGBToColor(20, static_cast<BYTE>(255 - v), static_cast<BYTE>((44 - v) & 255));

  const std::uint32_t* field = FieldTable().data();
  for (std::int32_t px = 0; px < width; ++px) {
    std::int32_t dx2[BlobCount];
    for (int b = 0; b < BlobCount; ++b) {
      const std::int32_t dx = centres[b].X - px;
      dx2[b] = dx * dx;
    }
    for (std::int32_t py = 0; py < height; ++py) {
      std::uint32_t sum = 0;
      for (int b = 0; b < BlobCount; ++b) {
        const std::int32_t dy = centres[b].Y - py;
        const std::int32_t d2 = dx2[b] + dy * dy;
        sum += field[std::min<std::uint32_t>(static_cast<std::uint32_t>(d2), FieldStrength + 1)];
      }
      // A pixel 20 away from a single centre has d2 = 400 and sum 250, so v = 5 and green is 250.
      // Testing the sum first keeps v from going below 0 near a centre.
      const std::int32_t v = sum >= 255 ? 0 : 255 - static_cast<std::int32_t>(sum);
      back.PutPixel(px, py, colours[v]);
    }
  }
}

bool CBlobs::Run(CWindow* window, CDisplay* display, std::int32_t seconds) {
  std::int32_t time = 0;
  return RunFrameLoop(*window, *display, seconds, FrameStyle{true, false}, [&](CDisplay& d) {
    time += 2;
    DrawFrame(d, time);
  });
}
