// The bump-mapped picture: the light's path, the slopes, the light-map range
// rule, the scaling by the light, and the border that is never written.
#include <gtest/gtest.h>

#include <vector>

#include "fixtures.h"
#include "harness.h"
#include "plain.h"
#include "scenes/TBump.h"

namespace {

using fixtures::MemoryDisplay;

struct Point {
  int x, y;
};

// Flat relief, a white picture, and a light map that is 255 at one texel only:
// the one lit pixel of a frame sits where the light map's (u, v) is read.
void SpotFixture(MemoryDisplay& m, int u, int v) {
  m.heights.Fill(0);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) m.colours.Put(x, y, 255, 255, 255);
  m.light.Fill(0);
  m.light.Put(u, v, 255, 255, 255);
}

std::vector<Point> LitPixels(const CSurface& back) {
  std::vector<Point> lit;
  for (int y = 0; y < back.Height; ++y)
    for (int x = 0; x < back.Width; ++x)
      if (back.GetPixel(x, y) != 0) lit.push_back({x, y});
  return lit;
}

class BumpAtDepth : public ::testing::TestWithParam<int> {};

TEST_P(BumpAtDepth, LightCirclesOnItsEllipse) {
  MemoryDisplay m(GetParam());
  SpotFixture(m, 127, 127);  // flat relief: the pixel under the light reads the middle
  CBump bump{};
  bump.Prepare(nullptr, nullptr);
  EXPECT_EQ(bump.LightAngle, 90);

  const struct {
    int angle;  // -1: the next frame after the previous case
    Point light;
    int next;
  } cases[] = {{-1, {160, 145}, 92},  {-1, {157, 145}, 94}, {180, {75, 100}, 182},
               {270, {160, 55}, 272}, {0, {245, 100}, 2},   {358, {245, 98}, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "angle " << (c.angle < 0 ? bump.LightAngle : c.angle));
    if (c.angle >= 0) bump.LightAngle = c.angle;
    m.back.Fill(0);
    bump.DrawFrame(m.display);
    const auto lit = LitPixels(m.back.surface);
    ASSERT_EQ(lit.size(), 1u);
    EXPECT_EQ(lit[0].x, c.light.x);
    EXPECT_EQ(lit[0].y, c.light.y);
    EXPECT_EQ(bump.LightAngle, c.next);
  }
  EXPECT_TRUE(m.Untouched());
}

TEST_P(BumpAtDepth, SlopesMoveTheLightMapReading) {
  // The pixel under the light, (160, 145) at angle 90, reads (127 + dx, 127 + dy),
  // dx = h(x + 1) - h(x - 1) and dy = h(y + 1) - h(y - 1), heights from red only.
  const struct {
    const char* name;
    Point raised;
    int height;
    int u, v;
  } cases[] = {{"right neighbour up", {161, 145}, 16, 143, 127},
               {"left neighbour up", {159, 145}, 32, 95, 127},
               {"lower neighbour up", {160, 146}, 24, 127, 151},
               {"upper neighbour up", {160, 144}, 16, 127, 111}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryDisplay m(GetParam());
    SpotFixture(m, c.u, c.v);
    // Green and blue of the height map are not heights.
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) m.heights.Put(x, y, 0, 200, 100);
    m.heights.Put(c.raised.x, c.raised.y, BYTE(c.height), 0, 255);
    CBump bump{};
    bump.LightAngle = 90;
    bump.DrawFrame(m.display);
    EXPECT_NE(m.back.surface.GetPixel(160, 145), 0u);
  }
}

TEST_P(BumpAtDepth, LightValueScalesThePicture) {
  // E = L * 100 >> 8 and each component becomes c * E / 100. At depth 16
  // the light map holds only the 5-bit red levels.
  struct Case {
    BYTE light;
    BYTE r, g, b;  // the picture's colour
    BYTE er, eg, eb;
  };
  const std::vector<Case> cases32 = {
      {0, 255, 255, 255, 0, 0, 0},         {1, 255, 255, 255, 0, 0, 0},
      {2, 255, 255, 255, 0, 0, 0},         {3, 255, 255, 255, 2, 2, 2},
      {253, 255, 255, 255, 249, 249, 249}, {255, 255, 255, 255, 252, 252, 252},
      {255, 200, 100, 50, 198, 99, 49},    {128, 200, 100, 50, 100, 50, 25}};
  const std::vector<Case> cases16 = {{0, 255, 255, 255, 0, 0, 0},
                                     {8, 255, 255, 255, 7, 7, 7},
                                     {246, 255, 255, 255, 244, 244, 244},
                                     {255, 255, 255, 255, 252, 252, 252},
                                     // (200, 100, 50) is stored as (205, 101, 49).
                                     {255, 200, 100, 50, 202, 99, 48}};
  for (const Case& c : GetParam() == 16 ? cases16 : cases32) {
    SCOPED_TRACE(testing::Message() << "L " << int(c.light));
    MemoryDisplay m(GetParam());
    m.heights.Fill(0);
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) m.light.Put(x, y, c.light, 0, 0);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) m.colours.Put(x, y, c.r, c.g, c.b);
    m.back.Fill(m.back.surface.RGBToColor(8, 12, 16));
    CBump bump{};
    bump.LightAngle = 90;
    bump.DrawFrame(m.display);
    const std::uint32_t expected = m.back.surface.RGBToColor(c.er, c.eg, c.eb);
    EXPECT_EQ(m.back.surface.GetPixel(1, 1), expected);
    EXPECT_EQ(m.back.surface.GetPixel(160, 100), expected);
    EXPECT_EQ(m.back.surface.GetPixel(318, 198), expected);
  }
}

TEST_P(BumpAtDepth, OffTheLightMapReadsItsFirstColumnOrRow) {
  // Flat relief: u = 127 - (x - lightX), v = 127 - (y - lightY). The light map
  // is bright in its first column and row, half in its last, dark between.
  MemoryDisplay m(GetParam());
  m.heights.Fill(0);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) m.colours.Put(x, y, 255, 255, 255);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const BYTE l = (x == 0 || y == 0) ? 255 : (x == 255 || y == 255) ? 128 : 0;
      m.light.Put(x, y, l, l, l);
    }
  const std::uint32_t bright = m.back.surface.RGBToColor(252, 252, 252);
  // 128 is stored as 131 at depth 16: E = 51 there, 50 at depth 32.
  const BYTE halfLevel = GetParam() == 16 ? 130 : 127;
  const std::uint32_t half = m.back.surface.RGBToColor(halfLevel, halfLevel, halfLevel);

  const struct {
    const char* name;
    int angle;  // 90: light at (160, 145); 270: at (160, 55)
    Point pixel;
    std::uint32_t expected;
  } cases[] = {
      {"u 256", 90, {31, 145}, bright},  {"u 255", 90, {32, 145}, half},
      {"u 254", 90, {33, 145}, 0},       {"u 1", 90, {286, 145}, 0},
      {"u 0", 90, {287, 145}, bright},   {"u -1", 90, {288, 145}, bright},
      {"u -2", 90, {289, 145}, bright},  {"v 256", 90, {160, 16}, bright},
      {"v 255", 90, {160, 17}, half},    {"v 254", 90, {160, 18}, 0},
      {"v 1", 270, {160, 181}, 0},       {"v 0", 270, {160, 182}, bright},
      {"v -1", 270, {160, 183}, bright}, {"u and v out", 90, {300, 10}, bright},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m.back.Fill(m.back.surface.RGBToColor(8, 12, 16));
    CBump bump{};
    bump.LightAngle = c.angle;
    bump.DrawFrame(m.display);
    EXPECT_EQ(m.back.surface.GetPixel(c.pixel.x, c.pixel.y), c.expected);
  }
}

TEST_P(BumpAtDepth, NeverWritesTheBorder) {
  MemoryDisplay m(GetParam());
  fixtures::Scramble(m.heights.surface, 1, true);
  fixtures::Scramble(m.light.surface, 2, true);
  fixtures::Scramble(m.colours.surface, 3, false);
  const std::uint32_t marker = m.back.surface.RGBToColor(8, 12, 16) | 1;
  m.back.Fill(marker);
  CBump bump{};
  bump.LightAngle = 90;
  bump.DrawFrame(m.display);
  const CSurface& back = m.back.surface;
  for (int x = 0; x < 320; ++x) {
    EXPECT_EQ(back.GetPixel(x, 0), marker) << x;
    EXPECT_EQ(back.GetPixel(x, 199), marker) << x;
  }
  for (int y = 0; y < 200; ++y) {
    EXPECT_EQ(back.GetPixel(0, y), marker) << y;
    EXPECT_EQ(back.GetPixel(319, y), marker) << y;
  }
  EXPECT_TRUE(m.Untouched());
}

TEST_P(BumpAtDepth, MatchesThePlainFrameOnScrambledPictures) {
  MemoryDisplay m(GetParam());
  MemoryDisplay r(GetParam());
  for (MemoryDisplay* d : {&m, &r}) {
    fixtures::Scramble(d->heights.surface, 11, true);
    fixtures::Scramble(d->light.surface, 12, true);
    fixtures::Scramble(d->colours.surface, 13, false);
  }
  // A smooth relief too, so that the light map is read near its middle.
  for (int y = 0; y < 200; y += 2)
    for (int x = 0; x < 320; ++x) {
      const BYTE h = BYTE((x + y) / 4);
      m.heights.Put(x, y, h, h, h);
      r.heights.Put(x, y, h, h, h);
    }
  CBump bump{};
  for (int angle : {90, 0, 44, 136, 180, 226, 270, 314, 358}) {
    SCOPED_TRACE(angle);
    bump.LightAngle = angle;
    bump.DrawFrame(m.display);
    plain::BumpFrame(r.display, angle);
    EXPECT_EQ(fixtures::Snapshot(m.back.surface), fixtures::Snapshot(r.back.surface));
  }
  EXPECT_TRUE(m.Untouched());
}

TEST_P(BumpAtDepth, PicturesSmallerThanTheScreenDrawNothing) {
  MemoryDisplay m(GetParam());
  fixtures::MemorySurface small(128, 128, GetParam());
  m.display.Bitmaps[LightSpotBitmap] = &small.surface;
  m.back.Fill(5);
  CBump bump{};
  bump.LightAngle = 90;
  bump.DrawFrame(m.display);
  EXPECT_EQ(m.back.surface.GetPixel(160, 100), 5u);
  EXPECT_EQ(bump.LightAngle, 92);
  EXPECT_TRUE(small.Untouched());
}

// The loaded pictures, and the scene run by the frame loop.
TEST_P(BumpAtDepth, RunsFromAngle90OverTheLoadedPictures) {
  harness::Stage stage(GetParam());
  ASSERT_TRUE(stage.display->Ready());
  CBump bump{};
  bump.Prepare(stage.window, stage.display);
  // The plain frames at 90, 92, ..., drawn in turn over the back buffer once
  // the run is over, from black as the stage starts.
  CDisplay& display = *stage.display;
  const std::size_t presents = fixtures::ExpectFramesUntilEscape(stage, bump, 4, [&](int k) {
    if (k == 0) display.Back->Fill(0);
    plain::BumpFrame(display, 90 + 2 * k);
    return fixtures::Snapshot(*display.Back);
  });
  EXPECT_EQ(bump.LightAngle, 90 + 2 * int(presents));
}

INSTANTIATE_TEST_SUITE_P(Depths, BumpAtDepth, ::testing::Values(16, 32));

}  // namespace
