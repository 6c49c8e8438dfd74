#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "harness.h"
#include "plain.h"
#include "torus/TTorus.h"

namespace {

struct Span {
  int left;
  int right;  // inclusive; right < left: row left empty
};

class TorusRaster : public ::testing::TestWithParam<int> {
 protected:
  harness::Stage stage{GetParam()};
  CDisplay& display = *stage.display;
  std::uint32_t ink = display.Back->RGBToColor(255, 255, 255);

  bool Lit(int x, int y) const { return display.Back->GetPixel(x, y) != 0; }

  int LitCount() const {
    int n = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) n += Lit(x, y);
    return n;
  }

  // Every row's lit pixels form exactly the expected span; rows not listed
  // stay black.
  void ExpectRows(const std::vector<std::pair<int, Span>>& rows) const {
    for (int y = 0; y < 200; ++y) {
      Span want{0, -1};
      for (const auto& [row, span] : rows)
        if (row == y) want = span;
      for (int x = 0; x < 320; ++x)
        ASSERT_EQ(Lit(x, y), x >= want.left && x <= want.right) << "x " << x << " y " << y;
    }
  }

  void Clear() { display.Back->Fill(0); }
};

TEST_P(TorusRaster, HLineOrdersAndClipsItsEnds) {
  struct Case {
    int x1, x2;
    Span drawn;
  };
  const Case cases[] = {
      {10, 5, {5, 10}},  {5, 10, {5, 10}},    {-5, 3, {0, 3}},   {300, 400, {300, 319}},
      {320, 400, {0, -1}}, {-10, -1, {0, -1}}, {7, 7, {7, 7}},    {-50, 500, {0, 319}},
  };
  for (const Case& c : cases) {
    Clear();
    CTorus::HLine(display, c.x1, c.x2, 42, ink);
    SCOPED_TRACE(std::to_string(c.x1) + ".." + std::to_string(c.x2));
    ExpectRows({{42, c.drawn}});
  }
}

TEST_P(TorusRaster, HLineWritesTheGivenColour) {
  const std::uint32_t colour = display.Back->RGBToColor(12, 200, 77);
  CTorus::HLine(display, 0, 319, 199, colour);
  for (int x = 0; x < 320; ++x) EXPECT_EQ(display.Back->GetPixel(x, 199), colour);
}

// A surface of the back buffer's size and depth over memory of its own,
// drawn only through PutPixel: the plain pixel-by-pixel reference.
class PlainSurface {
 public:
  explicit PlainSurface(int depth) : pixels16(320 * 200), pixels32(320 * 200) {
    for (int y = 0; y < 200; ++y) {
      rows16.push_back(&pixels16[std::size_t(y) * 320]);
      rows32.push_back(&pixels32[std::size_t(y) * 320]);
    }
    surface.BitsPerPixel = depth;
    surface.Width = 320;
    surface.Height = 200;
    surface.Rows16 = rows16.data();
    surface.Rows32 = rows32.data();
  }
  CSurface surface;

 private:
  std::vector<std::uint16_t> pixels16;
  std::vector<std::uint32_t> pixels32;
  std::vector<std::uint16_t*> rows16;
  std::vector<std::uint32_t*> rows32;
};

// HLine writes whole runs through the row table; it must leave the same
// picture as its plain twin's PutPixel for every x from the left end to the
// right end.
TEST_P(TorusRaster, HLineMatchesPixelByPixelDrawing) {
  CSurface& back = *display.Back;
  PlainSurface reference(GetParam());
  std::uint32_t s = 7;
  auto next = [&s](int range) {
    s = s * 1103515245u + 12345u;
    return int((s >> 8) % std::uint32_t(range));
  };
  for (int n = 0; n < 2000; ++n) {
    const int x1 = next(400) - 40, x2 = next(400) - 40, y = next(200);
    const std::uint32_t colour = back.RGBToColor(BYTE(next(256)), BYTE(next(256)), BYTE(next(256)));
    CTorus::HLine(display, x1, x2, y, colour);
    plain::HLine(reference.surface, x1, x2, y, colour);
  }
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      ASSERT_EQ(back.GetPixel(x, y), reference.surface.GetPixel(x, y)) << x << "," << y;
}

struct Triangle {
  const char* name;
  std::array<int, 6> xy;
  std::vector<std::pair<int, Span>> rows;
};

std::vector<std::pair<int, Span>> Rows(int first, int last, Span (*span)(int)) {
  std::vector<std::pair<int, Span>> rows;
  for (int y = first; y <= last; ++y) rows.push_back({y, span(y)});
  return rows;
}

const Triangle Triangles[] = {
    // Flat bottom: rows 0..9, the bottom row belongs to no half. 55 pixels.
    {"flat bottom", {0, 0, 10, 10, 0, 10}, Rows(0, 9, [](int y) { return Span{0, y}; })},
    // Flat top: rows 0..10, the lower half including its last row. 66 pixels.
    {"flat top", {0, 0, 10, 0, 0, 10}, Rows(0, 10, [](int y) { return Span{0, 10 - y}; })},
    // Above the screen: the edges advance through rows -5..-1 unseen.
    {"clipped top", {5, -5, 15, 5, -5, 5}, Rows(0, 4, [](int y) { return Span{0, 10 + y}; })},
    // The long edge (0,0)-(2,3) advances by Round(131072 / 3) = 43691, not
    // 43690: on row 3 it reaches column 2, so the row is the one pixel 2.
    {"rounded slope", {0, 0, 0, 2, 2, 3},
     {{0, {0, 0}}, {1, {0, 0}}, {2, {0, 1}}, {3, {2, 2}}}},
    // On row 1 the right edge stands at -0.5, which truncates to column 0.
    {"truncation toward zero", {0, 0, -1, 2, -2, 2}, {{0, {0, 0}}, {1, {0, 0}}}},
    {"one row", {3, 50, 90, 50, 40, 50}, {}},
    {"below the screen", {0, 200, 10, 250, 5, 300}, {}},
    {"above the screen", {0, -50, 10, -1, 5, -10}, {}},
    // Bottom at row 200 and beyond: rows up to 199 are drawn.
    {"clipped bottom", {0, 198, 0, 202, 4, 202}, {{198, {0, 0}}, {199, {0, 1}}}},
};

TEST_P(TorusRaster, TrianglesInEveryVertexOrder) {
  for (const Triangle& t : Triangles) {
    std::array<int, 3> order{0, 1, 2};
    do {
      Clear();
      const auto& v = t.xy;
      const int a = order[0] * 2, b = order[1] * 2, c = order[2] * 2;
      CTorus::FillTriangle(display, v[a], v[a + 1], v[b], v[b + 1], v[c], v[c + 1], ink);
      SCOPED_TRACE(std::string(t.name) + " order " + std::to_string(order[0]) +
                   std::to_string(order[1]) + std::to_string(order[2]));
      ExpectRows(t.rows);
    } while (std::next_permutation(order.begin(), order.end()));
  }
}

TEST_P(TorusRaster, PixelCountsOfTheFlatTriangles) {
  CTorus::FillTriangle(display, 0, 0, 10, 10, 0, 10, ink);
  EXPECT_EQ(LitCount(), 55);
  Clear();
  CTorus::FillTriangle(display, 0, 0, 10, 0, 0, 10, ink);
  EXPECT_EQ(LitCount(), 66);
}

TEST_P(TorusRaster, FarOffScreenTrianglesDrawNothing) {
  // Rows far beyond the buffer, and columns far to either side.
  const std::array<int, 6> cases[] = {
      {-16000, 100, 16000, 150, 0, 190},
      {400, 0, 900, 100, 500, 199},
      {-900, 0, -400, 100, -500, 199},
      {0, 200, 30000, 30000, -30000, 30000},
      {0, -30000, 300, -1, 100, -20000},
  };
  int lit[5];
  for (int i = 0; i < 5; ++i) {
    Clear();
    const auto& v = cases[i];
    CTorus::FillTriangle(display, v[0], v[1], v[2], v[3], v[4], v[5], ink);
    lit[i] = LitCount();
  }
  EXPECT_GT(lit[0], 0);  // a wide triangle crossing the screen is clipped, not dropped
  EXPECT_EQ(lit[1], 0);
  EXPECT_EQ(lit[2], 0);
  EXPECT_EQ(lit[3], 0);
  EXPECT_EQ(lit[4], 0);
}

// Random triangles drawn over one another in changing colours, by the
// filler and by the plain walk: many with two corners on one row, many
// reaching past the screen's edges, a few far out where the accumulators
// are large. The two pictures are compared after every batch.
TEST_P(TorusRaster, TrianglesMatchThePlainWalk) {
  std::mt19937 random(20261225);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  std::vector<std::uint32_t> fast(320 * 200), slow(320 * 200);
  auto read = [&](std::vector<std::uint32_t>& out) {
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) out[static_cast<std::size_t>(y * 320 + x)] = display.Back->GetPixel(x, y);
  };
  struct Corners {
    int v[6];
    std::uint32_t colour;
  };
  for (int batch = 0; batch < 200; ++batch) {
    std::vector<Corners> triangles(50);
    for (Corners& t : triangles) {
      const int kind = pick(0, 9);
      const int spread = kind < 5 ? 0 : kind < 9 ? 1 : 2;
      const int cx = pick(-40, 360), cy = pick(-40, 240);
      for (int k = 0; k < 3; ++k) {
        const int r = spread == 0 ? 12 : spread == 1 ? 200 : 3000;
        t.v[2 * k] = cx + pick(-r, r);
        t.v[2 * k + 1] = cy + pick(-r, r);
      }
      // Flat tops and bottoms, and all three on one row.
      if (pick(0, 2) == 0) t.v[3] = t.v[pick(0, 1) == 0 ? 1 : 5];
      if (pick(0, 9) == 0) t.v[5] = t.v[1] = t.v[3];
      t.colour = display.Back->RGBToColor(BYTE(pick(1, 255)), BYTE(pick(0, 255)), BYTE(pick(0, 255)));
    }
    Clear();
    for (const Corners& t : triangles)
      CTorus::FillTriangle(display, t.v[0], t.v[1], t.v[2], t.v[3], t.v[4], t.v[5], t.colour);
    read(fast);
    Clear();
    for (const Corners& t : triangles)
      plain::FillTriangle(*display.Back, t.v[0], t.v[1], t.v[2], t.v[3], t.v[4], t.v[5], t.colour);
    read(slow);
    ASSERT_EQ(fast, slow) << "batch " << batch;
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, TorusRaster, ::testing::Values(16, 32),
                         [](const auto& p) { return "Depth" + std::to_string(p.param); });

}  // namespace
