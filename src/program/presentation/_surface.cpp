/*
 * Makes off-screen surfaces, blank or filled from a bitmap resource, and gives direct access to
 * their pixels. Both creators set size and depth first and then call BuildRowTable, which locks
 * the surface once to note where each row starts. Failures are reported but still return an
 * object, with null DDSurface or null rows, so HasPixels must be asked before pixels are touched.
 * Destroy ends the object's life and frees its tables.
 */
#include "_surface.h"

#include "_failure.h"

// Tables rather than shifts, so that the top value reaches full brightness: 31 gives 255, where 31
// << 3 would give 248. In between, 5 gives 5 * 255 / 31 = 41.
const BYTE Expand5[32] = {0,   8,   16,  24,  32,  41,  49,  57,  65,  74,  82,
                          90,  98,  106, 115, 123, 131, 139, 148, 156, 164, 172,
                          180, 189, 197, 205, 213, 222, 230, 238, 246, 255};

const BYTE Expand6[64] = {0,   4,   8,   12,  16,  20,  24,  28,  32,  36,  40,  44,  48,
                          52,  56,  60,  64,  68,  72,  76,  80,  85,  89,  93,  97,  101,
                          105, 109, 113, 117, 121, 125, 129, 133, 137, 141, 145, 149, 153,
                          157, 161, 165, 170, 174, 178, 182, 186, 190, 194, 198, 202, 206,
                          210, 214, 218, 222, 226, 230, 234, 238, 242, 246, 250, 255};

namespace {

// The description of an off-screen system-memory surface of w x h in the
// screen's format (no pixel format given).
void DescribeOffscreen(DDSURFACEDESC& desc, std::int32_t width, std::int32_t height) {
  desc = DDSURFACEDESC{};
  desc.dwSize = sizeof(DDSURFACEDESC);
  desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
  desc.dwWidth = static_cast<DWORD>(width);
  desc.dwHeight = static_cast<DWORD>(height);
}

}  // namespace

CSurface* CSurface::Create(LPDIRECTDRAW directDraw, std::int32_t width, std::int32_t height,
                           std::int32_t bitsPerPixel) {
  auto* s = new CSurface();
  s->Width = width;
  s->Height = height;
  s->BitsPerPixel = bitsPerPixel;
  DescribeOffscreen(s->Desc, width, height);
  if (directDraw == nullptr || directDraw->CreateSurface(&s->Desc, &s->DDSurface, nullptr) != DD_OK) {
    s->DDSurface = nullptr;
    s->Error("Couldn`t create secondary surface");
  }
  s->BuildRowTable();
  return s;
}

CSurface* CSurface::CreateFromBitmap(LPDIRECTDRAW directDraw, HINSTANCE instance,
                                     std::int32_t resourceId, std::int32_t bitsPerPixel) {
  auto* s = new CSurface();
  // No row table is built here: both table pointers stay null and HasPixels answers false.
  if (resourceId == 0) return s;

  // Zero for both sizes, without a default-size flag, loads the picture at its own size.
  auto bitmap = static_cast<HBITMAP>(LoadImageA(instance, MAKEINTRESOURCEA(static_cast<WORD>(resourceId)),
                                                IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (bitmap == nullptr) {
    // Without a picture there is nothing to size a surface by.
    s->Error("Unable to open bitmap file");
    // Width and Height are still 0, so the tables have no entries.
    s->BuildRowTable();
    return s;
  }

  HDC memory = CreateCompatibleDC(nullptr);
  BITMAP info{};
  SelectObject(memory, bitmap);
  GetObjectA(bitmap, sizeof(BITMAP), &info);

  DescribeOffscreen(s->Desc, info.bmWidth, info.bmHeight);
  if (directDraw == nullptr || directDraw->CreateSurface(&s->Desc, &s->DDSurface, nullptr) != DD_OK) {
    s->DDSurface = nullptr;
    s->Error("Unable to create Bitmap");
  }

  // The copy goes through GDI, which converts the picture's colours to the surface's format. The
  // rows can then be read as packed pixels of that format.
  HDC surfaceDC = nullptr;
  if (s->DDSurface != nullptr && s->DDSurface->GetDC(&surfaceDC) != DD_OK) {
    surfaceDC = nullptr;
    s->Error("Couldn`t get Bitmap DC");
  }
  if (surfaceDC != nullptr) {
    BitBlt(surfaceDC, 0, 0, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
    if (s->DDSurface->ReleaseDC(surfaceDC) != DD_OK) s->Error("Couldn`t release Bitmap DC");
  }

  // The DC goes first: a bitmap cannot be deleted while it is selected into one.
  if (memory != nullptr) DeleteDC(memory);
  DeleteObject(bitmap);

  s->Width = info.bmWidth;
  s->Height = info.bmHeight;
  s->BitsPerPixel = bitsPerPixel;
  s->BuildRowTable();
  return s;
}

void CSurface::Destroy() {
  if (DDSurface != nullptr) DDSurface->Release();
  DDSurface = nullptr;
  delete[] Rows16;
  delete[] Rows32;
  delete this;
}

// `c` is a raw pixel value in this surface's format, as RGBToColor packs it. The fill is repeated
// only while the surface is busy; another error ends it without a report.
void CSurface::Fill(std::uint32_t c) {
  if (DDSurface == nullptr) return;
  DDBLTFX fx{};
  fx.dwSize = sizeof(DDBLTFX);
  fx.dwFillColor = c;
  while (DDSurface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx) == DDERR_WASSTILLDRAWING) {
  }
}

bool CSurface::HasPixels() const {
  // Nothing is ever drawn at other depths, so there is nothing to protect.
  bool has = DDSurface != nullptr;
  ForDepth(BitsPerPixel, [&]<int Depth>(DepthTag<Depth>) {
    const auto* rows = RowsOf<Depth>(*this);
    // Row 0 can speak for the whole table, because BuildRowTable fills either all the rows or
    // none.
    has = rows != nullptr && Height > 0 && rows[0] != nullptr;
  });
  return has;
}

// Needs Height, BitsPerPixel and DDSurface to be set already. Both tables are allocated, but only
// the one matching the depth is filled; at other depths both keep null rows.
void CSurface::BuildRowTable() {
  delete[] Rows16;
  delete[] Rows32;
  const std::int32_t rows = Height > 0 ? Height : 0;
  // Zeroed, so that a failed lock leaves rows that HasPixels rejects.
  Rows16 = new std::uint16_t*[static_cast<std::size_t>(rows)]();
  Rows32 = new std::uint32_t*[static_cast<std::size_t>(rows)]();
  if (DDSurface == nullptr) return;

  if (DDSurface->Lock(nullptr, &Desc, DDLOCK_WAIT, nullptr) != DD_OK) {
    Error("Couldn`t lock surface");
    return;
  }
  // lPitch counts bytes and may exceed the visible width, so the offset is added to a byte pointer
  // before the cast. With a pitch of 1280, row 2 starts at base + 2560. These addresses stay in
  // use after the unlock.
  auto* base = static_cast<std::uint8_t*>(Desc.lpSurface);
  ForDepth(BitsPerPixel, [&]<int Depth>(DepthTag<Depth>) {
    for (std::int32_t y = 0; y < rows && base != nullptr; ++y)
      RowsOf<Depth>(*this)[y] =
          reinterpret_cast<PixelOf<Depth>*>(base + static_cast<std::ptrdiff_t>(y) * Desc.lPitch);
  });
  if (DDSurface->Unlock(nullptr) != DD_OK) Error("Couldn`t unlock surface");
}

void CSurface::Error(const char* text) {
  ReportFailure(DirectDrawErrorCaption, text);
}
