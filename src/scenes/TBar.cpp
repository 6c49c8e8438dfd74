#include "TBar.h"

#include <cmath>
#include <cstdlib>

#include "../driver/_frameloop.h"
#include "../runtime/_round.h"

namespace {

// Degrees to radians with pi written as 3.1415, at extended precision.
constexpr long double DegreeFactor = 3.1415L / 180;
constexpr long double EdgeRadius = 80;
constexpr long double TwistAmplitude = 0.7L;
constexpr int FaceCount = 4;

}  // namespace

void CBar::Prepare(CWindow* /*window*/, CDisplay* /*display*/) {}

bool CBar::Run(CWindow* window, CDisplay* display, std::int32_t seconds) {
  double frameCounter = 0;
  return RunFrameLoop(*window, *display, seconds, FrameStyle{true, true}, [&](CDisplay& d) {
    frameCounter = static_cast<double>(static_cast<long double>(frameCounter) + 1);
    DrawFrame(d, frameCounter);
  });
}

void CBar::DrawFrame(CDisplay& display, double frameCounter) {
  const CSurface* back = display.Back;
  if (back == nullptr) return;
  const long double frame = frameCounter;
  const long double middle = static_cast<long double>(display.Height) / 2;
  const double twistStep = static_cast<double>(sinl(frame * DegreeFactor) * TwistAmplitude);
  double twist = 0;

  for (std::int32_t x = 0; x < display.Width; ++x) {
    std::int32_t edge[FaceCount];
    for (int k = 0; k < FaceCount; ++k)
      edge[k] = RoundInt32(sinl(((frame + 90 * k) + twist) * DegreeFactor) * EdgeRadius + middle);

    // Faces in order red, green, blue, magenta; each colour is twice the
    // projected height. A face turned away has top >= bottom and is skipped
    // by DrawSpan.
    for (int k = 0; k < FaceCount; ++k) {
      const std::int32_t top = edge[k];
      const std::int32_t bottom = edge[(k + 1) % FaceCount];
      if (top >= bottom) continue;
      const BYTE level = static_cast<BYTE>(2 * (bottom - top));
      const BYTE r = (k == 0 || k == 3) ? level : 0;
      const BYTE g = k == 1 ? level : 0;
      const BYTE b = (k == 2 || k == 3) ? level : 0;
      DrawSpan(display, x, top, bottom, back->RGBToColor(r, g, b));
    }
    twist = static_cast<double>(static_cast<long double>(twist) + twistStep);
  }
}

void CBar::DrawSpan(CDisplay& display, std::int32_t column, std::int32_t top, std::int32_t bottom,
                    std::uint32_t colour) {
  if (top >= bottom) return;
  CSurface* back = display.Back;
  const CSurface* stencil = display.Bitmaps[2];
  if (back == nullptr || stencil == nullptr || stencil->BitsPerPixel != back->BitsPerPixel) return;
  // Columns outside either surface have nothing to read or write.
  if (column < 0 || column >= back->Width || column >= stencil->Width) return;

  // Walks the whole stencil column once, emitting one screen row each time
  // the accumulator passes the stencil height: exactly `span` rows, the last
  // always from the stencil's last row.
  const std::int32_t n = stencil->Height;
  const std::int64_t span = std::llabs(std::int64_t(bottom) - top);
  std::int64_t accumulator = 0;
  std::int64_t count = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    accumulator += span;
    while (accumulator >= n) {
      const std::int64_t y = top + count;
      if (stencil->GetPixel(column, i) == 0 && y >= 0 && y < back->Height)
        back->PutPixel(column, static_cast<std::int32_t>(y), colour);
      ++count;
      accumulator -= n;
    }
  }
}
