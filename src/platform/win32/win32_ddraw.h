// Our own declarations of DirectDraw, the part of the program's
// Win32 subset that <ddraw.h> holds on Windows; see win32_windows.h.
#pragma once

#include "win32_windows.h"

// ---- DirectDraw -----------------------------------------------------------

constexpr HRESULT DD_OK = 0;
// Puts a DirectDraw code in the low 16 bits under a fixed upper half. The top bit is set, so the
// signed result is negative and reads as a failure. The code must fit in 16 bits or the OR would
// disturb the upper half: 450 is 0x1C2 and gives 0x887601C2.
constexpr HRESULT MakeDDError(unsigned code) {
  return static_cast<HRESULT>(0x88760000u | code);
}
// These three are general COM and Win32 codes with other upper halves, so MakeDDError can't build
// them.
constexpr HRESULT DDERR_GENERIC = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT DDERR_INVALIDPARAMS = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT DDERR_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT DDERR_SURFACELOST = MakeDDError(450);
constexpr HRESULT DDERR_WASSTILLDRAWING = MakeDDError(540);
constexpr HRESULT DDERR_NOCLIPPERATTACHED = MakeDDError(205);
constexpr HRESULT DDERR_INVALIDRECT = MakeDDError(150);
constexpr HRESULT DDERR_UNSUPPORTEDMODE = MakeDDError(590);
constexpr HRESULT DDERR_NOTLOCKED = MakeDDError(584);

// An inclusive range of raw pixel values; a single colour has both ends equal.
struct DDCOLORKEY {
  DWORD dwColorSpaceLowValue;
  DWORD dwColorSpaceHighValue;
};
using LPDDCOLORKEY = DDCOLORKEY*;

struct DDPIXELFORMAT {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwFourCC;
  DWORD dwRGBBitCount;
  DWORD dwRBitMask;
  DWORD dwGBitMask;
  DWORD dwBBitMask;
  DWORD dwRGBAlphaBitMask;
};

struct DDSCAPS {
  DWORD dwCaps;
};

// The DDSD_ bits in dwFlags tell which other fields hold a value. Row y starts y * lPitch bytes
// after lpSurface, and lPitch can exceed the width in bytes. The pointer makes the size vary: 108
// bytes with 4-byte pointers, 120 with 8-byte ones, so take dwSize from sizeof.
struct DDSURFACEDESC {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwHeight;
  DWORD dwWidth;
  LONG lPitch;
  DWORD dwBackBufferCount;
  DWORD dwRefreshRate;
  DWORD dwAlphaBitDepth;
  DWORD dwReserved;
  LPVOID lpSurface;
  DDCOLORKEY ddckCKDestOverlay;
  DDCOLORKEY ddckCKDestBlt;
  DDCOLORKEY ddckCKSrcOverlay;
  DDCOLORKEY ddckCKSrcBlt;
  DDPIXELFORMAT ddpfPixelFormat;
  DDSCAPS ddsCaps;
};
using LPDDSURFACEDESC = DDSURFACEDESC*;

// Holds no pointers, so it is 100 bytes on either pointer size. A DDBLT_COLORFILL blit takes its
// colour from dwFillColor, as a raw pixel value in the surface's format.
struct DDBLTFX {
  DWORD dwSize;
  DWORD dwDDFX;
  DWORD dwROP;
  DWORD dwDDROP;
  DWORD dwRotationAngle;
  DWORD dwZBufferOpCode;
  DWORD dwZBufferLow;
  DWORD dwZBufferHigh;
  DWORD dwZBufferBaseDest;
  DWORD dwZDestConstBitDepth;
  DWORD dwZDestConst;
  DWORD dwZSrcConstBitDepth;
  DWORD dwZSrcConst;
  DWORD dwAlphaEdgeBlendBitDepth;
  DWORD dwAlphaEdgeBlend;
  DWORD dwReserved;
  DWORD dwAlphaDestConstBitDepth;
  DWORD dwAlphaDestConst;
  DWORD dwAlphaSrcConstBitDepth;
  DWORD dwAlphaSrcConst;
  DWORD dwFillColor;
  DDCOLORKEY ddckDestColorkey;
  DDCOLORKEY ddckSrcColorkey;
};
using LPDDBLTFX = DDBLTFX*;

constexpr DWORD DDSD_CAPS = 0x00000001;
constexpr DWORD DDSD_HEIGHT = 0x00000002;
constexpr DWORD DDSD_WIDTH = 0x00000004;
constexpr DWORD DDSD_PITCH = 0x00000008;
constexpr DWORD DDSD_PIXELFORMAT = 0x00001000;
constexpr DWORD DDSD_LPSURFACE = 0x00000800;

// These belong in ddsCaps.dwCaps, not dwFlags: DDSCAPS_SYSTEMMEMORY and DDSD_LPSURFACE are both
// 0x800, and only the field tells them apart.
constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x00000040;
constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x00000200;
constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x00000800;

constexpr DWORD DDPF_PALETTEINDEXED8 = 0x00000020;
constexpr DWORD DDPF_RGB = 0x00000040;

constexpr DWORD DDSCL_NORMAL = 0x00000008;
constexpr DWORD DDLOCK_WAIT = 0x00000001;
constexpr DWORD DDBLT_COLORFILL = 0x00000400;
// Blt and BltFast take separate flag sets, so this can't be swapped with DDBLTFAST_WAIT.
constexpr DWORD DDBLT_WAIT = 0x01000000;
constexpr DWORD DDBLTFAST_NOCOLORKEY = 0x00000000;
constexpr DWORD DDBLTFAST_SRCCOLORKEY = 0x00000001;
constexpr DWORD DDBLTFAST_WAIT = 0x00000010;
constexpr DWORD DDCKEY_SRCBLT = 0x00000008;
constexpr DWORD DDWAITVB_BLOCKBEGIN = 0x00000001;

struct IUnknown {
  virtual ULONG Release() = 0;

 protected:
  // Protected and not virtual: delete through an interface pointer doesn't compile, which leaves
  // Release as the way to give an object up.
  ~IUnknown() = default;
};

struct IDirectDrawClipper : IUnknown {
  virtual HRESULT SetHWnd(DWORD flags, HWND hwnd) = 0;

 protected:
  ~IDirectDrawClipper() = default;
};
using LPDIRECTDRAWCLIPPER = IDirectDrawClipper*;

struct IDirectDrawSurface : IUnknown {
  virtual HRESULT Blt(LPRECT destRect, IDirectDrawSurface* source, LPRECT sourceRect, DWORD flags,
                      LPDDBLTFX fx) = 0;
  virtual HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface* source, LPRECT sourceRect,
                          DWORD trans) = 0;
  virtual HRESULT GetDC(HDC* dc) = 0;
  // On success desc receives the address and pitch of the pixels, which are valid until the
  // matching Unlock.
  virtual HRESULT Lock(LPRECT rect, LPDDSURFACEDESC desc, DWORD flags, HANDLE event) = 0;
  virtual HRESULT ReleaseDC(HDC dc) = 0;
  virtual HRESULT SetClipper(LPDIRECTDRAWCLIPPER clipper) = 0;
  virtual HRESULT SetColorKey(DWORD flags, LPDDCOLORKEY key) = 0;
  virtual HRESULT Unlock(LPVOID surfaceData) = 0;

 protected:
  ~IDirectDrawSurface() = default;
};
using LPDIRECTDRAWSURFACE = IDirectDrawSurface*;

struct IDirectDraw : IUnknown {
  virtual HRESULT CreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* out, IUnknown* outer) = 0;
  virtual HRESULT CreateSurface(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* out,
                                IUnknown* outer) = 0;
  virtual HRESULT SetCooperativeLevel(HWND hwnd, DWORD flags) = 0;
  virtual HRESULT WaitForVerticalBlank(DWORD flags, HANDLE event) = 0;

 protected:
  ~IDirectDraw() = default;
};
using LPDIRECTDRAW = IDirectDraw*;
