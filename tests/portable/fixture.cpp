/*
 * Gives a test a freshly reset headless host with one visible window and a DirectDraw object, plus
 * raw pixel access to its surfaces. The Screen constructor resets the host, the faults and the
 * user state before it makes the window, then loads the library and ties DirectDraw to that
 * window. The surface makers use that object and hand ownership to the caller. Pixel access goes
 * through Describe and uses its pointer after the unlock, so it relies on surface memory staying
 * in place.
 */
#include "fixture.h"

#include <gtest/gtest.h>

namespace portabletest {

Screen::Screen(int depth, bool keepFrames, DWORD style) {
  headless::Config config;
  config.screen = host::ScreenMode{ScreenW, ScreenH, depth, 60};
  config.keepFrames = keepFrames;
  headless::Reset(config);
  portable::ClearFaults();
  portable::ResetUser();

  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = portable::ProgramModule();
  wc.lpszClassName = "PortableTest";
  RegisterClassA(&wc);
  const host::FrameMetrics f = host::Frame();
  // The window grows outwards, so the client area stays put for either style. With frameX and
  // frameY of 3 and a caption of 20, say, the window would start at (97, 27) and measure 646 x
  // 426, leaving 640 x 400 at (100, 50).
  const bool framed = style != WS_POPUP;
  const int x = framed ? ClientX - f.frameX : ClientX;
  const int y = framed ? ClientY - f.frameY - f.caption : ClientY;
  const int w = framed ? ClientW + 2 * f.frameX : ClientW;
  const int h = framed ? ClientH + 2 * f.frameY + f.caption : ClientH;
  hwnd = CreateWindowExA(0, "PortableTest", "test", style | WS_VISIBLE, x, y, w, h, nullptr, nullptr,
                         portable::ProgramModule(), nullptr);

  module = LoadLibraryA("DDraw.dll");
  create = reinterpret_cast<CreateFunction>(reinterpret_cast<void*>(GetProcAddress(module, "DirectDrawCreate")));
  // A failure is not reported here: dd stays null, and the surface makers then return null.
  if (create != nullptr) create(nullptr, &dd, nullptr);
  if (dd != nullptr) dd->SetCooperativeLevel(hwnd, DDSCL_NORMAL);
}

// The DirectDraw objects go before the library that holds their code, and the window they refer to
// goes last. Surfaces are not tracked, so a test releases its own.
Screen::~Screen() {
  if (clipper_ != nullptr) clipper_->Release();
  if (dd != nullptr) dd->Release();
  if (module != nullptr) FreeLibrary(module);
  if (hwnd != nullptr) DestroyWindow(hwnd);
  portable::ClearFaults();
}

LPDIRECTDRAWSURFACE Screen::Offscreen(int width, int height) {
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof(DDSURFACEDESC);
  // No pixel format is given, so the surface takes the screen's depth.
  desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
  desc.dwWidth = static_cast<DWORD>(width);
  desc.dwHeight = static_cast<DWORD>(height);
  LPDIRECTDRAWSURFACE s = nullptr;
  if (dd == nullptr || dd->CreateSurface(&desc, &s, nullptr) != DD_OK) return nullptr;
  return s;
}

LPDIRECTDRAWSURFACE Screen::Primary() {
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof(DDSURFACEDESC);
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  LPDIRECTDRAWSURFACE s = nullptr;
  if (dd == nullptr || dd->CreateSurface(&desc, &s, nullptr) != DD_OK) return nullptr;
  return s;
}

LPDIRECTDRAWSURFACE Screen::ClippedPrimary() {
  LPDIRECTDRAWSURFACE p = Primary();
  if (p == nullptr) return nullptr;
  if (clipper_ == nullptr) {
    dd->CreateClipper(0, &clipper_, nullptr);
    if (clipper_ != nullptr) clipper_->SetHWnd(0, hwnd);
  }
  p->SetClipper(clipper_);
  return p;
}

DDSURFACEDESC Describe(LPDIRECTDRAWSURFACE s) {
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof(DDSURFACEDESC);
  // EXPECT, since ASSERT cannot leave a function that returns a value; after a failed lock the
  // caller still gets desc.
  EXPECT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
  EXPECT_EQ(s->Unlock(nullptr), DD_OK);
  return desc;
}

namespace {

std::uint8_t* At(const DDSURFACEDESC& d, int x, int y) {
  return static_cast<std::uint8_t*>(d.lpSurface) + static_cast<std::ptrdiff_t>(y) * d.lPitch +
         static_cast<std::ptrdiff_t>(x) * (d.ddpfPixelFormat.dwRGBBitCount / 8);
}

}  // namespace

std::uint32_t Pixel(LPDIRECTDRAWSURFACE s, int x, int y) {
  const DDSURFACEDESC d = Describe(s);
  const std::uint8_t* p = At(d, x, y);
  switch (d.ddpfPixelFormat.dwRGBBitCount) {
    case 8: return *p;
    case 16: {
      std::uint16_t v;
      std::memcpy(&v, p, 2);
      return v;
    }
    default: {
      std::uint32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
  }
}

void SetPixel(LPDIRECTDRAWSURFACE s, int x, int y, std::uint32_t value) {
  const DDSURFACEDESC d = Describe(s);
  std::uint8_t* p = At(d, x, y);
  switch (d.ddpfPixelFormat.dwRGBBitCount) {
    case 8: *p = static_cast<std::uint8_t>(value); break;
    case 16: {
      const auto v = static_cast<std::uint16_t>(value);
      std::memcpy(p, &v, 2);
      break;
    }
    default: std::memcpy(p, &value, 4);
  }
}

void Paint(LPDIRECTDRAWSURFACE s, std::uint32_t value) {
  const DDSURFACEDESC d = Describe(s);
  // Each SetPixel locks again: a 6 x 4 surface takes 25 locks in all.
  for (DWORD y = 0; y < d.dwHeight; ++y)
    for (DWORD x = 0; x < d.dwWidth; ++x) SetPixel(s, static_cast<int>(x), static_cast<int>(y), value);
}

}  // namespace portabletest
