// Colour packing, unpacking and pixel access of surfaces at both depths.
#include <gtest/gtest.h>

#include "faults.h"
#include "harness.h"

namespace {

TEST(Surface, WideningTablesTruncate) {
  // Truncating division, not bit replication.
  const struct {
    // Expand5[4] tells the methods apart: 4 * 255 / 31 is 32.9, cut to 32, where bit replication
    // or rounding would give 33. Expand6[16] does the same with 64 against 65.
    const BYTE* table;
    int index;
    int value;
  } cases[] = {{Expand5, 0, 0},   {Expand5, 1, 8},    {Expand5, 4, 32},   {Expand5, 5, 41},
               {Expand5, 16, 131}, {Expand5, 31, 255}, {Expand6, 16, 64},  {Expand6, 20, 80},
               {Expand6, 21, 85},  {Expand6, 32, 129}, {Expand6, 42, 170}, {Expand6, 62, 250},
               {Expand6, 63, 255}};
  for (const auto& c : cases) EXPECT_EQ(c.table[c.index], c.value) << "entry " << c.index;
  // The literals above pin chosen entries independently of the formula; these loops cover the
  // whole of both tables.
  for (int i = 0; i < 32; ++i) EXPECT_EQ(Expand5[i], i * 255 / 31);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(Expand6[i], i * 255 / 63);
}

// One colour on its way through RGBToColor and back through ColorToRGB. At depth 16 the low bits
// are lost, so the unpacked channels are listed apart from the input.
struct PackCase {
  int depth;
  BYTE r, g, b;
  std::uint32_t packed;
  BYTE ur, ug, ub;  // unpacked again
};

TEST(Surface, PackAndUnpackAtBothDepths) {
  // At depth 16, (200, 100, 50) shifts down to 25, 25 and 6, which widen to 205, 101 and 49. The
  // channels 131, 129, 131 are themselves table entries, so they come back unchanged.
  const PackCase cases[] = {
      {16, 255, 255, 255, 0xFFFF, 255, 255, 255},
      {16, 255, 0, 0, 0xF800, 255, 0, 0},
      {16, 0, 0, 0, 0x0000, 0, 0, 0},
      {16, 200, 100, 50, (25u << 11) | (25u << 5) | 6u, 205, 101, 49},
      {16, 131, 129, 131, (16u << 11) | (32u << 5) | 16u, 131, 129, 131},
      {32, 255, 255, 255, 0x00FFFFFF, 255, 255, 255},
      {32, 200, 100, 50, 0x00C86432, 200, 100, 50},
      {32, 1, 2, 3, 0x00010203, 1, 2, 3},
  };
  for (const PackCase& c : cases) {
    // Packing depends on BitsPerPixel alone here, so the surface needs no pixels.
    CSurface s;
    s.BitsPerPixel = c.depth;
    EXPECT_EQ(s.RGBToColor(c.r, c.g, c.b), c.packed) << c.depth << "-bit " << int(c.r) << "," << int(c.g);
    // No case expects 7 in a channel, so one that ColorToRGB left unwritten would show.
    RGBTriple t{7, 7, 7};
    s.ColorToRGB(c.packed, t);
    EXPECT_EQ(t.R, c.ur);
    EXPECT_EQ(t.G, c.ug);
    EXPECT_EQ(t.B, c.ub);
  }
}

// The parameter is the display's bits per pixel.
class SurfaceAtDepth : public ::testing::TestWithParam<int> {};

TEST_P(SurfaceAtDepth, RowsFollowThePaddedPitch) {
  harness::Stage stage(GetParam());
  CSurface* back = stage.display->Back;
  ASSERT_TRUE(back->HasPixels());
  const int size = GetParam() / 8;
  // The layer pads its rows: code that assumes pitch = width * size is wrong.
  ASSERT_GT(back->Desc.lPitch, back->Width * size);
  auto* base = static_cast<std::uint8_t*>(back->Desc.lpSurface);
  for (int y : {0, 1, 199}) {
    // Only the row table that matches the depth is read. Its entries must step by lPitch bytes,
    // padding included, and not by the visible width.
    const void* row = GetParam() == 16 ? static_cast<void*>(back->Rows16[y]) : static_cast<void*>(back->Rows32[y]);
    EXPECT_EQ(row, base + static_cast<std::ptrdiff_t>(y) * back->Desc.lPitch) << "row " << y;
  }
  // The last column of the last row is the far corner, where a wrong row address would be furthest
  // off.
  back->PutPixel(319, 199, back->RGBToColor(10, 20, 30));
  back->PutPixel(0, 1, back->RGBToColor(255, 255, 255));
  const RGBTriple last = harness::BackPixel(*stage.display, 319, 199);
  EXPECT_EQ(back->GetPixel(319, 199), back->RGBToColor(10, 20, 30));
  EXPECT_EQ(back->GetPixel(0, 0), 0u) << "writing row 1 must not touch row 0";
  // 5-6-5 keeps the top bits of each channel, widened back by the tables.
  const bool narrow = GetParam() == 16;
  // At depth 16, red 10 becomes index 1 and widens to 8, green 20 becomes 5 and widens to 20, blue
  // 30 becomes 3 and widens to 24.
  EXPECT_EQ(last.R, narrow ? Expand5[10 >> 3] : 10);
  EXPECT_EQ(last.G, narrow ? Expand6[20 >> 2] : 20);
  EXPECT_EQ(last.B, narrow ? Expand5[30 >> 3] : 30);
}

TEST_P(SurfaceAtDepth, FillSetsEveryPixel) {
  harness::Stage stage(GetParam());
  CSurface* back = stage.display->Back;
  const std::uint32_t c = back->RGBToColor(12, 34, 56);
  back->Fill(c);
  // ASSERT ends the test at the first wrong pixel, where EXPECT would report each of them.
  for (int y = 0; y < back->Height; ++y)
    for (int x = 0; x < back->Width; ++x) ASSERT_EQ(back->GetPixel(x, y), c) << x << "," << y;
  // A second fill must replace the first colour, not just work on a fresh surface.
  back->Fill(0);
  EXPECT_EQ(back->GetPixel(160, 100), 0u);
}

TEST_P(SurfaceAtDepth, BitmapsTakeThePictureSize) {
  harness::Stage stage(GetParam());
  const struct {
    int slot, id, w, h;
  } bitmaps[] = {{HeightMapBitmap, 200, 320, 200},
                 {TextBitmap, 201, 320, 750},
                 {StencilBitmap, 202, 320, 100},
                 {LightSpotBitmap, 203, 256, 256},
                 {ColourBitmap, 204, 320, 200}};
  // A bitmap slot added without a row in this table stops the build, so no picture size goes
  // unchecked.
  static_assert(std::size(bitmaps) == BitmapCount);
  for (const auto& b : bitmaps) {
    EXPECT_EQ(BitmapIds[b.slot], b.id);
    EXPECT_EQ(stage.display->Bitmaps[b.slot]->Width, b.w) << "bitmap " << b.id;
    EXPECT_EQ(stage.display->Bitmaps[b.slot]->Height, b.h) << "bitmap " << b.id;
    EXPECT_TRUE(stage.display->Bitmaps[b.slot]->HasPixels());
  }
}

// A surface whose creation or lock failed has a row table of nulls: it has
// no pixels, and a display holding it is not ready to be drawn into.
TEST_P(SurfaceAtDepth, FailedSurfaceHasNoPixels) {
  struct Case {
    const char* what;
    const char* call;
    int nth;  // among that call's uses by one initialisation
    int slot;  // -1: the back buffer, else the bitmap
  };
  const Case cases[] = {
      {"back buffer not created", "CreateSurface", 1, -1},
      {"back buffer not locked", "Lock", 1, -1},
      {"stencil not created", "CreateSurface", 1 + 1 + StencilBitmap, StencilBitmap},
      {"stencil not locked", "Lock", 1 + 1 + StencilBitmap, StencilBitmap},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    harness::Stage stage(GetParam());
    ASSERT_TRUE(stage.display->Ready());
    portable::FailCall(c.call, portable::CallCount(c.call) + c.nth);
    stage.display->Init();
    const CSurface* failed = c.slot < 0 ? stage.display->Back : stage.display->Bitmaps[c.slot];
    ASSERT_NE(failed, nullptr);
    EXPECT_FALSE(failed->HasPixels());
    EXPECT_FALSE(stage.display->Ready());
    if (c.slot >= 0) {
      EXPECT_TRUE(stage.display->Back->HasPixels());
    }
  }
}

// Depth 8 is left out because such a surface has no row table; OtherDepthsDrawNothing covers it.
INSTANTIATE_TEST_SUITE_P(Depths, SurfaceAtDepth, ::testing::Values(16, 32));

TEST(Surface, SixteenBitPixelsKeepOnlyTheLowHalf) {
  harness::Stage stage(16);
  CSurface* back = stage.display->Back;
  back->PutPixel(5, 5, 0xABCD1234u);
  EXPECT_EQ(back->GetPixel(5, 5), 0x1234u);
}

TEST(Surface, OtherDepthsDrawNothing) {
  // An 8-bit screen has no display (see the driver's tests); a surface asked
  // for at that depth all the same.
  harness::Stage stage(32);
  CSurface* back = CSurface::Create(stage.display->DirectDraw, 320, 200, 8);
  EXPECT_EQ(back->BitsPerPixel, 8);
  back->PutPixel(1, 1, 0xFFFFFFFFu);  // no row table: must write nothing and not crash
  EXPECT_EQ(back->GetPixel(1, 1), 0u);
  EXPECT_EQ(back->RGBToColor(255, 255, 255), 0u);
  // Nothing is drawn at this depth, so a made surface counts as ready.
  EXPECT_TRUE(back->HasPixels());
  RGBTriple t{1, 2, 3};
  back->ColorToRGB(0xFFFFFFFFu, t);
  EXPECT_EQ(t.R, 1);
  EXPECT_EQ(t.G, 2);
  EXPECT_EQ(t.B, 3);
  back->Fill(0);
  back->Destroy();
}

}  // namespace
