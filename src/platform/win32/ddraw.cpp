// Our DirectDraw: every surface lives in system memory in the screen's pixel
// format, blits are done by the processor, and a blit onto the primary
// surface hands the picture to the host, which shows it in the window.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_set>
#include <vector>

#include "ddraw_objects.h"
#include "faults.h"
#include "host.h"
#include "internal.h"
#include "pixel_format.h"
#include "win32_ddraw.h"

namespace {

// Surfaces wider or taller than this are refused rather than allocated.
constexpr int MaxSide = 16384;

class Surface;
class Clipper;

struct State {
  // Bumped at every loss of the screen; a primary made before it stays lost.
  unsigned screenGeneration = 0;
  int libraryLoads = 0;
  int directDraws = 0;
  std::unordered_set<const IDirectDrawSurface*> surfaces;
  std::unordered_set<const IDirectDrawClipper*> clippers;
};

State& S() {
  static State state;
  return state;
}

// The depth of the screen's surfaces: a 24-bit screen keeps 32-bit pixels.
int ScreenDepth() {
  const int bits = host::Screen().bitsPerPixel;
  if (bits <= 8) return 8;
  if (bits <= 16) return 16;
  return 32;
}

// Rows are padded well beyond their pixels, so that no caller can get away
// with taking the pitch for width times pixel size.
int PaddedPitch(int width, int depth) { return (width * (depth / 8) + 15) / 16 * 16 + 64; }

// Whether `r` is a non-empty rectangle inside width x height.
bool Inside(const RECT& r, int width, int height) {
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= width &&
         r.bottom <= height;
}

// The colour key's values cut to what a pixel of that depth holds.
DWORD PixelMask(int depth) {
  if (depth == 8) return 0xFFu;
  if (depth == 16) return 0xFFFFu;
  return 0xFFFFFFFFu;
}

struct ClipperState {
  HWND hwnd = nullptr;
};

class Clipper final : public IDirectDrawClipper {
 public:
  Clipper() { S().clippers.insert(this); }
  Clipper(const Clipper&) = delete;
  Clipper& operator=(const Clipper&) = delete;

  ULONG Release() override {
    if (--refs_ > 0) return refs_;
    delete this;
    return 0;
  }

  HRESULT SetHWnd(DWORD flags, HWND hwnd) override {
    if (portable::ShouldFail("SetHWnd")) return DDERR_GENERIC;
    if (flags != 0) return DDERR_INVALIDPARAMS;
    state->hwnd = hwnd;
    return DD_OK;
  }

  // Shared with the surfaces it is set on, which hold it weakly: a surface
  // keeps no reference, and a released clipper simply stops clipping.
  std::shared_ptr<ClipperState> state = std::make_shared<ClipperState>();

 private:
  ~Clipper() { S().clippers.erase(this); }
  ULONG refs_ = 1;
};

class Surface final : public IDirectDrawSurface {
 public:
  Surface(bool primary, int width, int height, int depth)
      : primary_(primary),
        width_(width),
        height_(height),
        depth_(depth),
        pitch_(PaddedPitch(width, depth)),
        generation_(S().screenGeneration) {
    S().surfaces.insert(this);
  }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  static Surface* Find(IDirectDrawSurface* s) {
    return S().surfaces.count(s) != 0 ? static_cast<Surface*>(s) : nullptr;
  }

  // The pixel memory, made once (at creation off screen, at first use for the
  // primary) and never moved or freed before the surface itself. Zeroed by
  // the allocator, which leaves a large primary's untouched pages unwritten.
  bool EnsureMemory() {
    if (memory_) return true;
    const std::size_t bytes = static_cast<std::size_t>(pitch_) * static_cast<std::size_t>(height_);
    memory_.reset(static_cast<std::uint8_t*>(std::calloc(bytes, 1)));
    return memory_ != nullptr;
  }

  ULONG Release() override {
    if (--refs_ > 0) return refs_;
    delete this;
    return 0;
  }

  HRESULT Blt(LPRECT destRect, IDirectDrawSurface* source, LPRECT sourceRect, DWORD flags,
              LPDDBLTFX fx) override {
    if (primary_ && portable::ShouldFail("Blt.lost")) faultLost_ = true;
    if ((flags & ~(DDBLT_COLORFILL | DDBLT_WAIT)) != 0) return DDERR_INVALIDPARAMS;
    if (Lost()) return DDERR_SURFACELOST;
    if ((flags & DDBLT_COLORFILL) != 0) {
      if (source != nullptr || sourceRect != nullptr || fx == nullptr || fx->dwSize != sizeof(DDBLTFX))
        return DDERR_INVALIDPARAMS;
      RECT area{0, 0, width_, height_};
      if (destRect != nullptr) {
        if (!Inside(*destRect, width_, height_)) return DDERR_INVALIDRECT;
        area = *destRect;
      }
      if (!EnsureMemory()) return DDERR_OUTOFMEMORY;
      FillArea(area, fx->dwFillColor);
      return DD_OK;
    }
    Surface* from = Find(source);
    if (from == nullptr || from->primary_) return DDERR_INVALIDPARAMS;
    // Only the present stretches; nothing blits one off-screen surface onto another.
    if (!primary_) return DDERR_INVALIDPARAMS;
    return Present(destRect, *from, sourceRect);
  }

  HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface* source, LPRECT sourceRect,
                  DWORD trans) override {
    if ((trans & ~(DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT)) != 0) return DDERR_INVALIDPARAMS;
    if (Lost()) return DDERR_SURFACELOST;
    Surface* from = Find(source);
    if (primary_ || from == nullptr || from->primary_ || from->depth_ != depth_)
      return DDERR_INVALIDPARAMS;

    // No clipping here: a rectangle that does not fit both surfaces is refused.
    RECT r{0, 0, from->width_, from->height_};
    if (sourceRect != nullptr) r = *sourceRect;
    if (!Inside(r, from->width_, from->height_)) return DDERR_INVALIDRECT;
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    if (std::uint64_t{x} + w > std::uint64_t(width_) || std::uint64_t{y} + h > std::uint64_t(height_))
      return DDERR_INVALIDRECT;

    const bool keyed = (trans & DDBLTFAST_SRCCOLORKEY) != 0;
    if (keyed && !from->hasKey_) return DDERR_INVALIDPARAMS;

    const int bytes = depth_ / 8;
    const std::uint8_t* src = from->memory_.get() + static_cast<std::ptrdiff_t>(r.top) * from->pitch_ +
                              static_cast<std::ptrdiff_t>(r.left) * bytes;
    int srcPitch = from->pitch_;
    // A blit within one surface may overlap itself: copy the source out first.
    std::vector<std::uint8_t> copy;
    if (from == this) {
      copy.resize(static_cast<std::size_t>(w) * bytes * h);
      for (int row = 0; row < h; ++row)
        std::memcpy(copy.data() + static_cast<std::size_t>(row) * w * bytes,
                    src + static_cast<std::ptrdiff_t>(row) * srcPitch, static_cast<std::size_t>(w) * bytes);
      src = copy.data();
      srcPitch = w * bytes;
    }
    std::uint8_t* dst = memory_.get() + static_cast<std::ptrdiff_t>(y) * pitch_ + static_cast<std::ptrdiff_t>(x) * bytes;
    const DWORD mask = PixelMask(depth_);
    const DWORD low = from->key_.dwColorSpaceLowValue & mask;
    const DWORD high = from->key_.dwColorSpaceHighValue & mask;
    switch (depth_) {
      case 8: CopyRows<std::uint8_t>(src, srcPitch, dst, w, h, keyed, low, high); break;
      case 16: CopyRows<std::uint16_t>(src, srcPitch, dst, w, h, keyed, low, high); break;
      default: CopyRows<std::uint32_t>(src, srcPitch, dst, w, h, keyed, low, high); break;
    }
    return DD_OK;
  }

  HRESULT GetDC(HDC* dc) override {
    if (portable::ShouldFail("GetDC")) return DDERR_GENERIC;
    if (dc == nullptr) return DDERR_INVALIDPARAMS;
    *dc = nullptr;
    if (Lost()) return DDERR_SURFACELOST;
    if (dc_ != nullptr) return DDERR_GENERIC;  // one device context at a time
    if (!EnsureMemory()) return DDERR_OUTOFMEMORY;
    dc_ = portable::CreateSurfaceDC(portable::PixelView{memory_.get(), width_, height_, pitch_, depth_});
    *dc = dc_;
    return DD_OK;
  }

  HRESULT Lock(LPRECT rect, LPDDSURFACEDESC desc, DWORD, HANDLE) override {
    if (portable::ShouldFail(primary_ ? "Lock.primary" : "Lock")) return DDERR_GENERIC;
    if (desc == nullptr || desc->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
    if (Lost()) return DDERR_SURFACELOST;
    RECT area{0, 0, width_, height_};
    if (rect != nullptr) {
      if (!Inside(*rect, width_, height_)) return DDERR_INVALIDRECT;
      area = *rect;
    }
    if (!EnsureMemory()) return DDERR_OUTOFMEMORY;

    desc->dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_LPSURFACE;
    desc->dwWidth = static_cast<DWORD>(area.right - area.left);
    desc->dwHeight = static_cast<DWORD>(area.bottom - area.top);
    desc->lPitch = pitch_;
    desc->lpSurface = memory_.get() + static_cast<std::ptrdiff_t>(area.top) * pitch_ +
                      static_cast<std::ptrdiff_t>(area.left) * (depth_ / 8);
    desc->ddsCaps.dwCaps = primary_ ? DDSCAPS_PRIMARYSURFACE : DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    DDPIXELFORMAT& f = desc->ddpfPixelFormat;
    f = DDPIXELFORMAT{};
    f.dwSize = sizeof(DDPIXELFORMAT);
    f.dwRGBBitCount = static_cast<DWORD>(depth_);
    if (depth_ == 8) {
      f.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
    } else if (depth_ == 16) {
      f.dwFlags = DDPF_RGB;
      f.dwRBitMask = host::Masks565.red;
      f.dwGBitMask = host::Masks565.green;
      f.dwBBitMask = host::Masks565.blue;
    } else {
      f.dwFlags = DDPF_RGB;
      f.dwRBitMask = host::MasksXRGB.red;
      f.dwGBitMask = host::MasksXRGB.green;
      f.dwBBitMask = host::MasksXRGB.blue;
    }
    ++locks_;
    return DD_OK;
  }

  HRESULT ReleaseDC(HDC dc) override {
    if (portable::ShouldFail("ReleaseDC")) return DDERR_GENERIC;
    if (dc == nullptr || dc != dc_) return DDERR_INVALIDPARAMS;
    portable::DeleteSurfaceDC(dc_);
    dc_ = nullptr;
    return DD_OK;
  }

  HRESULT SetClipper(LPDIRECTDRAWCLIPPER clipper) override {
    if (portable::ShouldFail("SetClipper")) return DDERR_GENERIC;
    if (clipper == nullptr) {
      clipper_.reset();
      return DD_OK;
    }
    if (S().clippers.count(clipper) == 0) return DDERR_INVALIDPARAMS;
    clipper_ = static_cast<Clipper*>(clipper)->state;
    return DD_OK;
  }

  HRESULT SetColorKey(DWORD flags, LPDDCOLORKEY key) override {
    if (flags != DDCKEY_SRCBLT) return DDERR_INVALIDPARAMS;
    hasKey_ = key != nullptr;
    if (key != nullptr) key_ = *key;
    return DD_OK;
  }

  HRESULT Unlock(LPVOID) override {
    if (portable::ShouldFail(primary_ ? "Unlock.primary" : "Unlock")) return DDERR_GENERIC;
    if (locks_ == 0) return DDERR_NOTLOCKED;
    --locks_;
    return DD_OK;
  }

 private:
  ~Surface() {
    if (dc_ != nullptr) portable::DeleteSurfaceDC(dc_);
    S().surfaces.erase(this);
  }

  bool Lost() const { return primary_ && (faultLost_ || generation_ != S().screenGeneration); }

  void FillArea(const RECT& area, DWORD colour) {
    for (LONG y = area.top; y < area.bottom; ++y) {
      std::uint8_t* row = memory_.get() + static_cast<std::ptrdiff_t>(y) * pitch_;
      const auto n = static_cast<std::size_t>(area.right - area.left);
      if (depth_ == 8) std::fill_n(row + area.left, n, static_cast<std::uint8_t>(colour));
      else if (depth_ == 16) std::fill_n(reinterpret_cast<std::uint16_t*>(row) + area.left, n, static_cast<std::uint16_t>(colour));
      else std::fill_n(reinterpret_cast<std::uint32_t*>(row) + area.left, n, colour);
    }
  }

  template <typename Pixel>
  void CopyRows(const std::uint8_t* src, int srcPitch, std::uint8_t* dst, int w, int h, bool keyed,
                DWORD low, DWORD high) {
    for (int row = 0; row < h; ++row) {
      const auto* from = reinterpret_cast<const Pixel*>(src + static_cast<std::ptrdiff_t>(row) * srcPitch);
      auto* to = reinterpret_cast<Pixel*>(dst + static_cast<std::ptrdiff_t>(row) * pitch_);
      if (!keyed) {
        std::memcpy(to, from, static_cast<std::size_t>(w) * sizeof(Pixel));
        continue;
      }
      // A select, not a branch, so that the compiler can vectorise the row.
      for (int x = 0; x < w; ++x) {
        const Pixel p = from[x];
        to[x] = (p < low || p > high) ? p : to[x];
      }
    }
  }

  // Stretches `from` (or its rectangle `sourceRect`) into `destRect`, given
  // in screen coordinates, of the clipper's window; the host clips it to the
  // client area.
  HRESULT Present(LPRECT destRect, Surface& from, LPRECT sourceRect) {
    const std::shared_ptr<ClipperState> clipper = clipper_.lock();
    if (clipper == nullptr || clipper->hwnd == nullptr) return DDERR_NOCLIPPERATTACHED;

    RECT r{0, 0, from.width_, from.height_};
    if (sourceRect != nullptr) r = *sourceRect;
    if (!Inside(r, from.width_, from.height_)) return DDERR_INVALIDRECT;

    RECT dest{0, 0, width_, height_};
    if (destRect != nullptr) dest = *destRect;
    if (dest.right < dest.left || dest.bottom < dest.top) return DDERR_INVALIDRECT;

    POINT origin{0, 0};
    RECT client{};
    if (!ClientToScreen(clipper->hwnd, &origin) || !GetClientRect(clipper->hwnd, &client)) return DDERR_GENERIC;
    const std::int64_t x = std::int64_t{dest.left} - origin.x;
    const std::int64_t y = std::int64_t{dest.top} - origin.y;
    const std::int64_t w = std::int64_t{dest.right} - dest.left;
    const std::int64_t h = std::int64_t{dest.bottom} - dest.top;
    // Hosts compute the far edges x + w and y + h in int as well.
    if (x < INT_MIN || y < INT_MIN || w > INT_MAX || h > INT_MAX || x + w > INT_MAX || y + h > INT_MAX)
      return DDERR_INVALIDRECT;

    const host::Picture picture{from.memory_.get() + static_cast<std::ptrdiff_t>(r.top) * from.pitch_ +
                                    static_cast<std::ptrdiff_t>(r.left) * (from.depth_ / 8),
                                r.right - r.left, r.bottom - r.top, from.pitch_, from.depth_};
    host::Present(picture, host::Rect{int(x), int(y), int(w), int(h)}, client.right - client.left,
                  client.bottom - client.top);
    return DD_OK;
  }

  const bool primary_;
  const int width_;
  const int height_;
  const int depth_;
  const int pitch_;
  const unsigned generation_;
  bool faultLost_ = false;
  struct Free {
    void operator()(std::uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<std::uint8_t, Free> memory_;
  int locks_ = 0;
  HDC dc_ = nullptr;
  bool hasKey_ = false;
  DDCOLORKEY key_{};
  std::weak_ptr<ClipperState> clipper_;
  ULONG refs_ = 1;
};

class DirectDraw final : public IDirectDraw {
 public:
  DirectDraw() { ++S().directDraws; }
  DirectDraw(const DirectDraw&) = delete;
  DirectDraw& operator=(const DirectDraw&) = delete;

  ULONG Release() override {
    if (--refs_ > 0) return refs_;
    delete this;
    return 0;
  }

  HRESULT CreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* out, IUnknown* outer) override {
    if (portable::ShouldFail("CreateClipper")) {
      if (out != nullptr) *out = nullptr;
      return DDERR_GENERIC;
    }
    if (out == nullptr) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (flags != 0 || outer != nullptr) return DDERR_INVALIDPARAMS;
    *out = new Clipper();
    return DD_OK;
  }

  HRESULT CreateSurface(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* out, IUnknown* outer) override {
    const bool primary = desc != nullptr && (desc->dwFlags & DDSD_CAPS) != 0 &&
                         (desc->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE) != 0;
    const bool fail = portable::ShouldFail(primary ? "CreateSurface.primary" : "CreateSurface");
    if (out == nullptr) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (fail) return DDERR_GENERIC;
    if (desc == nullptr || desc->dwSize != sizeof(DDSURFACEDESC) || outer != nullptr) return DDERR_INVALIDPARAMS;
    // Surfaces always take the screen's format; no other is offered.
    if ((desc->dwFlags & DDSD_PIXELFORMAT) != 0) return DDERR_INVALIDPARAMS;

    const int depth = ScreenDepth();
    if (primary) {
      // A screen of palette indices needs a palette, which this DirectDraw
      // does not have: its primary surface cannot be made, and the caller
      // says so, rather than running with a screen that shows nothing.
      if (depth == 8) return DDERR_UNSUPPORTEDMODE;
      const host::ScreenMode screen = host::Screen();
      *out = new Surface(true, std::clamp(screen.width, 1, MaxSide), std::clamp(screen.height, 1, MaxSide), depth);
      return DD_OK;
    }

    const DWORD known = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    if ((desc->dwFlags & DDSD_CAPS) != 0 && (desc->ddsCaps.dwCaps & ~known) != 0) return DDERR_INVALIDPARAMS;
    if ((desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT)) return DDERR_INVALIDPARAMS;
    if (desc->dwWidth < 1 || desc->dwWidth > MaxSide || desc->dwHeight < 1 || desc->dwHeight > MaxSide)
      return DDERR_INVALIDPARAMS;
    auto* surface = new Surface(false, static_cast<int>(desc->dwWidth), static_cast<int>(desc->dwHeight), depth);
    if (!surface->EnsureMemory()) {
      surface->Release();
      return DDERR_OUTOFMEMORY;
    }
    *out = surface;
    return DD_OK;
  }

  HRESULT SetCooperativeLevel(HWND, DWORD flags) override {
    if (portable::ShouldFail("SetCooperativeLevel")) return DDERR_GENERIC;
    // Only windowed use, which leaves the screen's mode as it is.
    return flags == DDSCL_NORMAL ? DD_OK : DDERR_INVALIDPARAMS;
  }

  HRESULT WaitForVerticalBlank(DWORD flags, HANDLE) override {
    if (flags != DDWAITVB_BLOCKBEGIN) return DDERR_INVALIDPARAMS;
    host::WaitVerticalBlank();
    return DD_OK;
  }

 private:
  ~DirectDraw() { --S().directDraws; }
  ULONG refs_ = 1;
};

HRESULT WINAPI DirectDrawCreate(GUID* guid, LPDIRECTDRAW* out, IUnknown* outer) {
  const bool fail = portable::ShouldFail("DirectDrawCreate");
  if (out == nullptr) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (fail) return DDERR_GENERIC;
  // Only the default driver, and no aggregation.
  if (guid != nullptr || outer != nullptr) return DDERR_INVALIDPARAMS;
  *out = new DirectDraw();
  return DD_OK;
}

HINSTANCE DirectDrawModule() {
  static HINSTANCE__ module{};
  return &module;
}

bool IsDirectDrawName(const char* name) {
  static const char wanted[] = "ddraw.dll";
  if (name == nullptr) return false;
  for (std::size_t i = 0; i < sizeof wanted; ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (std::tolower(c) != wanted[i]) return false;
    if (c == 0) return true;
  }
  return false;
}

}  // namespace

namespace portable {

void MarkScreenLost() { ++S().screenGeneration; }

DirectDrawCensus LiveDirectDrawObjects() {
  return DirectDrawCensus{S().directDraws, static_cast<int>(S().surfaces.size()),
                          static_cast<int>(S().clippers.size())};
}

}  // namespace portable

HMODULE LoadLibraryA(LPCSTR name) {
  if (portable::ShouldFail("LoadLibraryA")) return nullptr;
  if (!IsDirectDrawName(name)) return nullptr;
  ++S().libraryLoads;
  return DirectDrawModule();
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  // A library of that name that lacks the export, as a broken install has.
  if (portable::ShouldFail("GetProcAddress")) return nullptr;
  if (module != DirectDrawModule() || S().libraryLoads == 0) return nullptr;
  if (name == nullptr || IS_INTRESOURCE(name) || std::strcmp(name, "DirectDrawCreate") != 0) return nullptr;
  return reinterpret_cast<FARPROC>(&DirectDrawCreate);
}

BOOL FreeLibrary(HMODULE module) {
  if (module != DirectDrawModule() || S().libraryLoads == 0) return FALSE;
  --S().libraryLoads;
  return TRUE;
}
