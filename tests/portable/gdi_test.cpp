/*
 * Checks how the portable GDI loads bitmaps, copies them into DirectDraw surfaces and guards the
 * lifetime of its handles. Each test builds a Screen first, which resets the host and clears
 * injected faults. The copy tests make a small picture from bytes, send it through CopyInto and
 * read the surface back with Pixel, comparing it with a table or a simple model. Counts of live
 * objects taken at the start and end of a test show whether handles were given back.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "bmp_bytes.h"
#include "fixture.h"

namespace {

using namespace portabletest;

// Width and height 0 ask for the stored size. The result is null when the load is refused;
// otherwise the caller deletes it.
HBITMAP Resource(int id) {
  return static_cast<HBITMAP>(LoadImageA(portable::ProgramModule(), MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0,
                                         LR_CREATEDIBSECTION));
}

// Copies `bitmap` into `surface` the way a picture surface is filled.
void CopyInto(LPDIRECTDRAWSURFACE surface, HBITMAP bitmap, int x, int y, int cx, int cy, int x1, int y1) {
  // A failed ASSERT leaves only this helper, so the calling test goes on. The bitmap stays
  // selected until DeleteDC; callers delete it right after, which is refused while a context still
  // holds it.
  HDC memory = CreateCompatibleDC(nullptr);
  ASSERT_NE(memory, nullptr);
  ASSERT_NE(SelectObject(memory, bitmap), nullptr);
  HDC dc = nullptr;
  ASSERT_EQ(surface->GetDC(&dc), DD_OK);
  // The result is left unchecked because the pixels read afterwards decide. ReleaseDC has to come
  // before those reads, as DirectDraw keeps the surface locked while its context is out.
  BitBlt(dc, x, y, cx, cy, memory, x1, y1, SRCCOPY);
  EXPECT_EQ(surface->ReleaseDC(dc), DD_OK);
  EXPECT_EQ(DeleteDC(memory), TRUE);
}

struct Stored {
  int id;
  LONG width, height;
  WORD bits;
};

TEST(LoadImage, ReadsEveryBitmapResourceAtItsStoredSize) {
  Screen screen(32);
  const Stored resources[] = {
      {200, 320, 200, 8}, {201, 320, 750, 8}, {202, 320, 100, 8}, {203, 256, 256, 8}, {204, 320, 200, 24}};
  const portable::GdiCensus start = portable::LiveGdiObjects();
  for (const Stored& r : resources) {
    HBITMAP bitmap = Resource(r.id);
    ASSERT_NE(bitmap, nullptr) << r.id;
    BITMAP bm{};
    EXPECT_EQ(GetObjectA(bitmap, sizeof(BITMAP), &bm), int(sizeof(BITMAP)));
    EXPECT_EQ(bm.bmWidth, r.width) << r.id;
    EXPECT_EQ(bm.bmHeight, r.height) << r.id;
    EXPECT_EQ(bm.bmBitsPixel, r.bits) << r.id;
    EXPECT_EQ(bm.bmPlanes, 1);
    // Rows are padded to whole 32-bit units: 320 pixels of 24 bits are 7680 bits, so (7680 + 31) /
    // 32 = 240 units, or 960 bytes.
    EXPECT_EQ(bm.bmWidthBytes, (r.width * r.bits + 31) / 32 * 4) << r.id;
    EXPECT_NE(bm.bmBits, nullptr);
    EXPECT_EQ(DeleteObject(bitmap), TRUE);
  }
  EXPECT_EQ(portable::LiveGdiObjects().bitmaps, start.bitmaps);
}

TEST(LoadImage, RefusesWhatIsNotABitmapResourceOfTheProgram) {
  Screen screen(32);
  // A stack address serves as a handle that is not null and yet names no module.
  HINSTANCE other = reinterpret_cast<HINSTANCE>(&screen);
  struct Case {
    const char* name;
    std::function<HANDLE()> load;
  };
  // The cases start from the load of resource 200, which succeeds in the test above, and change
  // what is asked for. They are lambdas so that each load runs inside the loop, next to its own
  // check.
  const Case cases[] = {
      {"no instance", [] { return LoadImageA(nullptr, MAKEINTRESOURCEA(200), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION); }},
      {"another instance", [&] { return LoadImageA(other, MAKEINTRESOURCEA(200), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION); }},
      {"a missing id", [] { return Resource(205); }},
      {"id 0", [] { return Resource(0); }},
      {"the accelerator table's id", [] { return Resource(100); }},
      {"a name", [] { return LoadImageA(portable::ProgramModule(), "heightmap", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION); }},
      {"an icon", [] { return LoadImageA(portable::ProgramModule(), MAKEINTRESOURCEA(200), 1, 0, 0, LR_CREATEDIBSECTION); }},
      {"a size of its own", [] { return LoadImageA(portable::ProgramModule(), MAKEINTRESOURCEA(200), IMAGE_BITMAP, 10, 10, LR_CREATEDIBSECTION); }},
      {"loading from a file", [] { return LoadImageA(portable::ProgramModule(), MAKEINTRESOURCEA(200), IMAGE_BITMAP, 0, 0, 0x10); }},
  };
  for (const Case& c : cases) EXPECT_EQ(c.load(), nullptr) << c.name;

  // The injected fault hits the chosen call only.
  portable::ClearFaults();
  // The count starts here, so the loads in the table above do not use it up. The three declarators
  // below are initialised from left to right, which makes `second` the failing call.
  portable::FailCall("LoadImageA", 2);
  HANDLE first = Resource(200), second = Resource(200), third = Resource(200);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(third, nullptr);
  DeleteObject(static_cast<HBITMAP>(first));
  DeleteObject(static_cast<HBITMAP>(third));
}

// One colour with its expected pixel at both depths. For (200, 100, 50) the 16-bit value is 25 <<
// 11 | 25 << 5 | 6 = 0xCB26. The pair (7, 3, 7) and (8, 4, 8) sits on either side of the
// truncation step: the first gives 0 in each channel, the second gives 1, hence 0x0821.
struct Conversion {
  bmpbytes::Rgb colour;
  std::uint32_t at16;
  std::uint32_t at32;
};

// 5-6-5 by truncation (r >> 3, g >> 2, b >> 3) and 0x00RRGGBB.
const Conversion Conversions[] = {
    {{255, 255, 255}, 0xFFFF, 0x00FFFFFF}, {{0, 0, 0}, 0x0000, 0x00000000},
    {{200, 100, 50}, 0xCB26, 0x00C86432},  {{7, 3, 7}, 0x0000, 0x00070307},
    {{8, 4, 8}, 0x0821, 0x00080408},       {{255, 0, 0}, 0xF800, 0x00FF0000},
    {{0, 255, 0}, 0x07E0, 0x0000FF00},     {{0, 0, 255}, 0x001F, 0x000000FF},
};
constexpr int ConversionCount = static_cast<int>(std::size(Conversions));

// The screen's depth and the bits per pixel of the stored picture, which vary independently.
struct Copy {
  int depth;
  int storedBits;
};

class BitBltConversion : public ::testing::TestWithParam<Copy> {};

TEST_P(BitBltConversion, WritesEachColourInTheSurfacesFormat) {
  const Copy c = GetParam();
  Screen screen(c.depth);
  std::vector<bmpbytes::Rgb> palette, colours;
  std::vector<std::uint8_t> indices;
  for (int i = 0; i < ConversionCount; ++i) {
    // Palette entries in reverse, so that an index taken for a colour shows.
    if (c.storedBits == 8) {
      // Inserting at the front leaves colour i at index 7 - i once all eight are in, and that
      // final position is what goes into `indices`. Colour 2, for example, ends at index 5.
      palette.insert(palette.begin(), Conversions[i].colour);
      indices.push_back(static_cast<std::uint8_t>(ConversionCount - 1 - i));
    } else {
      colours.push_back(Conversions[i].colour);
    }
  }
  HBITMAP bitmap = portable::LoadBitmapBytes(bmpbytes::Make(ConversionCount, 1, palette, indices, colours, false));
  ASSERT_NE(bitmap, nullptr);
  LPDIRECTDRAWSURFACE surface = screen.Offscreen(ConversionCount, 1);
  CopyInto(surface, bitmap, 0, 0, ConversionCount, 1, 0, 0);
  // Depth 24 is held to the same 0x00RRGGBB values as depth 32; only 16 has its own column.
  for (int i = 0; i < ConversionCount; ++i)
    EXPECT_EQ(Pixel(surface, i, 0), c.depth == 16 ? Conversions[i].at16 : Conversions[i].at32) << "colour " << i;
  surface->Release();
  EXPECT_EQ(DeleteObject(bitmap), TRUE);
}

INSTANTIATE_TEST_SUITE_P(Formats, BitBltConversion,
                         ::testing::Values(Copy{16, 8}, Copy{16, 24}, Copy{32, 8}, Copy{32, 24}, Copy{24, 24}));

// Only the ends of the scale are fixed, white at 255 and black at 0, so this test leaves open how
// the three channels are weighted.
TEST(BitBltConversion, AnEightBitScreenGetsGreyLevels) {
  Screen screen(8);
  HBITMAP bitmap = portable::LoadBitmapBytes(bmpbytes::Make(2, 1, {}, {}, {{255, 255, 255}, {0, 0, 0}}, false));
  LPDIRECTDRAWSURFACE surface = screen.Offscreen(2, 1);
  CopyInto(surface, bitmap, 0, 0, 2, 1, 0, 0);
  EXPECT_EQ(Pixel(surface, 0, 0), 255u);
  EXPECT_EQ(Pixel(surface, 1, 0), 0u);
  surface->Release();
  DeleteObject(bitmap);
}

// Destination corner, size and source corner, in the order CopyInto takes them. Sizes may be zero
// or negative.
struct Blit {
  int x, y, cx, cy, x1, y1;
};

class BitBltClipping : public ::testing::TestWithParam<Blit> {};

// Surface 6 x 4, picture 4 x 3: each copy is cut to both, checked against a
// plain pixel-by-pixel model of the copy.
TEST_P(BitBltClipping, WritesOnlyWhereBothPicturesReach) {
  const Blit b = GetParam();
  Screen screen(32);
  std::vector<bmpbytes::Rgb> colours;
  // Red tells the column and green the row, so the twelve colours all differ from each other and
  // from the background, and a copy shifted by one pixel shows.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) colours.push_back({std::uint8_t(x * 50 + 10), std::uint8_t(y * 70 + 10), 9});
  HBITMAP bitmap = portable::LoadBitmapBytes(bmpbytes::Make(4, 3, {}, {}, colours, true));
  ASSERT_NE(bitmap, nullptr);
  LPDIRECTDRAWSURFACE surface = screen.Offscreen(6, 4);
  Paint(surface, 0xEEEEEE);
  CopyInto(surface, bitmap, b.x, b.y, b.cx, b.cy, b.x1, b.y1);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      std::uint32_t expected = 0xEEEEEE;
      // In 64 bits: some cases sit at the ends of the 32-bit range.
      const std::int64_t sx = std::int64_t{x} - b.x + b.x1, sy = std::int64_t{y} - b.y + b.y1;
      // A pixel changes only if it lies in the destination rectangle and its source lies in the
      // picture. For {-2, -1, 4, 3, 0, 0}, surface (0, 0) takes picture (2, 1), which is 0x6E5009,
      // and only columns 0 and 1 of rows 0 and 1 are written. A negative width matches no x, so
      // nothing is mirrored.
      if (x >= b.x && x < std::int64_t{b.x} + b.cx && y >= b.y && y < std::int64_t{b.y} + b.cy && sx >= 0 && sx < 4 &&
          sy >= 0 && sy < 3) {
        const bmpbytes::Rgb c = colours[std::size_t(sy) * 4 + sx];
        expected = (std::uint32_t(c.r) << 16) | (std::uint32_t(c.g) << 8) | c.b;
      }
      ASSERT_EQ(Pixel(surface, x, y), expected) << "at " << x << "," << y;
    }
  surface->Release();
  DeleteObject(bitmap);
}

// The last two cases must write nothing. The first of them ends exactly at column 0; in the other,
// a right edge computed in 32 bits would wrap from 2147483651 to -2147483645.
INSTANTIATE_TEST_SUITE_P(Cases, BitBltClipping,
                         ::testing::Values(Blit{0, 0, 4, 3, 0, 0}, Blit{4, 2, 4, 3, 0, 0}, Blit{-2, -1, 4, 3, 0, 0},
                                           Blit{0, 0, 10, 10, 0, 0}, Blit{0, 0, 4, 3, 2, 1}, Blit{0, 0, 4, 3, -1, -2},
                                           Blit{1, 1, 2, 1, 1, 1}, Blit{0, 0, 4, 3, 5, 0}, Blit{7, 0, 4, 3, 0, 0},
                                           Blit{0, 0, 0, 3, 0, 0}, Blit{0, 0, -4, 3, 0, 0},
                                           Blit{-2147483647, 0, 2147483647, 3, 0, 0},
                                           Blit{2147483647, 0, 4, 3, 0, 0}));

TEST(GdiObjects, SelectionDeletionAndHandlesThatAreNotOurs) {
  Screen screen(16);
  const portable::GdiCensus start = portable::LiveGdiObjects();
  HBITMAP bitmap = Resource(203);
  HDC memory = CreateCompatibleDC(nullptr);
  HDC another = CreateCompatibleDC(memory);
  ASSERT_NE(another, nullptr);

  // A new memory context already holds a bitmap of its own, so the first selection returns
  // something other than null.
  HGDIOBJ previous = SelectObject(memory, bitmap);
  EXPECT_NE(previous, nullptr);
  EXPECT_EQ(SelectObject(another, bitmap), nullptr);  // in one context at a time
  EXPECT_EQ(DeleteObject(bitmap), FALSE);              // still selected
  EXPECT_EQ(SelectObject(memory, bitmap), bitmap);     // reselecting gives it back

  // Surfaces' contexts take no pictures, and GDI copies only into surfaces.
  LPDIRECTDRAWSURFACE surface = screen.Offscreen(4, 4);
  HDC dc = nullptr;
  ASSERT_EQ(surface->GetDC(&dc), DD_OK);
  EXPECT_EQ(SelectObject(dc, bitmap), nullptr);
  EXPECT_EQ(DeleteDC(dc), FALSE);
  EXPECT_EQ(BitBlt(another, 0, 0, 4, 4, memory, 0, 0, SRCCOPY), FALSE);
  EXPECT_EQ(BitBlt(dc, 0, 0, 4, 4, memory, 0, 0, 0x00EE0086), FALSE);  // not a plain copy
  EXPECT_EQ(BitBlt(dc, 0, 0, 4, 4, another, 0, 0, SRCCOPY), FALSE);     // nothing selected
  // Each refused copy above differs from this one in a single argument, so its failure comes from
  // that argument alone. Success here also shows that the refused DeleteDC left the surface's
  // context usable.
  EXPECT_EQ(BitBlt(dc, 0, 0, 4, 4, memory, 0, 0, SRCCOPY), TRUE);
  surface->ReleaseDC(dc);
  surface->Release();

  BITMAP bm{};
  // A buffer smaller than BITMAP yields 0 and a null buffer yields the size needed. The address of
  // a local is no handle, so it yields 0 too.
  EXPECT_EQ(GetObjectA(bitmap, 8, &bm), 0);
  EXPECT_EQ(GetObjectA(bitmap, 0, nullptr), int(sizeof(BITMAP)));
  EXPECT_EQ(GetObjectA(reinterpret_cast<HANDLE>(&bm), sizeof(BITMAP), &bm), 0);

  HGDIOBJ brush = GetStockObject(BLACK_BRUSH);
  EXPECT_NE(brush, nullptr);
  EXPECT_EQ(DeleteObject(brush), TRUE);  // stock objects outlive any delete
  // Selecting the brush after its deletion reported TRUE shows that the handle is still alive.
  EXPECT_NE(SelectObject(memory, brush), nullptr);
  EXPECT_EQ(CreateCompatibleDC(reinterpret_cast<HDC>(&bm)), nullptr);

  EXPECT_EQ(DeleteDC(memory), TRUE);
  EXPECT_EQ(DeleteDC(memory), FALSE);
  // This call was refused while `memory` held the bitmap; deleting that context ended the
  // selection. The repeated deletes must return FALSE, so a spent handle has to be recognised.
  EXPECT_EQ(DeleteObject(bitmap), TRUE);
  EXPECT_EQ(DeleteObject(bitmap), FALSE);
  EXPECT_EQ(DeleteDC(another), TRUE);
  EXPECT_EQ(portable::LiveGdiObjects().bitmaps, start.bitmaps);
  EXPECT_EQ(portable::LiveGdiObjects().deviceContexts, start.deviceContexts);
}

}  // namespace
