// Links between our DirectDraw surfaces and our GDI, and counts of the live
// objects of both, which tests read to see that everything made is released.
#pragma once

#include <cstdint>
#include <span>

#include "win32_ddraw.h"

namespace portable {

// Pixel memory as GDI writes into it: rows `pitch` bytes apart, in the
// surface's format (5-6-5 at 16 bits, 0x00RRGGBB at 32, one byte at 8).
struct PixelView {
  std::uint8_t* bits;
  int width;
  int height;
  int pitch;
  int bitsPerPixel;
};

// A device context that draws into `view` (gdi.cpp). The memory must outlive
// the context; the surface deletes it at ReleaseDC or at its own release.
HDC CreateSurfaceDC(const PixelView& view);
void DeleteSurfaceDC(HDC dc);

// A picture made from the bytes of a whole BMP file, as LoadImageA makes it
// from a bitmap resource (gdi.cpp); null when the bytes are malformed.
HBITMAP LoadBitmapBytes(std::span<const std::uint8_t> file);

struct DirectDrawCensus {
  int directDraws;
  int surfaces;
  int clippers;
};
DirectDrawCensus LiveDirectDrawObjects();

struct GdiCensus {
  int bitmaps;
  int deviceContexts;
};
GdiCensus LiveGdiObjects();

}  // namespace portable
