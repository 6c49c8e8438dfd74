// Offscreen surfaces: their memory, pitch and pixel format at each screen depth.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <utility>

#include "fixture.h"

namespace {

using namespace portabletest;

// Creates off-screen surfaces and checks the description they give of themselves: size, pixel
// format, pitch and memory address. A parameterised test runs over four host depths and looks at
// the primary too. A second test feeds CreateSurface descriptions that are each spoiled in one
// way, and a third locks part of a surface and compares the result with the whole-surface
// description from Describe.
struct Format {
  int hostDepth;
  // Bits per pixel of the surfaces. It differs from hostDepth only for a 24-bit host, whose
  // surfaces use 32.
  DWORD depth;
  DWORD red, green, blue;
};

class SurfaceFormat : public ::testing::TestWithParam<Format> {};

TEST_P(SurfaceFormat, OffscreenSurfacesTakeTheScreensFormatWithAPaddedPitch) {
  const Format f = GetParam();
  Screen screen(f.hostDepth);
  for (const auto& [w, h] : {std::pair{1, 1}, std::pair{13, 7}, std::pair{320, 200}}) {
    LPDIRECTDRAWSURFACE s = screen.Offscreen(w, h);
    ASSERT_NE(s, nullptr);
    const DDSURFACEDESC d = Describe(s);
    EXPECT_NE(d.lpSurface, nullptr);
    EXPECT_EQ(d.dwWidth, DWORD(w));
    EXPECT_EQ(d.dwHeight, DWORD(h));
    EXPECT_EQ(d.ddpfPixelFormat.dwRGBBitCount, f.depth);
    EXPECT_EQ(d.ddpfPixelFormat.dwRBitMask, f.red);
    EXPECT_EQ(d.ddpfPixelFormat.dwGBitMask, f.green);
    EXPECT_EQ(d.ddpfPixelFormat.dwBBitMask, f.blue);
    // Code that takes the pitch for width times pixel size must fail.
    EXPECT_GT(d.lPitch, LONG(w * f.depth / 8));
    // Together with the check above, a surface 13 wide at 16 bits, whose row takes 26 bytes, needs
    // a pitch of at least 28.
    EXPECT_EQ(d.lPitch % 4, 0);

    // The memory never moves: a later lock, after drawing, gives the same rows.
    DDBLTFX fx{};
    fx.dwSize = sizeof(DDBLTFX);
    // Fits in 8 bits, so it is a valid fill at every depth tested.
    fx.dwFillColor = 0x5A;
    EXPECT_EQ(s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    const DDSURFACEDESC again = Describe(s);
    EXPECT_EQ(again.lpSurface, d.lpSurface);
    EXPECT_EQ(again.lPitch, d.lPitch);
    EXPECT_EQ(s->Release(), 0u);
  }

  LPDIRECTDRAWSURFACE p = screen.Primary();
  if (f.depth == 8) {
    // There is no palette: a screen of palette indices has no primary surface.
    EXPECT_EQ(p, nullptr);
    return;
  }
  ASSERT_NE(p, nullptr);
  const DDSURFACEDESC d = Describe(p);
  EXPECT_EQ(d.ddpfPixelFormat.dwRGBBitCount, f.depth);
  EXPECT_EQ(d.dwWidth, DWORD(ScreenW));
  EXPECT_EQ(d.dwHeight, DWORD(ScreenH));
  p->Release();
}

// At depth 8 the pixels are palette indices, so all three colour masks are 0.
INSTANTIATE_TEST_SUITE_P(Depths, SurfaceFormat,
                         ::testing::Values(Format{8, 8, 0, 0, 0}, Format{16, 16, 0xF800, 0x07E0, 0x001F},
                                           Format{24, 32, 0xFF0000, 0xFF00, 0xFF},
                                           Format{32, 32, 0xFF0000, 0xFF00, 0xFF}));

TEST(Surface, RefusesSizesAndFormatsItCannotMake) {
  Screen screen(32);
  struct Case {
    const char* name;
    std::function<void(DDSURFACEDESC&)> change;
  };
  // Each change spoils one field of a description that is otherwise good. The "no size" row leaves
  // width and height filled in and drops only their flags, so the flags must decide whether a size
  // was given.
  const Case cases[] = {
      {"width 0", [](DDSURFACEDESC& d) { d.dwWidth = 0; }},
      {"height 0", [](DDSURFACEDESC& d) { d.dwHeight = 0; }},
      {"absurd width", [](DDSURFACEDESC& d) { d.dwWidth = 0x7FFFFFFF; }},
      {"absurd height", [](DDSURFACEDESC& d) { d.dwHeight = 0xFFFFFFFF; }},
      {"no size", [](DDSURFACEDESC& d) { d.dwFlags = DDSD_CAPS; }},
      {"a pixel format of its own", [](DDSURFACEDESC& d) { d.dwFlags |= DDSD_PIXELFORMAT; }},
      {"wrong record size", [](DDSURFACEDESC& d) { d.dwSize = 100; }},
  };
  for (const Case& c : cases) {
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(DDSURFACEDESC);
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    desc.dwWidth = 16;
    desc.dwHeight = 16;
    // Runs after the good values are set, since it has to override them.
    c.change(desc);
    // Starts as junk so that the null check below proves CreateSurface clears the pointer on
    // failure.
    LPDIRECTDRAWSURFACE s = reinterpret_cast<LPDIRECTDRAWSURFACE>(&desc);  // must be overwritten
    EXPECT_NE(screen.dd->CreateSurface(&desc, &s, nullptr), DD_OK) << c.name;
    EXPECT_EQ(s, nullptr) << c.name;
  }
}

TEST(Surface, LockOfARectangleGivesItsFirstPixelAndRefusesOneOutside) {
  Screen screen(16);
  LPDIRECTDRAWSURFACE s = screen.Offscreen(10, 8);
  const DDSURFACEDESC whole = Describe(s);
  RECT part{3, 2, 7, 8};
  DDSURFACEDESC d{};
  d.dwSize = sizeof(DDSURFACEDESC);
  ASSERT_EQ(s->Lock(&part, &d, DDLOCK_WAIT, nullptr), DD_OK);
  // Two rows down and three pixels of 2 bytes to the right. The pitch remains that of the whole
  // surface, while the size is that of the rectangle: 7 - 3 = 4 by 8 - 2 = 6.
  EXPECT_EQ(d.lpSurface, static_cast<std::uint8_t*>(whole.lpSurface) + 2 * whole.lPitch + 3 * 2);
  EXPECT_EQ(d.lPitch, whole.lPitch);
  EXPECT_EQ(d.dwWidth, 4u);
  EXPECT_EQ(d.dwHeight, 6u);
  EXPECT_EQ(s->Unlock(nullptr), DD_OK);
  // In turn: one column past the right edge of 10, one row above the top, and an empty rectangle
  // whose left equals its right.
  for (RECT bad : {RECT{3, 2, 11, 8}, RECT{0, -1, 2, 2}, RECT{5, 5, 5, 6}}) {
    DDSURFACEDESC e{};
    e.dwSize = sizeof(DDSURFACEDESC);
    EXPECT_EQ(s->Lock(&bad, &e, DDLOCK_WAIT, nullptr), DDERR_INVALIDRECT);
    // A refused lock hands out no address.
    EXPECT_EQ(e.lpSurface, nullptr);
  }
  // A record of the wrong size is refused rather than written past.
  DDSURFACEDESC small{};
  small.dwSize = 80;
  EXPECT_EQ(s->Lock(nullptr, &small, DDLOCK_WAIT, nullptr), DDERR_INVALIDPARAMS);
  EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED);  // nothing is locked now
  s->Release();
}

}  // namespace
