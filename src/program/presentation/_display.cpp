/*
 * Sets up DirectDraw for one window and puts finished frames on the screen. Create only stores the
 * window and the size, so Init must follow before drawing; it releases first and can therefore be
 * run again. The primary surface comes first because its depth is needed to build the back buffer
 * and the bitmaps. Flip stretches the back buffer over the client area and calls Init itself when
 * the primary is lost.
 */
#include "_display.h"

#include "_ddraw.h"
#include "_failure.h"

const BYTE BitmapIds[BitmapCount] = {200, 201, 202, 203, 204};

namespace {

// Screens taller than this ratio of their width get a letterbox.
constexpr long double LetterboxRatio = 0.74L;

}  // namespace

CDisplay* CDisplay::Create(const CWindow* window, std::int32_t width, std::int32_t height) {
  auto* d = new CDisplay();
  d->Wnd = window->Handle;
  d->Instance = window->Instance;
  d->Width = width;
  d->Height = height;
  return d;
}

void CDisplay::Init() {
  Release();

  // Each step goes on after a failure, but never through an object that the
  // failed step should have made.
  if (CallDirectDrawCreate(nullptr, &DirectDraw, nullptr) != DD_OK) {
    DirectDraw = nullptr;
    Error("Couldn`t create directdraw");
  }
  if (DirectDraw != nullptr && DirectDraw->SetCooperativeLevel(Wnd, DDSCL_NORMAL) != DD_OK)
    Error("Couldn`t set cooperative level");

  DDSURFACEDESC desc{};
  desc.dwSize = sizeof(DDSURFACEDESC);
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  if (DirectDraw != nullptr && DirectDraw->CreateSurface(&desc, &Primary, nullptr) != DD_OK) {
    Primary = nullptr;
    Error("Couldn`t create primary surface");
  }
  // The lock only serves to read the screen's depth from desc; no pixel is touched. If it fails,
  // BitsPerPixel keeps its earlier value, 0 on a first run.
  if (Primary != nullptr) {
    if (Primary->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK) {
      Error("Couldn`t lock primary surface");
    } else {
      BitsPerPixel = desc.ddpfPixelFormat.dwRGBBitCount;
      if (Primary->Unlock(nullptr) != DD_OK) Error("Couldn`t unlock primary surface");
    }
  }

  // Surfaces are made through the DirectDraw object; without it there are none.
  if (DirectDraw != nullptr) {
    const auto depth = static_cast<std::int32_t>(BitsPerPixel);
    Back = CSurface::Create(DirectDraw, Width, Height, depth);
    for (int i = 0; i < BitmapCount; ++i)
      Bitmaps[i] = CSurface::CreateFromBitmap(DirectDraw, Instance, BitmapIds[i], depth);
  }

  if (DirectDraw != nullptr && DirectDraw->CreateClipper(0, &Clipper, nullptr) != DD_OK) {
    Clipper = nullptr;
    Error("Couldn`t create clipper for primary surface");
  }
  if (Clipper != nullptr && Clipper->SetHWnd(0, Wnd) != DD_OK) Error("Couldn`t set HWnd for primary surface");
  if (Primary != nullptr && Clipper != nullptr && Primary->SetClipper(Clipper) != DD_OK)
    Error("Couldn`t set clipper primary surface");
}

void CDisplay::Release() {
  // Everything below is made only through DirectDraw, so without it nothing is held. The object
  // itself goes last, after all that it made.
  if (DirectDraw == nullptr) return;
  if (Primary != nullptr) Primary->Release();
  Primary = nullptr;
  if (Back != nullptr) Back->Destroy();
  Back = nullptr;
  for (CSurface*& bitmap : Bitmaps) {
    if (bitmap != nullptr) bitmap->Destroy();
    bitmap = nullptr;
  }
  if (Clipper != nullptr) Clipper->Release();
  Clipper = nullptr;
  DirectDraw->Release();
  DirectDraw = nullptr;
}

void CDisplay::Destroy() {
  Release();
  delete this;
}

bool CDisplay::Ready() const {
  if (Back == nullptr || !Back->HasPixels()) return false;
  for (const CSurface* bitmap : Bitmaps)
    if (bitmap == nullptr || !bitmap->HasPixels()) return false;
  return true;
}

void CDisplay::Flip(bool waitForVerticalBlank) {
  if (DirectDraw == nullptr || Primary == nullptr || Back == nullptr || Back->DDSurface == nullptr) return;

  POINT origin{0, 0};
  ClientToScreen(Wnd, &origin);
  RECT rect{};
  GetClientRect(Wnd, &rect);

  const long double ratio = static_cast<long double>(GetSystemMetrics(SM_CYSCREEN)) /
                            static_cast<long double>(GetSystemMetrics(SM_CXSCREEN));
  // A 640 x 480 screen gives 0.75, so a client area of that size loses 480 / 12 = 40 lines at each
  // end and the picture becomes 640 x 400, the shape of 320 x 200. A 1920 x 1080 screen gives
  // 0.5625 and the whole client area is filled.
  if (ratio > LetterboxRatio) {
    const LONG c = (rect.bottom - rect.top) / 12;
    rect.top += c;
    rect.bottom -= c;
  }
  // The primary covers the whole screen, so the client rectangle must be moved to screen
  // coordinates.
  OffsetRect(&rect, origin.x, origin.y);

  for (;;) {
    if (waitForVerticalBlank) DirectDraw->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr);
    const HRESULT result = Primary->Blt(&rect, Back->DDSurface, nullptr, DDBLT_WAIT, nullptr);
    if (result == DDERR_SURFACELOST) {
      // This frame is dropped. Init replaces the back buffer and the bitmaps, so a CSurface
      // pointer kept from before the call is no longer valid.
      Init();
      return;
    }
    if (result != DDERR_WASSTILLDRAWING) return;
  }
}

void CDisplay::Error(const char* text) {
  ReportFailure(DirectDrawErrorCaption, text);
}
