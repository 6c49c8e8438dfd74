// Our GDI: bitmap resources loaded as device-independent pictures, memory
// device contexts to select them into, and the one copy the program makes,
// from such a context into a surface's, converting to the surface's format.
#include <algorithm>
#include <cstdint>
#include <unordered_set>

#include "bmp_reader.h"
#include "ddraw_objects.h"
#include "faults.h"
#include "internal.h"
#include "pixel_format.h"
#include "resources.h"
#include "win32_windows.h"

namespace {

struct DeviceContext;

struct Bitmap {
  portable::bmp::Image image;
  DeviceContext* selectedInto = nullptr;
};

struct DeviceContext {
  bool memory;                      // a memory context, else a surface's
  Bitmap* bitmap = nullptr;         // memory contexts: the selected picture
  portable::PixelView surface{};    // surface contexts: where the pixels go
  HGDIOBJ brush = nullptr;
};

struct State {
  std::unordered_set<const void*> bitmaps;
  std::unordered_set<const void*> contexts;
};

State& S() {
  static State state;
  return state;
}

// Stock objects live for the whole program; deleting one does nothing.
HGDIOBJ BlackBrush() {
  static HGDIOBJ__ brush{};
  return &brush;
}

// What a new memory context holds before a picture is selected into it.
HGDIOBJ DefaultBitmap() {
  static HGDIOBJ__ bitmap{};
  return &bitmap;
}

Bitmap* FindBitmap(const void* handle) {
  return S().bitmaps.count(handle) != 0 ? static_cast<Bitmap*>(const_cast<void*>(handle)) : nullptr;
}

DeviceContext* FindContext(HDC dc) {
  return S().contexts.count(dc) != 0 ? reinterpret_cast<DeviceContext*>(dc) : nullptr;
}

HGDIOBJ Handle(Bitmap* b) { return reinterpret_cast<HGDIOBJ>(b); }

HDC Register(DeviceContext* dc) {
  S().contexts.insert(dc);
  return reinterpret_cast<HDC>(dc);
}

void Unregister(DeviceContext* dc) {
  if (dc->bitmap != nullptr) dc->bitmap->selectedInto = nullptr;
  S().contexts.erase(dc);
  delete dc;
}

// One pixel in a surface's format: truncated to 5-6-5 at 16 bits, 0x00RRGGBB
// at 32, a grey level at 8 (the screen there has no palette of ours).
void Put(const portable::PixelView& v, std::uint8_t* row, int x, portable::bmp::Colour c) {
  switch (v.bitsPerPixel) {
    case 16:
      reinterpret_cast<std::uint16_t*>(row)[x] = host::To565(c.r, c.g, c.b);
      return;
    case 32:
      reinterpret_cast<std::uint32_t*>(row)[x] = host::ToXRGB(c.r, c.g, c.b);
      return;
    case 8:
      row[x] = static_cast<std::uint8_t>((c.r * 77 + c.g * 150 + c.b * 29) >> 8);
      return;
    default:
      return;
  }
}

// Cuts one axis of a copy to both pictures: destination start d, source
// start s, length n, picture sizes destSize and sourceSize.
void ClipAxis(std::int64_t& d, std::int64_t& s, std::int64_t& n, std::int64_t destSize, std::int64_t sourceSize) {
  if (d < 0) {
    s -= d;
    n += d;
    d = 0;
  }
  if (s < 0) {
    d -= s;
    n += s;
    s = 0;
  }
  n = std::min({n, destSize - d, sourceSize - s});
}

}  // namespace

namespace portable {

HDC CreateSurfaceDC(const PixelView& view) {
  auto* dc = new DeviceContext{false};
  dc->surface = view;
  dc->brush = BlackBrush();
  return Register(dc);
}

void DeleteSurfaceDC(HDC handle) {
  DeviceContext* dc = FindContext(handle);
  if (dc != nullptr && !dc->memory) Unregister(dc);
}

HBITMAP LoadBitmapBytes(std::span<const std::uint8_t> file) {
  auto image = bmp::Read(file);
  if (!image) return nullptr;
  auto* bitmap = new Bitmap{std::move(*image)};
  S().bitmaps.insert(bitmap);
  return Handle(bitmap);
}

GdiCensus LiveGdiObjects() {
  return GdiCensus{static_cast<int>(S().bitmaps.size()), static_cast<int>(S().contexts.size())};
}

}  // namespace portable

HGDIOBJ GetStockObject(int object) { return object == BLACK_BRUSH ? BlackBrush() : nullptr; }

HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT load) {
  if (portable::ShouldFail("LoadImageA")) return nullptr;
  // Only bitmap resources of the program itself, at their own size.
  if (instance != portable::ProgramModule() || !IS_INTRESOURCE(name) || type != IMAGE_BITMAP || cx != 0 ||
      cy != 0 || (load & ~LR_CREATEDIBSECTION) != 0)
    return nullptr;
  const int id = LOWORD(reinterpret_cast<std::uintptr_t>(name));
  const portable::EmbeddedResource* resource = portable::FindResource(id, portable::ResourceBitmap);
  if (resource == nullptr) return nullptr;
  return portable::LoadBitmapBytes(std::span<const std::uint8_t>(resource->data, resource->size));
}

HDC CreateCompatibleDC(HDC dc) {
  if (dc != nullptr && FindContext(dc) == nullptr) return nullptr;
  auto* memory = new DeviceContext{true};
  memory->brush = BlackBrush();
  return Register(memory);
}

HGDIOBJ SelectObject(HDC handle, HGDIOBJ object) {
  DeviceContext* dc = FindContext(handle);
  if (dc == nullptr || object == nullptr) return nullptr;
  if (object == BlackBrush()) {
    const HGDIOBJ old = dc->brush;
    dc->brush = object;
    return old;
  }
  // Pictures go into memory contexts only, and into one at a time.
  if (!dc->memory) return nullptr;
  Bitmap* bitmap = FindBitmap(object);
  if (bitmap == nullptr && object != DefaultBitmap()) return nullptr;
  if (bitmap != nullptr && bitmap->selectedInto != nullptr && bitmap->selectedInto != dc) return nullptr;
  const HGDIOBJ old = dc->bitmap != nullptr ? Handle(dc->bitmap) : DefaultBitmap();
  if (dc->bitmap != nullptr) dc->bitmap->selectedInto = nullptr;
  dc->bitmap = bitmap;
  if (bitmap != nullptr) bitmap->selectedInto = dc;
  return old;
}

int GetObjectA(HANDLE object, int size, LPVOID out) {
  Bitmap* bitmap = FindBitmap(object);
  if (bitmap == nullptr) return 0;
  constexpr int bytes = static_cast<int>(sizeof(BITMAP));
  if (out == nullptr) return bytes;
  if (size < bytes) return 0;
  const portable::bmp::Image& image = bitmap->image;
  BITMAP info{};
  info.bmType = 0;
  info.bmWidth = image.width;
  info.bmHeight = image.height;
  info.bmWidthBytes = image.stride;
  info.bmPlanes = 1;
  info.bmBitsPixel = static_cast<WORD>(image.bitsPerPixel);
  info.bmBits = bitmap->image.bits.data();
  *static_cast<BITMAP*>(out) = info;
  return bytes;
}

BOOL BitBlt(HDC dest, int x, int y, int cx, int cy, HDC src, int x1, int y1, DWORD rop) {
  DeviceContext* to = FindContext(dest);
  DeviceContext* from = FindContext(src);
  // Only the copy of a selected picture into a surface.
  if (rop != SRCCOPY || to == nullptr || from == nullptr || to->memory || !from->memory ||
      from->bitmap == nullptr || cx < 0 || cy < 0)
    return FALSE;

  const portable::bmp::Image& image = from->bitmap->image;
  const portable::PixelView& view = to->surface;
  std::int64_t dx = x, dy = y, sx = x1, sy = y1, w = cx, h = cy;
  ClipAxis(dx, sx, w, view.width, image.width);
  ClipAxis(dy, sy, h, view.height, image.height);
  for (std::int64_t row = 0; row < h; ++row) {
    std::uint8_t* line = view.bits + (dy + row) * view.pitch;
    for (std::int64_t col = 0; col < w; ++col)
      Put(view, line, static_cast<int>(dx + col), image.At(static_cast<int>(sx + col), static_cast<int>(sy + row)));
  }
  return TRUE;
}

BOOL DeleteDC(HDC handle) {
  DeviceContext* dc = FindContext(handle);
  // A surface's context goes back to its surface with ReleaseDC.
  if (dc == nullptr || !dc->memory) return FALSE;
  Unregister(dc);
  return TRUE;
}

BOOL DeleteObject(HGDIOBJ object) {
  if (object == BlackBrush() || object == DefaultBitmap()) return TRUE;
  Bitmap* bitmap = FindBitmap(object);
  // A picture still selected into a context stays until that context lets go.
  if (bitmap == nullptr || bitmap->selectedInto != nullptr) return FALSE;
  S().bitmaps.erase(bitmap);
  delete bitmap;
  return TRUE;
}
