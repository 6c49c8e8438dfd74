// BltFast: where the source lands, how it is clipped, and the source colour key.
#include <gtest/gtest.h>

#include <cstdint>

#include "fixture.h"

namespace {

using namespace portabletest;

// Drives BltFast on small off-screen surfaces and reads the target back pixel by pixel. A table of
// placements checks what is copied and what is refused at depths 16 and 32. A second parameterised
// test checks that the source colour key counts only when the flag asks for it. Two plain tests
// cover a surface copied onto itself and sources that must be refused. Every test builds its own
// Screen and releases its surfaces at the end.
struct Place {
  const char* name;
  DWORD x, y;
  // When true, BltFast gets a null source rectangle and `source` is ignored.
  bool whole;
  RECT source;
  HRESULT result;
};

class BltFastPlacement : public ::testing::TestWithParam<int> {};

// Target 8 x 6, source 5 x 4: every accepted blit copies exactly its
// rectangle; every refused one leaves the target as it was.
TEST_P(BltFastPlacement, CopiesOnlyRectanglesInsideBothSurfaces) {
  // The whole source fits up to x = 8 - 5 = 3 and y = 6 - 4 = 2. In the wrapping row 0xFFFFFFFE +
  // 5 is 3 in 32 bits, so a far edge computed in a DWORD would seem to lie inside the target.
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
  // Gives every source pixel its own value, from 0x101 at (0, 0) to 0x405 at (4, 3), so a shifted
  // copy shows up. All of them fit in 16 bits and none equals the 0xEE background.
  const auto value = [](int x, int y) { return std::uint32_t(0x100 * (y + 1) + x + 1); };
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) SetPixel(source, x, y, value(x, y));

  for (const Place& p : places) {
    // Repainted for each row, so that pixels copied by an earlier row cannot pass for this one's.
    Paint(target, 0xEE);
    RECT rect = p.source;
    EXPECT_EQ(target->BltFast(p.x, p.y, source, p.whole ? nullptr : &rect, DDBLTFAST_NOCOLORKEY), p.result) << p.name;
    const RECT r = p.whole ? RECT{0, 0, 5, 4} : p.source;
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) {
        // Maps a target pixel back to the source pixel that should have landed there. For the far
        // corner row, target (7, 5) gives 7 - 5 + 1 = 3 and 5 - 4 + 1 = 2. The 64-bit type matters
        // because p.x is a DWORD: 0 - 3 would otherwise become 0xFFFFFFFD instead of -3.
        const std::int64_t sx = std::int64_t(x) - p.x + r.left, sy = std::int64_t(y) - p.y + r.top;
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
  // The value that matching source pixels hold. At depth 16 the key 0xABCDF800 has to match pixels
  // of 0xF800.
  std::uint32_t keyPixel;
};

class BltFastKey : public ::testing::TestWithParam<Keying> {};

TEST_P(BltFastKey, SkipsPixelsEqualToTheSourceKeyOnlyWhenAsked) {
  const Keying k = GetParam();
  Screen screen(k.depth);
  LPDIRECTDRAWSURFACE target = screen.Offscreen(4, 1);
  LPDIRECTDRAWSURFACE source = screen.Offscreen(4, 1);
  // `s` is the target's background, `a` and `b` are ordinary source colours. They differ from each
  // other and from every keyPixel, and fit in 16 bits, so each result has one explanation.
  const std::uint32_t a = 0x0841, b = 0x001F, s = 0x7BEF;
  const std::uint32_t pixels[4] = {a, k.keyPixel, b, k.keyPixel};
  for (int x = 0; x < 4; ++x) SetPixel(source, x, 0, pixels[x]);

  // Asking for the key before one is set is refused, not taken as "no key".
  Paint(target, s);
  EXPECT_NE(target->BltFast(0, 0, source, nullptr, DDBLTFAST_SRCCOLORKEY), DD_OK);
  EXPECT_EQ(Pixel(target, 0, 0), s);

  // Both ends of the key range are the same, so it names a single colour.
  DDCOLORKEY key{k.key, k.key};
  ASSERT_EQ(source->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
  ASSERT_EQ(target->BltFast(0, 0, source, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT), DD_OK);
  // Source pixels 1 and 3 hold the key, so the background shows through there.
  const std::uint32_t keyed[4] = {a, s, b, s};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(target, x, 0), keyed[x]) << "keyed, x " << x;

  // The source still has its key here, which shows that the flag decides and not the mere presence
  // of a key.
  Paint(target, s);
  ASSERT_EQ(target->BltFast(0, 0, source, nullptr, DDBLTFAST_NOCOLORKEY), DD_OK);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(target, x, 0), pixels[x]) << "unkeyed, x " << x;

  // A new key replaces the old one.
  DDCOLORKEY other{a, a};
  source->SetColorKey(DDCKEY_SRCBLT, &other);
  Paint(target, s);
  ASSERT_EQ(target->BltFast(0, 0, source, nullptr, DDBLTFAST_SRCCOLORKEY), DD_OK);
  // Pixel 0 holds the new key and is skipped, while pixel 1, which the old key would have skipped,
  // is copied.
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
    DDCOLORKEY key{0xABCDEF, 0xABCDEF};
    s->SetColorKey(DDCKEY_SRCBLT, &key);
    for (int x = 0; x < 6; ++x) {
      SetPixel(s, x, 0, std::uint32_t(x + 1));
      SetPixel(s, x, 1, std::uint32_t(x + 11));
    }
    // Shifts both rows one column to the right over themselves. Row 0 goes from 1 2 3 4 5 6 to 1 1
    // 2 3 4 5; a plain left-to-right copy in place would spread the first pixel along the row.
    RECT right{0, 0, 5, 2};
    ASSERT_EQ(s->BltFast(1, 0, s, &right, flags), DD_OK);
    // Copies columns 1 to 5 of row 1 to the start of row 0, which becomes 11 12 13 14 15 and keeps
    // the 5 in its last column from the first copy.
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

// Surfaces take the depth of their screen, so a mismatched pair needs two Screens. The primary has
// the same depth as `wide`, so its refusal comes from being the primary and not from its format.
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

}  // namespace
