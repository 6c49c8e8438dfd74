// A fresh headless screen, one window on it and our DirectDraw loaded the way
// the program loads it, for the tests of the portable DirectDraw and GDI.
#pragma once

#include <cstdint>
#include <cstring>

#include "ddraw_objects.h"
#include "faults.h"
#include "headless_host.h"
#include "internal.h"
#include "win32_ddraw.h"
#include "win32_mmsystem.h"

namespace portabletest {

using CreateFunction = HRESULT(WINAPI*)(GUID*, LPDIRECTDRAW*, IUnknown*);

// Client area of the fixture's window: a borderless one at (ClientX, ClientY).
constexpr int ClientX = 100, ClientY = 50, ClientW = 640, ClientH = 400;
constexpr int ScreenW = 1280, ScreenH = 1024;

class Screen {
 public:
  // `style` WS_POPUP puts the client at the window's corner; a framed style
  // moves it in by the headless host's frame metrics.
  explicit Screen(int depth, bool keepFrames = false, DWORD style = WS_POPUP);
  ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  LPDIRECTDRAWSURFACE Offscreen(int width, int height);
  LPDIRECTDRAWSURFACE Primary();
  // The primary with a clipper on the window; the clipper is released at the end.
  LPDIRECTDRAWSURFACE ClippedPrimary();

  HMODULE module = nullptr;
  CreateFunction create = nullptr;
  LPDIRECTDRAW dd = nullptr;
  HWND hwnd = nullptr;

 private:
  LPDIRECTDRAWCLIPPER clipper_ = nullptr;
};

// The locked description of `s` (locked and unlocked again).
DDSURFACEDESC Describe(LPDIRECTDRAWSURFACE s);

// Pixel (x, y) of `s`, zero-extended, at its own depth; and the same write.
std::uint32_t Pixel(LPDIRECTDRAWSURFACE s, int x, int y);
void SetPixel(LPDIRECTDRAWSURFACE s, int x, int y, std::uint32_t value);
// Sets every pixel to `value` through the surface's memory.
void Paint(LPDIRECTDRAWSURFACE s, std::uint32_t value);

}  // namespace portabletest
