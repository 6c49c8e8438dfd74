// The lettering of the pictures shows in the scenes that use them: drawn on
// the headless host from the bitmaps embedded in the program, as a run
// draws them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "harness.h"
#include "scenes/TBump.h"
#include "scenes/TTunnel.h"

namespace {

int Brightness(const RGBTriple& c) { return (c.R + c.G + c.B) / 3; }

RGBTriple Pixel(const CSurface& s, int x, int y) {
  RGBTriple t{0, 0, 0};
  s.ColorToRGB(s.GetPixel(x, y), t);
  return t;
}

std::vector<RGBTriple> Frame(const CDisplay& display) {
  std::vector<RGBTriple> frame;
  for (int y = 0; y < display.Back->Height; ++y)
    for (int x = 0; x < display.Back->Width; ++x) frame.push_back(harness::BackPixel(display, x, y));
  return frame;
}

class LetteringAtDepth : public ::testing::TestWithParam<int> {};

// Frame 1 of the relief, then the same frame over a flat height map: where
// the word's edges are, the light must differ clearly.
TEST_P(LetteringAtDepth, ReliefWordCatchesTheLight) {
  harness::Stage stage(GetParam());
  CDisplay& display = *stage.display;
  const CSurface& heights = *display.Bitmaps[HeightMapBitmap];
  constexpr int LightX = 160, LightY = 145;  // frame 1

  CBump bump{};
  bump.Prepare(stage.window, &display);
  bump.DrawFrame(display);
  const std::vector<RGBTriple> lit = Frame(display);

  const std::uint32_t flatGrey = display.Back->RGBToColor(128, 128, 128);
  std::vector<int> h(320 * 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) h[y * 320 + x] = Pixel(heights, x, y).R;
  display.Bitmaps[HeightMapBitmap]->Fill(flatGrey);
  bump.Prepare(stage.window, &display);
  bump.DrawFrame(display);
  const std::vector<RGBTriple> flat = Frame(display);

  long long edgeDiff = 0, edges = 0, topBright = 0, tops = 0, stoneBright = 0, stones = 0;
  for (int y = 1; y < 199; ++y)
    for (int x = 1; x < 319; ++x) {
      if (std::hypot(x - LightX, y - LightY) > 80) continue;
      const int i = y * 320 + x;
      const int slope = std::abs(h[i + 1] - h[i - 1]) + std::abs(h[i + 320] - h[i - 320]);
      if (h[i] >= 245 && slope < 8) {
        topBright += Brightness(lit[i]);
        ++tops;
      } else if (h[i] < 200 && slope >= 40) {
        edgeDiff += std::abs(Brightness(lit[i]) - Brightness(flat[i]));
        ++edges;
      } else if (h[i] < 200) {
        stoneBright += Brightness(lit[i]);
        ++stones;
      }
    }
  ASSERT_GT(tops, 500) << "the word lies in the light of frame 1";
  ASSERT_GT(edges, 200);
  ASSERT_GT(stones, 500);
  EXPECT_GT(edgeDiff / edges, 25) << "the word's edges change the light clearly";
  EXPECT_GT(topBright / tops, stoneBright / stones + 40) << "the word is brighter than the stone";
}

// The tunnel with the title in view, and the same tunnel with the page moved
// away: the page's white is transparent, its outlines stand dark over the
// bright tunnel.
TEST_P(LetteringAtDepth, TextPageOutlinesShowOverTheTunnel) {
  harness::Stage stage(GetParam());
  CDisplay& display = *stage.display;
  auto tunnel = std::make_unique<CTunnel>();
  tunnel->Prepare(stage.window, &display);
  const CSurface& page = *display.Bitmaps[TextBitmap];
  const std::uint32_t white = page.RGBToColor(255, 255, 255);

  constexpr int Top = 60;  // page row 0 on screen row 60: the title and heading
  constexpr int Offset = 40;
  tunnel->Sprite->Y = -100000;
  tunnel->DrawFrame(display, Offset);
  const std::vector<RGBTriple> bare = Frame(display);
  tunnel->Sprite->Y = Top;
  tunnel->DrawFrame(display, Offset);
  const std::vector<RGBTriple> text = Frame(display);

  long long outline = 0, darkening = 0, showThrough = 0, clear = 0;
  for (int y = Top; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const int i = y * 320 + x;
      if (page.GetPixel(x, y - Top) == white) {
        ++clear;
        showThrough += Brightness(text[i]) == Brightness(bare[i]);
      } else {
        ++outline;
        darkening += Brightness(bare[i]) - Brightness(text[i]);
      }
    }
  ASSERT_GT(outline, 2000) << "the title's outlines are in view";
  EXPECT_EQ(showThrough, clear) << "white of the page leaves the tunnel visible";
  EXPECT_GT(darkening / outline, 60) << "the outlines stand out dark over the tunnel";
}

INSTANTIATE_TEST_SUITE_P(Depths, LetteringAtDepth, ::testing::Values(16, 32));

}  // namespace
