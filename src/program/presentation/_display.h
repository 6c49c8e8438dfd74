// CDisplay: DirectDraw bound to the window: the screen surface with its
// clipper, the 320 x 200 back buffer the scenes draw into, the five bitmap
// surfaces, and the stretched present after the vertical blank.
#pragma once

#include <cstdint>

#include "platform/win32_api.h"
#include "_surface.h"
#include "_window.h"

constexpr int BitmapCount = 5;
extern const BYTE BitmapIds[BitmapCount];

// The entries of CDisplay.Bitmaps; entry i holds resource BitmapIds[i].
constexpr int HeightMapBitmap = 0;  // 200, 320 x 200 grey: brightness is height
constexpr int TextBitmap = 1;       // 201, 320 x 750: the text page, white is transparent
constexpr int StencilBitmap = 2;    // 202, 320 x 100: black where the bars show
constexpr int LightSpotBitmap = 3;  // 203, 256 x 256 grey: the spot of light
constexpr int ColourBitmap = 4;     // 204, 320 x 200: the relief in colour

// CDisplay::Flip's argument.
constexpr bool WaitForVerticalBlank = true;
constexpr bool NoVerticalBlankWait = false;

class CDisplay {
 public:
  HWND Wnd = nullptr;
  HINSTANCE Instance = nullptr;
  LPDIRECTDRAWSURFACE Primary = nullptr;
  LPDIRECTDRAWCLIPPER Clipper = nullptr;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::uint32_t BitsPerPixel = 0;
  LPDIRECTDRAW DirectDraw = nullptr;
  CSurface* Back = nullptr;
  CSurface* Bitmaps[BitmapCount] = {};

  static CDisplay* Create(const CWindow* window, std::int32_t width, std::int32_t height);
  void Init();
  void Release();
  void Destroy();
  // Every present of the program waits; only a benchmark of the blit does not.
  void Flip(bool waitForVerticalBlank);

  // True when the back buffer and every bitmap hold pixels, so that a frame
  // may be drawn; false after a failed set-up step.
  bool Ready() const;

 private:
  void Error(const char* text);
};
