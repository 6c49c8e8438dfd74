// Blt with a colour fill: the rectangle filled, the rest untouched.
#include <gtest/gtest.h>

#include <cstdint>

#include "fixture.h"

namespace {

using namespace portabletest;

// Fills an off-screen surface through Blt with DDBLT_COLORFILL and reads the pixels back at depths
// 8, 16 and 32. The steps run from a full fill to a partial one and then to refused rectangles and
// records. They share one surface, so each relies on the contents left by the step before.
struct Fill {
  int depth;
  DWORD colour;
  std::uint32_t stored;
};

class ColourFill : public ::testing::TestWithParam<Fill> {};

TEST_P(ColourFill, SetsEveryPixelToTheValueCutToTheDepth) {
  const Fill f = GetParam();
  Screen screen(f.depth);
  LPDIRECTDRAWSURFACE s = screen.Offscreen(7, 5);
  ASSERT_NE(s, nullptr);
  // Differs from every `stored` value, so a fill that does nothing is noticed.
  Paint(s, 0x1111);
  DDBLTFX fx{};
  fx.dwSize = sizeof(DDBLTFX);
  fx.dwFillColor = f.colour;
  ASSERT_EQ(s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) ASSERT_EQ(Pixel(s, x, y), f.stored) << x << "," << y;

  // A destination rectangle limits the fill; one outside the surface is refused.
  fx.dwFillColor = 0;
  RECT part{2, 1, 5, 3};
  ASSERT_EQ(s->Blt(&part, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) {
      const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
      ASSERT_EQ(Pixel(s, x, y), inside ? 0u : f.stored) << x << "," << y;
    }
  for (RECT bad : {RECT{0, 0, 8, 5}, RECT{-1, 0, 3, 3}, RECT{3, 0, 3, 5}, RECT{4, 2, 1, 4}}) {
    EXPECT_EQ(s->Blt(&bad, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_INVALIDRECT);
    // Pixel (6, 4) lies inside the first bad rectangle, so a fill that was clipped instead of
    // refused would turn it to 0.
    EXPECT_EQ(Pixel(s, 6, 4), f.stored);
  }
  fx.dwSize = 96;
  EXPECT_EQ(s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_INVALIDPARAMS);
  EXPECT_EQ(s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, nullptr), DDERR_INVALIDPARAMS);
  s->Release();
}

INSTANTIATE_TEST_SUITE_P(Depths, ColourFill,
                         ::testing::Values(Fill{16, 0x12345678, 0x5678}, Fill{16, 0xFFFF, 0xFFFF},
                                           Fill{32, 0x00ABCDEF, 0x00ABCDEF}, Fill{32, 0xFF000001, 0xFF000001},
                                           Fill{8, 0x1234, 0x34}));

}  // namespace
