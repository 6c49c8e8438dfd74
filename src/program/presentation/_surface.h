// CSurface: an off-screen picture in system memory in the display's pixel
// format, drawn pixel by pixel through a table of row addresses that is built
// once, so no pixel access ever locks the surface.
#pragma once

#include <cstdint>

#include "platform/win32_api.h"
#include "_pixelrows.h"

struct RGBTriple {
  BYTE R;
  BYTE G;
  BYTE B;
};

// Widening of 5- and 6-bit fields to bytes by truncating division:
// Expand5[i] = floor(i * 255 / 31), Expand6[i] = floor(i * 255 / 63).
extern const BYTE Expand5[32];
extern const BYTE Expand6[64];

class CSurface {
 public:
  std::int32_t BitsPerPixel = 0;
  std::uint16_t** Rows16 = nullptr;
  std::uint32_t** Rows32 = nullptr;
  DDSURFACEDESC Desc{};
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  LPDIRECTDRAWSURFACE DDSurface = nullptr;

  // A blank surface of the given size in the screen's format.
  static CSurface* Create(LPDIRECTDRAW directDraw, std::int32_t width, std::int32_t height,
                          std::int32_t bitsPerPixel);
  // A surface holding bitmap resource `resourceId` of module `instance`, at the
  // picture's own size. Resource id 0 makes an empty object.
  static CSurface* CreateFromBitmap(LPDIRECTDRAW directDraw, HINSTANCE instance,
                                    std::int32_t resourceId, std::int32_t bitsPerPixel);
  void Destroy();

  // Packs a colour: 5-6-5 by truncation at depth 16, 0x00RRGGBB at depth 32.
  std::uint32_t RGBToColor(BYTE r, BYTE g, BYTE b) const {
    return ForDepth(BitsPerPixel, [&]<int Depth>(DepthTag<Depth>) -> std::uint32_t {
      if constexpr (Depth == 16)
        return (std::uint32_t(r >> 3) << 11) | (std::uint32_t(g >> 2) << 5) | std::uint32_t(b >> 3);
      else
        return (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | b;
    });
  }

  // Unpacks a colour of this surface's format; other depths leave `t` as it is.
  void ColorToRGB(std::uint32_t c, RGBTriple& t) const {
    ForDepth(BitsPerPixel, [&]<int Depth>(DepthTag<Depth>) {
      if constexpr (Depth == 16) {
        t.R = Expand5[(c >> 11) & 31];
        t.G = Expand6[(c >> 5) & 63];
        t.B = Expand5[c & 31];
      } else {
        t.R = BYTE((c >> 16) & 255);
        t.G = BYTE((c >> 8) & 255);
        t.B = BYTE(c & 255);
      }
    });
  }

  // No bounds check: callers keep 0 <= x < Width and 0 <= y < Height.
  void PutPixel(std::int32_t x, std::int32_t y, std::uint32_t c) {
    ForDepth(BitsPerPixel,
             [&]<int Depth>(DepthTag<Depth>) { RowsOf<Depth>(*this)[y][x] = PixelOf<Depth>(c); });
  }

  std::uint32_t GetPixel(std::int32_t x, std::int32_t y) const {
    return ForDepth(BitsPerPixel,
                    [&]<int Depth>(DepthTag<Depth>) -> std::uint32_t { return RowsOf<Depth>(*this)[y][x]; });
  }

  // Sets every pixel to `c` with a DirectDraw colour fill.
  void Fill(std::uint32_t c);

  // True when the surface holds pixels that PutPixel and GetPixel may touch:
  // a failed creation or lock leaves a surface without them.
  bool HasPixels() const;

 private:
  void BuildRowTable();
  void Error(const char* text);
};
