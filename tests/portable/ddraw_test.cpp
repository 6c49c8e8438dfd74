/*
 * Drives the portable DirectDraw layer through its own calls and checks result codes, pixels,
 * object counts and what reaches a headless host. A test builds a Screen from the fixture, asks it
 * for off-screen or primary surfaces, and reads them back through Describe and Pixel. Presents are
 * blits onto a primary surface; they are checked through the frames the headless host records and,
 * in some tests, through an observer that sees the source picture. Clippers, lost screens,
 * reference counts, library loading and injected faults are tried on the same setup. Tests release
 * the surfaces they make, and the frame and present counts they compare are expected to start at
 * zero for a new Screen.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fixture.h"

namespace {

using namespace portabletest;

// ---- surface memory and format ----------------------------------------------

struct Format {
  // What the Screen is built with, as opposed to the depth its surfaces must report. The two
  // differ for a 24-bit host, whose surfaces are 32 bits per pixel.
  int hostDepth;
  DWORD depth;
  DWORD red, green, blue;
};

class SurfaceFormat : public ::testing::TestWithParam<Format> {};

// Each size is described twice with a colour fill in between, so a surface that reallocates or
// changes its layout when drawn on is caught by the address and pitch comparison.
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
    // Together with the strict comparison above this forces real padding. At depth 8 a row of 320
    // pixels takes 320 bytes, already a multiple of 4, so the smallest pitch that passes is 324;
    // one pixel at depth 16 takes 2 bytes and needs at least 4.
    EXPECT_EQ(d.lPitch % 4, 0);

    // The memory never moves: a later lock, after drawing, gives the same rows.
    DDBLTFX fx{};
    fx.dwSize = sizeof(DDBLTFX);
    fx.dwFillColor = 0x5A;
    EXPECT_EQ(s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    const DDSURFACEDESC again = Describe(s);
    EXPECT_EQ(again.lpSurface, d.lpSurface);
    EXPECT_EQ(again.lPitch, d.lPitch);
    // Zero means that the test held the only reference: neither Describe nor Blt kept one.
    EXPECT_EQ(s->Release(), 0u);
  }

  LPDIRECTDRAWSURFACE p = screen.Primary();
  if (f.depth == 8) {
    // There is no palette: a screen of palette indices has no primary surface.
    EXPECT_EQ(p, nullptr);
    // The remaining checks would go through a null pointer, so depth 8 ends here.
    return;
  }
  ASSERT_NE(p, nullptr);
  const DDSURFACEDESC d = Describe(p);
  EXPECT_EQ(d.ddpfPixelFormat.dwRGBBitCount, f.depth);
  EXPECT_EQ(d.dwWidth, DWORD(ScreenW));
  EXPECT_EQ(d.dwHeight, DWORD(ScreenH));
  p->Release();
}

// The 24-bit host shares the masks of the 32-bit one, because only the storage per pixel grows.
// Depth 8 has zero masks, since its pixels are indices and not colours.
INSTANTIATE_TEST_SUITE_P(Depths, SurfaceFormat,
                         ::testing::Values(Format{8, 8, 0, 0, 0}, Format{16, 16, 0xF800, 0x07E0, 0x001F},
                                           Format{24, 32, 0xFF0000, 0xFF00, 0xFF},
                                           Format{32, 32, 0xFF0000, 0xFF00, 0xFF}));

// Every case starts from a description that asks for a plain 16 x 16 surface and spoils one thing
// in it, so a refusal can be put down to that change alone.
TEST(Surface, RefusesSizesAndFormatsItCannotMake) {
  Screen screen(32);
  struct Case {
    const char* name;
    std::function<void(DDSURFACEDESC&)> change;
  };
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
    // The flags say which fields count. The "no size" case drops the height and width flags while
    // both fields still hold 16, so the refusal has to come from the flags and not from the
    // values.
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    desc.dwWidth = 16;
    desc.dwHeight = 16;
    c.change(desc);
    // Starting from a non-null pointer makes the null check below mean something: a failed
    // creation has to write null itself, or the caller would be left holding a pointer to
    // something that is no surface.
    LPDIRECTDRAWSURFACE s = reinterpret_cast<LPDIRECTDRAWSURFACE>(&desc);  // must be overwritten
    EXPECT_NE(screen.dd->CreateSurface(&desc, &s, nullptr), DD_OK) << c.name;
    EXPECT_EQ(s, nullptr) << c.name;
  }
}

TEST(Surface, LockOfARectangleGivesItsFirstPixelAndRefusesOneOutside) {
  Screen screen(16);
  LPDIRECTDRAWSURFACE s = screen.Offscreen(10, 8);
  const DDSURFACEDESC whole = Describe(s);
  // Right and bottom are exclusive, so bottom 8 on a surface 8 high is still inside. The locked
  // part is 7 - 3 = 4 wide and 8 - 2 = 6 high.
  RECT part{3, 2, 7, 8};
  DDSURFACEDESC d{};
  d.dwSize = sizeof(DDSURFACEDESC);
  ASSERT_EQ(s->Lock(&part, &d, DDLOCK_WAIT, nullptr), DD_OK);
  // Two whole rows down by the pitch, then 3 pixels of 2 bytes each, so 6 bytes along. The pitch
  // stays that of the whole surface, because the rows of the part lie just as far apart in memory.
  EXPECT_EQ(d.lpSurface, static_cast<std::uint8_t*>(whole.lpSurface) + 2 * whole.lPitch + 3 * 2);
  EXPECT_EQ(d.lPitch, whole.lPitch);
  EXPECT_EQ(d.dwWidth, 4u);
  EXPECT_EQ(d.dwHeight, 6u);
  EXPECT_EQ(s->Unlock(nullptr), DD_OK);
  // In turn: a right edge of 11 on a surface 10 wide, a negative top, and a rectangle of zero
  // width. An empty rectangle counts as invalid and not as a lock of nothing.
  for (RECT bad : {RECT{3, 2, 11, 8}, RECT{0, -1, 2, 2}, RECT{5, 5, 5, 6}}) {
    DDSURFACEDESC e{};
    e.dwSize = sizeof(DDSURFACEDESC);
    EXPECT_EQ(s->Lock(&bad, &e, DDLOCK_WAIT, nullptr), DDERR_INVALIDRECT);
    EXPECT_EQ(e.lpSurface, nullptr);
  }
  // A record of the wrong size is refused rather than written past.
  DDSURFACEDESC small{};
  small.dwSize = 80;
  EXPECT_EQ(s->Lock(nullptr, &small, DDLOCK_WAIT, nullptr), DDERR_INVALIDPARAMS);
  // The one good lock was already undone, so this also shows that none of the refused locks was
  // counted as held.
  EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED);  // nothing is locked now
  s->Release();
}

// ---- colour fill --------------------------------------------------------------

struct Fill {
  int depth;
  DWORD colour;
  // What a pixel reads back as: the low bits of the colour that fit the depth. 0x12345678 becomes
  // 0x5678 at depth 16, and 0x1234 becomes 0x34 at depth 8.
  std::uint32_t stored;
};

class ColourFill : public ::testing::TestWithParam<Fill> {};

// The whole surface is filled first and a part of it second, so the second pass can show both that
// the part changed and that everything around it did not.
TEST_P(ColourFill, SetsEveryPixelToTheValueCutToTheDepth) {
  const Fill f = GetParam();
  Screen screen(f.depth);
  LPDIRECTDRAWSURFACE s = screen.Offscreen(7, 5);
  ASSERT_NE(s, nullptr);
  // A background unlike any of the expected values, so a fill that skips a pixel is noticed.
  Paint(s, 0x1111);
  DDBLTFX fx{};
  fx.dwSize = sizeof(DDBLTFX);
  fx.dwFillColor = f.colour;
  ASSERT_EQ(s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) ASSERT_EQ(Pixel(s, x, y), f.stored) << x << "," << y;

  // A destination rectangle limits the fill; one outside the surface is refused.
  fx.dwFillColor = 0;
  // Covers columns 2 to 4 and rows 1 to 2; column 5 and row 3 are the first ones outside.
  RECT part{2, 1, 5, 3};
  ASSERT_EQ(s->Blt(&part, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) {
      const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
      ASSERT_EQ(Pixel(s, x, y), inside ? 0u : f.stored) << x << "," << y;
    }
  // In turn: one column too wide for a width of 7, a negative left edge, an empty width, and left
  // greater than right. The rectangle is refused as a whole and not clipped to the surface.
  for (RECT bad : {RECT{0, 0, 8, 5}, RECT{-1, 0, 3, 3}, RECT{3, 0, 3, 5}, RECT{4, 2, 1, 4}}) {
    EXPECT_EQ(s->Blt(&bad, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_INVALIDRECT);
    // The fill colour is still 0 and the last pixel lies outside the earlier partial fill, so it
    // would turn 0 if a refused rectangle were taken to mean the whole surface.
    EXPECT_EQ(Pixel(s, 6, 4), f.stored);
  }
  // The record size is checked even though the rest of the record is filled in; a colour fill
  // without any record is refused with the same code.
  fx.dwSize = 96;
  EXPECT_EQ(s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_INVALIDPARAMS);
  EXPECT_EQ(s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, nullptr), DDERR_INVALIDPARAMS);
  s->Release();
}

INSTANTIATE_TEST_SUITE_P(Depths, ColourFill,
                         ::testing::Values(Fill{16, 0x12345678, 0x5678}, Fill{16, 0xFFFF, 0xFFFF},
                                           Fill{32, 0x00ABCDEF, 0x00ABCDEF}, Fill{32, 0xFF000001, 0xFF000001},
                                           Fill{8, 0x1234, 0x34}));

// ---- BltFast ------------------------------------------------------------------

struct Place {
  const char* name;
  // Unsigned, as BltFast takes them, so a negative position arrives as a huge one: DWORD(-1) is
  // 0xFFFFFFFF.
  DWORD x, y;
  // Passes a null source rectangle, which stands for the full 5 x 4 source; the source field is
  // then not used.
  bool whole;
  RECT source;
  HRESULT result;
};

class BltFastPlacement : public ::testing::TestWithParam<int> {};

// Target 8 x 6, source 5 x 4: every accepted blit copies exactly its
// rectangle; every refused one leaves the target as it was.
TEST_P(BltFastPlacement, CopiesOnlyRectanglesInsideBothSurfaces) {
  // The accepted cases end exactly on the edge: 3 + 5 = 8 and 2 + 4 = 6, and a 3 x 2 part at (5,
  // 4) reaches (8, 6) too. The wrapping case matters because 0xFFFFFFFE + 5 is 3 in 32 bits, which
  // would pass a plain comparison with the width of 8.
  const Place places[] = {
      {"whole source at the corner", 0, 0, true, {}, DD_OK},
      {"whole source touching the far edges", 3, 2, true, {}, DD_OK},
      {"part of the source at the far corner", 5, 4, false, {1, 1, 4, 3}, DD_OK},
      {"one column too far right", 4, 2, true, {}, DDERR_INVALIDRECT},
      {"one row too low", 3, 3, true, {}, DDERR_INVALIDRECT},
      {"a position that wraps in 32 bits", 0xFFFFFFFEu, 0, true, {}, DDERR_INVALIDRECT},
      {"a negative position", DWORD(-1), DWORD(-1), false, {0, 0, 1, 1}, DDERR_INVALIDRECT},
      {"source rectangle left of the source", 0, 0, false, {-1, 0, 2, 2}, DDERR_INVALIDRECT},
      {"source rectangle beyond the source", 0, 0, false, {0, 0, 6, 1}, DDERR_INVALIDRECT},
      {"source rectangle below the source", 0, 0, false, {0, 3, 2, 5}, DDERR_INVALIDRECT},
      {"empty source rectangle", 0, 0, false, {2, 0, 2, 3}, DDERR_INVALIDRECT},
      {"inverted source rectangle", 0, 0, false, {3, 0, 1, 2}, DDERR_INVALIDRECT},
  };
  const int depth = GetParam();
  Screen screen(depth);
  LPDIRECTDRAWSURFACE target = screen.Offscreen(8, 6);
  LPDIRECTDRAWSURFACE source = screen.Offscreen(5, 4);
  ASSERT_NE(target, nullptr);
  ASSERT_NE(source, nullptr);
  // Gives each source pixel a value of its own, for example 0x405 for x 4, y 3, so a copy shifted
  // by a row or a column shows. The values start at 0x101 and so never equal the 0xEE background,
  // and they fit in 16 bits.
  const auto value = [](int x, int y) { return std::uint32_t(0x100 * (y + 1) + x + 1); };
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) SetPixel(source, x, y, value(x, y));

  for (const Place& p : places) {
    // Repainted for every case; otherwise pixels copied by an accepted blit would look like damage
    // done by the next refused one.
    Paint(target, 0xEE);
    RECT rect = p.source;
    EXPECT_EQ(target->BltFast(p.x, p.y, source, p.whole ? nullptr : &rect, DDBLTFAST_NOCOLORKEY), p.result) << p.name;
    const RECT r = p.whole ? RECT{0, 0, 5, 4} : p.source;
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) {
        // Maps a target pixel back to the source pixel it should have come from. For the 3 x 2
        // part at (5, 4) with its corner at (1, 1), target (7, 5) gives 7 - 5 + 1 = 3 and 5 - 4 +
        // 1 = 2, the last pixel of the part. The arithmetic is 64-bit because p.x is unsigned and
        // can lie near 2^32.
        const std::int64_t sx = std::int64_t(x) - p.x + r.left, sy = std::int64_t(y) - p.y + r.top;
        // For a refused blit the first term is false, so the whole target is expected to be
        // untouched background.
        const bool copied = p.result == DD_OK && sx >= r.left && sx < r.right && sy >= r.top && sy < r.bottom;
        ASSERT_EQ(Pixel(target, x, y), copied ? value(int(sx), int(sy)) : 0xEEu) << p.name << " at " << x << "," << y;
      }
  }
  target->Release();
  source->Release();
}

INSTANTIATE_TEST_SUITE_P(Depths, BltFastPlacement, ::testing::Values(16, 32));

struct Keying {
  int depth;
  DWORD key;  // as the caller passes it
  // The key as a pixel of the surface holds it, which at depth 16 is shorter than what the caller
  // passes: 0xABCDF800 has to match pixels of 0xF800.
  std::uint32_t keyPixel;
};

class BltFastKey : public ::testing::TestWithParam<Keying> {};

// The source row alternates plain and key pixels and is blitted onto a uniform background three
// times: with the key, without it, and with a different key. A skipped pixel shows the background.
TEST_P(BltFastKey, SkipsPixelsEqualToTheSourceKeyOnlyWhenAsked) {
  const Keying k = GetParam();
  Screen screen(k.depth);
  LPDIRECTDRAWSURFACE target = screen.Offscreen(4, 1);
  LPDIRECTDRAWSURFACE source = screen.Offscreen(4, 1);
  // The values a and b are copied in the first keyed blit, and s is the background. None of the
  // three equals a key pixel, so each result pixel tells whether it was copied or skipped.
  const std::uint32_t a = 0x0841, b = 0x001F, s = 0x7BEF;
  const std::uint32_t pixels[4] = {a, k.keyPixel, b, k.keyPixel};
  for (int x = 0; x < 4; ++x) SetPixel(source, x, 0, pixels[x]);

  // Asking for the key before one is set is refused, not taken as "no key".
  Paint(target, s);
  EXPECT_NE(target->BltFast(0, 0, source, nullptr, DDBLTFAST_SRCCOLORKEY), DD_OK);
  // Pixel 0 of the source is a, which is no key pixel, so it would have changed had the blit gone
  // ahead with or without keying.
  EXPECT_EQ(Pixel(target, 0, 0), s);

  // The record holds a low and a high bound; equal bounds select a single value.
  DDCOLORKEY key{k.key, k.key};
  ASSERT_EQ(source->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
  ASSERT_EQ(target->BltFast(0, 0, source, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT), DD_OK);
  const std::uint32_t keyed[4] = {a, s, b, s};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(target, x, 0), keyed[x]) << "keyed, x " << x;

  Paint(target, s);
  // The key is still set on the source, yet the key pixels are copied: the flag of the call
  // decides, not the mere presence of a key.
  ASSERT_EQ(target->BltFast(0, 0, source, nullptr, DDBLTFAST_NOCOLORKEY), DD_OK);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(target, x, 0), pixels[x]) << "unkeyed, x " << x;

  // A new key replaces the old one.
  DDCOLORKEY other{a, a};
  source->SetColorKey(DDCKEY_SRCBLT, &other);
  Paint(target, s);
  ASSERT_EQ(target->BltFast(0, 0, source, nullptr, DDBLTFAST_SRCCOLORKEY), DD_OK);
  // The pixel equal to the new key is now skipped, while the former key pixel next to it is
  // copied. Had the keys been added up, both would be background.
  EXPECT_EQ(Pixel(target, 0, 0), s);
  EXPECT_EQ(Pixel(target, 1, 0), k.keyPixel);
  target->Release();
  source->Release();
}

// At depth 16 a colour value keeps only its low 16 bits, the key included.
INSTANTIATE_TEST_SUITE_P(Depths, BltFastKey,
                         ::testing::Values(Keying{16, 0xFFFF, 0xFFFF}, Keying{16, 0xABCDF800, 0xF800},
                                           Keying{32, 0x00FFFFFF, 0x00FFFFFF}));

TEST(BltFast, WithinOneSurfaceCopiesAsIfThroughATemporary) {
  // Keyed (with a key that no pixel has) or not: both copy paths.
  for (const DWORD flags : {DDBLTFAST_NOCOLORKEY, DDBLTFAST_SRCCOLORKEY}) {
    Screen screen(32);
    LPDIRECTDRAWSURFACE s = screen.Offscreen(6, 2);
    // The pixels run from 1 to 16, so this key matches none of them and both passes must give the
    // same result.
    DDCOLORKEY key{0xABCDEF, 0xABCDEF};
    s->SetColorKey(DDCKEY_SRCBLT, &key);
    for (int x = 0; x < 6; ++x) {
      SetPixel(s, x, 0, std::uint32_t(x + 1));
      SetPixel(s, x, 1, std::uint32_t(x + 11));
    }
    // Moves columns 0 to 4 one to the right, onto themselves. Copying left to right in place would
    // smear the first pixel along the row; the right result is 1 1 2 3 4 5 above 11 11 12 13 14
    // 15.
    RECT right{0, 0, 5, 2};
    ASSERT_EQ(s->BltFast(1, 0, s, &right, flags), DD_OK);
    // Takes the last five pixels of row 1 up to the start of row 0. Row 0 keeps only its last
    // value, 5, and row 1 stays as the first blit left it.
    RECT left{1, 1, 6, 2};
    ASSERT_EQ(s->BltFast(0, 0, s, &left, flags), DD_OK);
    const std::uint32_t row0[6] = {11, 12, 13, 14, 15, 5};
    const std::uint32_t row1[6] = {11, 11, 12, 13, 14, 15};
    for (int x = 0; x < 6; ++x) {
      EXPECT_EQ(Pixel(s, x, 0), row0[x]) << "flags " << flags << ", x " << x;
      EXPECT_EQ(Pixel(s, x, 1), row1[x]) << "flags " << flags << ", x " << x;
    }
    s->Release();
  }
}

// The primary is refused as a source even though it comes from the same 32-bit screen as the
// target, so matching depth is not enough. A null source gives the same code.
TEST(BltFast, RefusesSurfacesOfDifferentDepthsAndThePrimary) {
  Screen screen16(16);
  LPDIRECTDRAWSURFACE narrow = screen16.Offscreen(4, 4);
  Screen screen32(32);
  LPDIRECTDRAWSURFACE wide = screen32.Offscreen(4, 4);
  LPDIRECTDRAWSURFACE primary = screen32.Primary();
  EXPECT_EQ(wide->BltFast(0, 0, narrow, nullptr, DDBLTFAST_NOCOLORKEY), DDERR_INVALIDPARAMS);
  EXPECT_EQ(wide->BltFast(0, 0, primary, nullptr, DDBLTFAST_NOCOLORKEY), DDERR_INVALIDPARAMS);
  EXPECT_EQ(wide->BltFast(0, 0, nullptr, nullptr, DDBLTFAST_NOCOLORKEY), DDERR_INVALIDPARAMS);
  narrow->Release();
  wide->Release();
  primary->Release();
}

// ---- the present ----------------------------------------------------------------

struct Presentation {
  const char* name;
  DWORD style;
  bool wholeScreen;  // no destination rectangle
  RECT dest;         // screen coordinates
  host::Rect client; // what the host must be given
};

class Present : public ::testing::TestWithParam<Presentation> {};

// The blit gets its destination in screen coordinates and the host gets it relative to the
// client's corner. The picture must be the surface's own memory with its own pitch, not a copy in
// between.
TEST_P(Present, HandsTheWholeSourceToTheHostInClientCoordinates) {
  const Presentation p = GetParam();
  for (const int depth : {16, 32}) {
    Screen screen(depth, true, p.style);
    LPDIRECTDRAWSURFACE back = screen.Offscreen(320, 200);
    LPDIRECTDRAWSURFACE primary = screen.ClippedPrimary();
    ASSERT_NE(primary, nullptr);
    Paint(back, depth == 16 ? 0xF800 : 0x00336699);
    const DDSURFACEDESC d = Describe(back);

    host::Picture seen{};
    // The observer keeps what the host was handed, which the recorded frame does not show: source
    // address, size, pitch and depth.
    headless::ObservePresents([&](const host::Picture& picture, int) { seen = picture; });
    RECT dest = p.dest;
    ASSERT_EQ(primary->Blt(p.wholeScreen ? nullptr : &dest, back, nullptr, DDBLT_WAIT, nullptr), DD_OK);

    ASSERT_EQ(headless::Frames().size(), 1u);
    const headless::Presented& f = headless::Frames().back();
    EXPECT_EQ(f.clientWidth, ClientW);
    EXPECT_EQ(f.clientHeight, ClientH);
    EXPECT_EQ(f.dest.x, p.client.x) << p.name;
    EXPECT_EQ(f.dest.y, p.client.y) << p.name;
    EXPECT_EQ(f.dest.width, p.client.width) << p.name;
    EXPECT_EQ(f.dest.height, p.client.height) << p.name;
    EXPECT_EQ(seen.pixels, d.lpSurface);
    EXPECT_EQ(seen.width, 320);
    EXPECT_EQ(seen.height, 200);
    EXPECT_EQ(seen.pitch, d.lPitch);
    EXPECT_EQ(seen.bitsPerPixel, depth);
    // The middle of the client area shows the source's colour.
    const std::size_t mid = (std::size_t(ClientH / 2) * ClientW + ClientW / 2) * 3;
    // The picture has 3 bytes per pixel in red, green, blue order. 0xF800 has all its red bits set
    // and no others, so it widens to 255 and 0; 0x00336699 has red 0x33 and blue 0x99.
    if (depth == 16) {
      EXPECT_EQ(f.rgb[mid], 255);
      EXPECT_EQ(f.rgb[mid + 1], 0);
    } else {
      EXPECT_EQ(f.rgb[mid], 0x33);
      EXPECT_EQ(f.rgb[mid + 2], 0x99);
    }
    // The observer writes into the local variable seen, so it is taken out before that variable
    // goes.
    headless::ObservePresents(nullptr);
    primary->Release();
    back->Release();
  }
}

// The client's corner lies at (100, 50), and the expected rectangle is the destination less that
// corner: letterboxed, 83 - 50 = 33 and 417 - 83 = 334. Parts that overhang stay negative and are
// not clipped here. The framed window expects the same numbers as the bare one, so the origin is
// the client area and not the window's frame.
INSTANTIATE_TEST_SUITE_P(
    Rectangles, Present,
    ::testing::Values(
        Presentation{"the client area", WS_POPUP, false, {100, 50, 740, 450}, {0, 0, 640, 400}},
        Presentation{"letterboxed", WS_POPUP, false, {100, 83, 740, 417}, {0, 33, 640, 334}},
        Presentation{"overhanging the client", WS_POPUP, false, {90, 40, 750, 460}, {-10, -10, 660, 420}},
        Presentation{"the whole screen", WS_POPUP, true, {}, {-100, -50, 1280, 1024}},
        Presentation{"a framed window", WS_OVERLAPPEDWINDOW, false, {100, 50, 740, 450}, {0, 0, 640, 400}}));

TEST(PresentPart, ASourceRectangleHandsOnlyThatPart) {
  Screen screen(32);
  LPDIRECTDRAWSURFACE back = screen.Offscreen(320, 200);
  LPDIRECTDRAWSURFACE primary = screen.ClippedPrimary();
  const DDSURFACEDESC d = Describe(back);
  host::Picture seen{};
  headless::ObservePresents([&](const host::Picture& picture, int) { seen = picture; });
  RECT dest{100, 50, 740, 450};
  RECT part{10, 20, 110, 70};
  ASSERT_EQ(primary->Blt(&dest, back, &part, DDBLT_WAIT, nullptr), DD_OK);
  // The part is handed over by moving the start address, 20 rows down and 10 pixels of 4 bytes
  // along, while the pitch stays that of the whole surface.
  EXPECT_EQ(seen.pixels, static_cast<std::uint8_t*>(d.lpSurface) + 20 * d.lPitch + 10 * 4);
  EXPECT_EQ(seen.width, 100);
  EXPECT_EQ(seen.height, 50);
  // The right edge of 321 is one past the 320 columns. The present count must stay at 1
  // afterwards.
  RECT outside{300, 0, 321, 10};
  EXPECT_EQ(primary->Blt(&dest, back, &outside, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
  EXPECT_EQ(headless::PresentCount(), 1);
  headless::ObservePresents(nullptr);
  primary->Release();
  back->Release();
}

TEST(PresentRefused, NothingReachesTheHostWithoutAWindowOrWithBadArguments) {
  struct Case {
    const char* name;
    HRESULT result;
    std::function<HRESULT(Screen&, LPDIRECTDRAWSURFACE back)> run;
  };
  // Presents onto the client area and releases the primary whatever the result, so a case that
  // uses it must not release the primary again.
  const auto blt = [](LPDIRECTDRAWSURFACE primary, LPDIRECTDRAWSURFACE back) {
    RECT dest{100, 50, 740, 450};
    const HRESULT r = primary->Blt(&dest, back, nullptr, DDBLT_WAIT, nullptr);
    primary->Release();
    return r;
  };
  const Case cases[] = {
      {"no clipper", DDERR_NOCLIPPERATTACHED, [&](Screen& s, auto back) { return blt(s.Primary(), back); }},
      {"a clipper without a window", DDERR_NOCLIPPERATTACHED,
       [&](Screen& s, auto back) {
         LPDIRECTDRAWCLIPPER c = nullptr;
         s.dd->CreateClipper(0, &c, nullptr);
         LPDIRECTDRAWSURFACE p = s.Primary();
         p->SetClipper(c);
         const HRESULT r = blt(p, back);
         c->Release();
         return r;
       }},
      {"a clipper released while set", DDERR_NOCLIPPERATTACHED,
       [&](Screen& s, auto back) {
         LPDIRECTDRAWCLIPPER c = nullptr;
         s.dd->CreateClipper(0, &c, nullptr);
         c->SetHWnd(0, s.hwnd);
         LPDIRECTDRAWSURFACE p = s.Primary();
         p->SetClipper(c);
         // The surface takes no reference to its clipper, so this release ends the clipper while
         // it is still set. The primary must then behave as if it had none, not follow a stale
         // pointer.
         c->Release();
         return blt(p, back);
       }},
      {"the window destroyed", DDERR_GENERIC,
       [&](Screen& s, auto back) {
         LPDIRECTDRAWSURFACE p = s.ClippedPrimary();
         DestroyWindow(s.hwnd);
         // The handle names no window any more, so the Screen must not go on holding it.
         s.hwnd = nullptr;
         return blt(p, back);
       }},
      {"an inverted rectangle", DDERR_INVALIDRECT,
       [&](Screen& s, auto back) {
         LPDIRECTDRAWSURFACE p = s.ClippedPrimary();
         RECT dest{740, 50, 100, 450};
         const HRESULT r = p->Blt(&dest, back, nullptr, DDBLT_WAIT, nullptr);
         p->Release();
         return r;
       }},
      {"the primary as source", DDERR_INVALIDPARAMS,
       [&](Screen& s, auto) {
         LPDIRECTDRAWSURFACE p = s.ClippedPrimary();
         // A second primary serves as the source. The helper releases only p, so q is released
         // here.
         LPDIRECTDRAWSURFACE q = s.Primary();
         const HRESULT r = blt(p, q);
         q->Release();
         return r;
       }},
      {"a stretch between off-screen surfaces", DDERR_INVALIDPARAMS,
       [&](Screen& s, auto back) {
         // The target is twice the size of the source in each direction and neither is a primary,
         // so this is neither a present nor a colour fill.
         LPDIRECTDRAWSURFACE other = s.Offscreen(640, 400);
         const HRESULT r = other->Blt(nullptr, back, nullptr, DDBLT_WAIT, nullptr);
         other->Release();
         return r;
       }},
  };
  for (const Case& c : cases) {
    // Each case gets a Screen of its own, because one of them destroys the window and because the
    // present count has to start from zero.
    Screen screen(32, true);
    LPDIRECTDRAWSURFACE back = screen.Offscreen(320, 200);
    EXPECT_EQ(c.run(screen, back), c.result) << c.name;
    EXPECT_EQ(headless::PresentCount(), 0) << c.name;
    back->Release();
  }
}

// The destination in client coordinates must fit the host's int rectangle,
// its far edges included: each limit is tried on both sides.
TEST(PresentEdges, ClientRectanglesAtTheIntegerLimits) {
  constexpr LONG Min = INT_MIN;
  constexpr LONG Max = INT_MAX;
  const struct {
    const char* name;
    // Moving the window shifts the result without touching the blit's own numbers, which lets a
    // case reach limits that screen coordinates alone could not.
    POINT window;  // the client's corner on the screen
    // Kept representable in screen coordinates, so only the conversion can overflow. With the
    // client at x 100, a left of INT_MIN + 100 becomes exactly INT_MIN. With it at -100, a right
    // of INT_MAX - 100 becomes INT_MAX; one more and the left edge and the width still fit, but
    // their sum does not.
    RECT dest;     // screen coordinates
    // False stands for a refusal with DDERR_INVALIDRECT and no present at all, not for a clamped
    // one.
    bool shown;
  } cases[] = {
      {"left at INT_MIN", {100, 50}, {Min + 100, 0, Min + 110, 10}, true},
      {"left one below INT_MIN", {100, 50}, {Min + 99, 0, Min + 109, 10}, false},
      {"top at INT_MIN", {100, 50}, {0, Min + 50, 10, Min + 60}, true},
      {"top one below INT_MIN", {100, 50}, {0, Min + 49, 10, Min + 59}, false},
      {"width INT_MAX", {100, 50}, {-1, 0, Max - 1, 10}, true},
      {"width INT_MAX + 1", {100, 50}, {-2, 0, Max - 1, 10}, false},
      {"height INT_MAX", {100, 50}, {0, -1, 10, Max - 1}, true},
      {"height INT_MAX + 1", {100, 50}, {0, -2, 10, Max - 1}, false},
      // A window hanging off the top left moves client coordinates up.
      {"right edge at INT_MAX", {-100, -50}, {0, 0, Max - 100, 10}, true},
      {"right edge past INT_MAX", {-100, -50}, {0, 0, Max - 99, 10}, false},
      {"bottom edge at INT_MAX", {-100, -50}, {0, 0, 10, Max - 50}, true},
      {"bottom edge past INT_MAX", {-100, -50}, {0, 0, 10, Max - 49}, false},
  };
  for (const auto& c : cases) {
    Screen screen(32, true);
    ASSERT_TRUE(SetWindowPos(screen.hwnd, nullptr, c.window.x, c.window.y, ClientW, ClientH, SWP_SHOWWINDOW));
    LPDIRECTDRAWSURFACE back = screen.Offscreen(320, 200);
    LPDIRECTDRAWSURFACE primary = screen.ClippedPrimary();
    RECT dest = c.dest;
    EXPECT_EQ(primary->Blt(&dest, back, nullptr, DDBLT_WAIT, nullptr), c.shown ? DD_OK : DDERR_INVALIDRECT)
        << c.name;
    // An assertion, because the code below takes the last recorded frame and needs one to be
    // there.
    ASSERT_EQ(headless::PresentCount(), c.shown ? 1 : 0) << c.name;
    if (c.shown) {
      const host::Rect got = headless::Frames().back().dest;
      // Widened to 64 bits so that the expected values themselves cannot overflow at these limits.
      EXPECT_EQ(got.x, std::int64_t{dest.left} - c.window.x) << c.name;
      EXPECT_EQ(got.y, std::int64_t{dest.top} - c.window.y) << c.name;
      EXPECT_EQ(got.width, std::int64_t{dest.right} - dest.left) << c.name;
      EXPECT_EQ(got.height, std::int64_t{dest.bottom} - dest.top) << c.name;
    }
    primary->Release();
    back->Release();
  }
}

TEST(VerticalBlank, EachWaitIsOneHostWait) {
  Screen screen(32);
  EXPECT_EQ(screen.dd->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr), DD_OK);
  EXPECT_EQ(screen.dd->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr), DD_OK);
  EXPECT_EQ(headless::VerticalBlankCount(), 2);
  // Without a wait flag the call is refused before it reaches the host, so the count stays at 2.
  EXPECT_NE(screen.dd->WaitForVerticalBlank(0, nullptr), DD_OK);
  EXPECT_EQ(headless::VerticalBlankCount(), 2);
}

// ---- a lost screen ----------------------------------------------------------------

TEST(LostScreen, TheOldPrimaryStaysLostWhileOlderSurfacesStayValid) {
  Screen screen(16);
  LPDIRECTDRAWSURFACE back = screen.Offscreen(320, 200);
  LPDIRECTDRAWSURFACE primary = screen.ClippedPrimary();
  const DDSURFACEDESC before = Describe(back);
  RECT dest{100, 50, 740, 450};
  ASSERT_EQ(primary->Blt(&dest, back, nullptr, DDBLT_WAIT, nullptr), DD_OK);

  portable::MarkScreenLost();
  // Tried twice, because reporting the loss must not clear it.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(primary->Blt(&dest, back, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACELOST);
  DDSURFACEDESC d{};
  d.dwSize = sizeof(DDSURFACEDESC);
  EXPECT_EQ(primary->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
  HDC dc = nullptr;
  EXPECT_EQ(primary->GetDC(&dc), DDERR_SURFACELOST);
  // Only the present made before the loss counts; the two refused ones never reached the host.
  EXPECT_EQ(headless::PresentCount(), 1);

  // The back buffer made before the loss is still the same memory, and usable.
  EXPECT_EQ(Describe(back).lpSurface, before.lpSurface);
  DDBLTFX fx{};
  fx.dwSize = sizeof(DDBLTFX);
  fx.dwFillColor = 0x07E0;
  EXPECT_EQ(back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
  EXPECT_EQ(Pixel(back, 319, 199), 0x07E0u);

  // A primary made afterwards works, from the old DirectDraw object or a new one.
  LPDIRECTDRAWSURFACE again = screen.ClippedPrimary();
  EXPECT_EQ(again->Blt(&dest, back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  LPDIRECTDRAW fresh = nullptr;
  ASSERT_EQ(screen.create(nullptr, &fresh, nullptr), DD_OK);
  LPDIRECTDRAWSURFACE thirdPrimary = nullptr;
  DDSURFACEDESC pd{};
  pd.dwSize = sizeof(DDSURFACEDESC);
  pd.dwFlags = DDSD_CAPS;
  pd.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  ASSERT_EQ(fresh->CreateSurface(&pd, &thirdPrimary, nullptr), DD_OK);
  // The record that described the new surface is used again to receive the lock; its size field is
  // still set, which Lock requires.
  EXPECT_EQ(thirdPrimary->Lock(nullptr, &pd, DDLOCK_WAIT, nullptr), DD_OK);
  EXPECT_EQ(thirdPrimary->Unlock(nullptr), DD_OK);
  // Working primaries exist by now, yet the old one is still lost: the loss belongs to the
  // surface, and making a new one does not revive it.
  EXPECT_EQ(primary->Blt(&dest, back, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACELOST);
  // The first present and the one through the replacement primary. The lock of the third primary
  // is no present.
  EXPECT_EQ(headless::PresentCount(), 2);

  thirdPrimary->Release();
  fresh->Release();
  again->Release();
  primary->Release();
  back->Release();
}

TEST(LostScreen, TheInjectedLossHitsTheChosenPresentAndStays) {
  Screen screen(32);
  LPDIRECTDRAWSURFACE back = screen.Offscreen(320, 200);
  LPDIRECTDRAWSURFACE primary = screen.ClippedPrimary();
  RECT dest{100, 50, 740, 450};
  // Picks the second present. The third fails as well although only one failure was asked for,
  // because the injected loss leaves the surface lost.
  portable::FailCall("Blt.lost", 2);
  EXPECT_EQ(primary->Blt(&dest, back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  EXPECT_EQ(primary->Blt(&dest, back, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACELOST);
  EXPECT_EQ(primary->Blt(&dest, back, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACELOST);
  // Blits between off-screen surfaces do not count as presents.
  DDBLTFX fx{};
  fx.dwSize = sizeof(DDBLTFX);
  EXPECT_EQ(back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
  LPDIRECTDRAWSURFACE again = screen.ClippedPrimary();
  EXPECT_EQ(again->Blt(&dest, back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  EXPECT_EQ(headless::PresentCount(), 2);
  again->Release();
  primary->Release();
  back->Release();
}

// ---- reference counts and device contexts -------------------------------------------

TEST(References, EachObjectGoesWithItsLastReleaseAndSurfacesOutliveTheirDirectDraw) {
  // Both counts are taken before anything is made and compared as differences, so objects that are
  // already alive do not upset the test.
  const portable::DirectDrawCensus start = portable::LiveDirectDrawObjects();
  const portable::GdiCensus gdiStart = portable::LiveGdiObjects();
  {
    Screen screen(32);
    LPDIRECTDRAWSURFACE back = screen.Offscreen(32, 16);
    LPDIRECTDRAWSURFACE primary = screen.Primary();
    LPDIRECTDRAWCLIPPER clipper = nullptr;
    ASSERT_EQ(screen.dd->CreateClipper(0, &clipper, nullptr), DD_OK);
    ASSERT_EQ(primary->SetClipper(clipper), DD_OK);
    HDC dc = nullptr;
    ASSERT_EQ(back->GetDC(&dc), DD_OK);

    portable::DirectDrawCensus now = portable::LiveDirectDrawObjects();
    EXPECT_EQ(now.directDraws, start.directDraws + 1);
    EXPECT_EQ(now.surfaces, start.surfaces + 2);
    EXPECT_EQ(now.clippers, start.clippers + 1);
    EXPECT_EQ(portable::LiveGdiObjects().deviceContexts, gdiStart.deviceContexts + 1);

    // Setting the clipper took no reference: one release ends it.
    EXPECT_EQ(clipper->Release(), 0u);
    // The surfaces made from this object hold no reference to it, so its count drops to zero while
    // both are still alive.
    EXPECT_EQ(screen.dd->Release(), 0u);
    // The object is gone, so the pointer is cleared rather than left dangling in the Screen.
    screen.dd = nullptr;
    now = portable::LiveDirectDrawObjects();
    EXPECT_EQ(now.directDraws, start.directDraws);
    EXPECT_EQ(now.clippers, start.clippers);
    EXPECT_EQ(now.surfaces, start.surfaces + 2);

    // The surfaces still hold their memory after their DirectDraw object is gone.
    DDBLTFX fx{};
    fx.dwSize = sizeof(DDBLTFX);
    fx.dwFillColor = 0x123456;
    EXPECT_EQ(back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    EXPECT_EQ(Pixel(back, 31, 15), 0x123456u);

    // A surface released with its device context still out takes the context along.
    EXPECT_EQ(back->Release(), 0u);
    EXPECT_EQ(primary->Release(), 0u);
    EXPECT_EQ(portable::LiveGdiObjects().deviceContexts, gdiStart.deviceContexts);
    HDC memory = CreateCompatibleDC(nullptr);
    // The memory context is a live one, so the failure comes from dc: a handle whose surface is
    // gone must be refused, not drawn through.
    EXPECT_EQ(BitBlt(dc, 0, 0, 1, 1, memory, 0, 0, SRCCOPY), FALSE);
    DeleteDC(memory);
  }
  const portable::DirectDrawCensus end = portable::LiveDirectDrawObjects();
  EXPECT_EQ(end.surfaces, start.surfaces);
  EXPECT_EQ(end.directDraws, start.directDraws);
}

// A surface lends out one context at a time and takes back only that one. Two surfaces are used so
// that a valid context of the wrong owner can be offered.
TEST(DeviceContext, OneAtATimeAndOnlyItsOwnGoesBack) {
  Screen screen(16);
  LPDIRECTDRAWSURFACE s = screen.Offscreen(8, 8);
  LPDIRECTDRAWSURFACE t = screen.Offscreen(8, 8);
  HDC dc = nullptr, second = nullptr, other = nullptr;
  ASSERT_EQ(s->GetDC(&dc), DD_OK);
  EXPECT_NE(dc, nullptr);
  EXPECT_NE(s->GetDC(&second), DD_OK);
  EXPECT_EQ(second, nullptr);
  ASSERT_EQ(t->GetDC(&other), DD_OK);
  EXPECT_EQ(s->ReleaseDC(other), DDERR_INVALIDPARAMS);
  EXPECT_EQ(s->ReleaseDC(nullptr), DDERR_INVALIDPARAMS);
  // Still accepted after the two wrong attempts, so a refused return leaves the surface's own
  // context out.
  EXPECT_EQ(s->ReleaseDC(dc), DD_OK);
  EXPECT_EQ(s->ReleaseDC(dc), DDERR_INVALIDPARAMS);
  // Once the context is back a new one can be had, so the earlier refusal was not lasting.
  ASSERT_EQ(s->GetDC(&second), DD_OK);
  EXPECT_EQ(s->ReleaseDC(second), DD_OK);
  EXPECT_EQ(t->ReleaseDC(other), DD_OK);
  EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED);
  s->Release();
  t->Release();
}

// ---- loading the library ------------------------------------------------------------

TEST(Library, LoadsOnlyItsOwnNameAndExportsOnlyTheCreation) {
  // The library name is matched without regard to case but in full: one letter less or more fails.
  // The export name is matched with case, so the lower-case spelling finds nothing.
  Screen screen(32);
  const std::pair<const char*, bool> names[] = {
      {"DDraw.dll", true}, {"ddraw.dll", true}, {"DDRAW.DLL", true}, {"DDraw.dl", false},
      {"DDraw.dll2", false}, {"user32.dll", false}, {"", false}, {nullptr, false}};
  for (const auto& [name, known] : names) {
    HMODULE m = LoadLibraryA(name);
    EXPECT_EQ(m != nullptr, known) << (name ? name : "(null)");
    if (m != nullptr) {
      // Loading again gives the module the Screen already holds, and each successful load is
      // paired with a FreeLibrary.
      EXPECT_EQ(m, screen.module);
      EXPECT_EQ(FreeLibrary(m), TRUE);
    }
  }
  EXPECT_NE(GetProcAddress(screen.module, "DirectDrawCreate"), nullptr);
  for (const char* other : {"DirectDrawCreateEx", "directdrawcreate", "DirectDrawEnumerateA", ""})
    EXPECT_EQ(GetProcAddress(screen.module, other), nullptr) << other;
  // This passes a small number in place of a name pointer, a lookup by ordinal, which must be
  // refused without being read as text.
  EXPECT_EQ(GetProcAddress(screen.module, MAKEINTRESOURCEA(1)), nullptr);
  EXPECT_EQ(GetProcAddress(portable::ProgramModule(), "DirectDrawCreate"), nullptr);
  EXPECT_EQ(FreeLibrary(portable::ProgramModule()), FALSE);

  LPDIRECTDRAW dd = nullptr;
  GUID guid{};
  EXPECT_EQ(screen.create(&guid, &dd, nullptr), DDERR_INVALIDPARAMS);
  // As with surfaces, a refused creation leaves null in the caller's pointer.
  EXPECT_EQ(dd, nullptr);
  EXPECT_EQ(screen.create(nullptr, nullptr, nullptr), DDERR_INVALIDPARAMS);
}

// ---- injected faults ------------------------------------------------------------------

struct Fault {
  // Also the string handed to FailCall, so it has to match the operation's name there exactly.
  // Primary and off-screen surfaces have separate names for the same call.
  const char* name;
  std::function<bool(Screen&)> succeeds;  // makes exactly one call of the named operation
};

// Locks `p`, unlocks it if the lock held, and hands it to `done`; whether
// each step succeeded.
struct LockOutcome {
  bool locked;
  // False as well when the lock itself failed, since Unlock is then not called.
  bool unlocked;
};
template <typename Done>
LockOutcome LockCycle(LPDIRECTDRAWSURFACE p, const Done& done) {
  DDSURFACEDESC d{};
  d.dwSize = sizeof(DDSURFACEDESC);
  const bool locked = p->Lock(nullptr, &d, DDLOCK_WAIT, nullptr) == DD_OK;
  // The short circuit keeps a failed lock from being followed by an Unlock. The surface is handed
  // on only after that, and it must not be null.
  const bool unlocked = locked && p->Unlock(nullptr) == DD_OK;
  done(p);
  return LockOutcome{locked, unlocked};
}

TEST(Faults, EachNamedCallFailsExactlyWhenChosen) {
  // Releases an object if there is one and tells whether there was. Null has to be accepted
  // because an injected fault makes the fixture's creation calls return none.
  const auto done = [](IUnknown* o) {
    if (o != nullptr) o->Release();
    return o != nullptr;
  };
  const Fault faults[] = {
      {"LoadLibraryA",
       [](Screen&) {
         HMODULE m = LoadLibraryA("DDraw.dll");
         if (m != nullptr) FreeLibrary(m);
         return m != nullptr;
       }},
      {"GetProcAddress",
       [](Screen& s) { return GetProcAddress(s.module, "DirectDrawCreate") != nullptr; }},
      {"DirectDrawCreate",
       [&](Screen& s) {
         LPDIRECTDRAW dd = reinterpret_cast<LPDIRECTDRAW>(&s);  // must be overwritten
         const bool ok = s.create(nullptr, &dd, nullptr) == DD_OK;
         if (!ok && dd != nullptr) ADD_FAILURE() << "a failed creation left an object";
         return ok && done(ok ? dd : nullptr);
       }},
      {"SetCooperativeLevel", [](Screen& s) { return s.dd->SetCooperativeLevel(s.hwnd, DDSCL_NORMAL) == DD_OK; }},
      {"CreateSurface.primary", [&](Screen& s) { return done(s.Primary()); }},
      {"CreateSurface", [&](Screen& s) { return done(s.Offscreen(4, 4)); }},
      {"Lock.primary", [&](Screen& s) { return LockCycle(s.Primary(), done).locked; }},
      {"Unlock.primary", [&](Screen& s) { return LockCycle(s.Primary(), done).unlocked; }},
      {"Lock", [&](Screen& s) { return LockCycle(s.Offscreen(4, 4), done).locked; }},
      {"Unlock", [&](Screen& s) { return LockCycle(s.Offscreen(4, 4), done).unlocked; }},
      {"GetDC",
       [&](Screen& s) {
         LPDIRECTDRAWSURFACE p = s.Offscreen(4, 4);
         HDC dc = nullptr;
         const bool ok = p->GetDC(&dc) == DD_OK;
         if (ok) p->ReleaseDC(dc);
         done(p);
         return ok && dc != nullptr;
       }},
      {"ReleaseDC",
       [&](Screen& s) {
         LPDIRECTDRAWSURFACE p = s.Offscreen(4, 4);
         HDC dc = nullptr;
         p->GetDC(&dc);
         // If the return is refused the context is still out; releasing the surface next takes it
         // along, so nothing is left over for the following call.
         const bool ok = p->ReleaseDC(dc) == DD_OK;
         done(p);
         return ok;
       }},
      {"CreateClipper",
       [&](Screen& s) {
         LPDIRECTDRAWCLIPPER c = nullptr;
         const bool ok = s.dd->CreateClipper(0, &c, nullptr) == DD_OK;
         if (!ok && c != nullptr) ADD_FAILURE() << "a failed creation left a clipper";
         // The release stands first, so a clipper that exists is let go whatever the result code
         // was.
         return done(c) && ok;
       }},
      {"SetHWnd",
       [&](Screen& s) {
         LPDIRECTDRAWCLIPPER c = nullptr;
         s.dd->CreateClipper(0, &c, nullptr);
         const bool ok = c->SetHWnd(0, s.hwnd) == DD_OK;
         done(c);
         return ok;
       }},
      {"SetClipper",
       [&](Screen& s) {
         LPDIRECTDRAWCLIPPER c = nullptr;
         s.dd->CreateClipper(0, &c, nullptr);
         LPDIRECTDRAWSURFACE p = s.Primary();
         const bool ok = p->SetClipper(c) == DD_OK;
         // The surface goes first, so it never points at a clipper that has already gone.
         done(p);
         done(c);
         return ok;
       }},
      {"Blt.lost",
       [&](Screen& s) {
         LPDIRECTDRAWSURFACE back = s.Offscreen(320, 200);
         // A new primary on every call is what lets call 3 succeed: the surface that lost its
         // screen in call 2 would stay lost.
         LPDIRECTDRAWSURFACE p = s.ClippedPrimary();
         const HRESULT r = p->Blt(nullptr, back, nullptr, DDBLT_WAIT, nullptr);
         done(p);
         done(back);
         return r == DD_OK;
       }},
  };
  for (const Fault& f : faults) {
    Screen screen(32);
    // Most cases go through this object, so the test stops here if it could not be made.
    ASSERT_NE(screen.dd, nullptr);
    // Counting starts here, after the fixture's own calls. The second call
    // fails and no other: each call is counted once.
    portable::ClearFaults();
    portable::FailCall(f.name, 2);
    EXPECT_TRUE(f.succeeds(screen)) << f.name << ", call 1";
    EXPECT_FALSE(f.succeeds(screen)) << f.name << ", call 2";
    EXPECT_TRUE(f.succeeds(screen)) << f.name << ", call 3";
    // Here the failure starts at the first call and does not end. Two calls are made to tell that
    // apart from a single failure.
    portable::FailCall(f.name, 1, -1);
    EXPECT_FALSE(f.succeeds(screen)) << f.name << ", every call";
    EXPECT_FALSE(f.succeeds(screen)) << f.name << ", every call";
  }
}

}  // namespace
