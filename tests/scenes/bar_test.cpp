// The twisting bars: the edges and colours of chosen columns, the faces
// drawn only when they face the viewer, and the stencil mapped onto a span.
#include <gtest/gtest.h>

#include <vector>

#include "fixtures.h"
#include "harness.h"
#include "plain.h"
#include "scenes/TBar.h"

namespace {

using fixtures::MemoryDisplay;

// One flat-coloured band expected in a single screen column. Both rows belong to the band, whereas
// DrawSpan takes an exclusive bottom, so a face from 20 to 100 corresponds to DrawSpan(20, 101)
// and covers 81 rows.
struct Face {
  int from, to;  // rows, inclusive
  BYTE r, g, b;
};

// Screen row top + k of a span takes this stencil row.
int StencilRowFor(int k, int span, int n) { return ((k + 1) * n + span - 1) / span - 1; }

class BarAtDepth : public ::testing::TestWithParam<int> {};

TEST_P(BarAtDepth, ChosenColumnsWithAnAllBlackStencil) {
  const struct {
    double frame;
    int column;
    std::vector<Face> faces;
  } cases[] = {
      {1, 0, {{20, 100, 162, 0, 162}, {101, 179, 158, 0, 0}}},
      {1, 319, {{20, 106, 174, 0, 174}, {107, 179, 146, 0, 0}}},
      {180, 0, {{20, 99, 0, 160, 0}, {100, 179, 0, 0, 160}}},
      {180, 160, {{20, 99, 0, 160, 0}, {100, 179, 0, 0, 160}}},
      {180, 319, {{20, 99, 0, 160, 0}, {100, 179, 0, 0, 160}}},
  };
  MemoryDisplay m(GetParam());
  // Stencil value 0 lets the bar's colour through, so with an all-black stencil the picture
  // depends on the edges and colours alone.
  m.stencil.Fill(0);
  CBar bar{};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "frame " << c.frame << " column " << c.column);
    m.back.Fill(0);
    bar.DrawFrame(m.display, c.frame);
    for (int y = 0; y < 200; ++y) {
      // Rows that belong to no face must stay at the 0 the buffer was cleared to, so the first and
      // last row of each band are pinned from both sides.
      std::uint32_t expected = 0;
      for (const Face& f : c.faces)
        if (y >= f.from && y <= f.to) expected = m.back.surface.RGBToColor(f.r, f.g, f.b);
      EXPECT_EQ(m.back.surface.GetPixel(c.column, y), expected) << "row " << y;
    }
  }
  EXPECT_TRUE(m.Untouched());
}

// Widens the frame 180 columns sampled above to all 320: green on rows 20 to 99, blue on 100 to
// 179, 0 elsewhere. Mismatches are summed into one count, so a broken frame gives one failure
// instead of up to 64000.
TEST_P(BarAtDepth, FrameHundredEightyShowsTheSameTwoFacesInEveryColumn) {
  MemoryDisplay m(GetParam());
  m.stencil.Fill(0);
  CBar bar{};
  bar.DrawFrame(m.display, 180);
  const std::uint32_t green = m.back.surface.RGBToColor(0, 160, 0);
  const std::uint32_t blue = m.back.surface.RGBToColor(0, 0, 160);
  int wrong = 0;
  for (int x = 0; x < 320; ++x)
    for (int y = 0; y < 200; ++y) {
      const std::uint32_t expected = y >= 20 && y < 100 ? green : y >= 100 && y < 180 ? blue : 0;
      wrong += m.back.surface.GetPixel(x, y) != expected;
    }
  EXPECT_EQ(wrong, 0);
}

TEST_P(BarAtDepth, SpanTakesTheWholeStencilColumn) {
  // Column b of the stencil is black at row i where bit b of i + 1 is set, so
  // the written pattern across seven columns spells out the stencil row that
  // each screen row took (0: none).
  MemoryDisplay m(GetParam());
  const std::uint32_t white = m.stencil.surface.RGBToColor(255, 255, 255);
  // The code is i + 1 rather than i so that stencil row 0 still leaves a trace. Seven bits reach
  // 127, enough for 100 rows. Row 33, for example, has code 34 = 32 + 2 and is black only in
  // columns 1 and 5.
  for (int i = 0; i < 100; ++i)
    for (int b = 0; b < 7; ++b) m.stencil.surface.PutPixel(b, i, ((i + 1) >> b) & 1 ? 0 : white);
  // The marker differs from the span colour and from 0 at both depths, so a pixel still holding it
  // was not written by DrawSpan.
  const std::uint32_t marker = m.back.surface.RGBToColor(8, 12, 16) | 1;
  const std::uint32_t colour = m.back.surface.RGBToColor(200, 0, 200);

  // Draws the same span in the seven coded columns and reads back, for each screen row of the
  // span, the stencil row it took. Top and span must stay within the 200 rows, since a row off the
  // screen would add nothing to the result.
  auto taken = [&](int top, int span) {
    m.back.Fill(marker);
    CBar bar{};
    for (int b = 0; b < 7; ++b) bar.DrawSpan(m.display, b, top, top + span, colour);
    std::vector<int> rows;
    for (int y = 0; y < 200; ++y) {
      int code = 0;
      for (int b = 0; b < 7; ++b) {
        const std::uint32_t p = m.back.surface.GetPixel(b, y);
        // A masked pixel must keep what was there; a third value would mean that the span writes
        // something for white stencil pixels too.
        EXPECT_TRUE(p == marker || p == colour);
        if (p == colour) code |= 1 << b;
      }
      if (y < top || y >= top + span)
        EXPECT_EQ(code, 0) << "row " << y << " outside the span " << top << "+" << span;
      else
        rows.push_back(code - 1);
    }
    return rows;
  };

  // For three rows over 100 the formula gives (100 + 2) / 3 - 1 = 33, then 202 / 3 - 1 = 66 and
  // 302 / 3 - 1 = 99: each row takes the end of its share of the stencil, not the start.
  EXPECT_EQ(taken(0, 3), (std::vector<int>{33, 66, 99}));
  std::vector<int> identity(100);
  for (int k = 0; k < 100; ++k) identity[k] = k;
  EXPECT_EQ(taken(50, 100), identity);
  // One row more or less than the round numbers matters: (100 + 80) / 81 - 1 = 1, so the first row
  // of an 81-row span already skips stencil row 0.
  EXPECT_EQ(taken(20, 81)[0], 1);
  EXPECT_EQ(taken(7, 1), (std::vector<int>{99}));

  // From row 20 the longest span ends before row 180, so nothing is clipped. Spans over 100 repeat
  // stencil rows: at 160 the first three screen rows take 0, 1 and 1.
  for (int span = 1; span <= 160; ++span) {
    SCOPED_TRACE(testing::Message() << "span " << span);
    const auto rows = taken(20, span);
    // Must be fatal, because the loop below indexes rows up to span - 1.
    ASSERT_EQ(rows.size(), std::size_t(span));
    for (int k = 0; k < span; ++k) EXPECT_EQ(rows[k], StencilRowFor(k, span, 100)) << "row " << k;
    // The last screen row lands on the last stencil row for any span, as (span * 100 + span - 1) /
    // span - 1 = 99.
    EXPECT_EQ(rows.back(), 99);
  }
  EXPECT_TRUE(m.Untouched());
}

TEST_P(BarAtDepth, OnlyRawBlackStencilPixelsAreDrawn) {
  // The mask is a test for pixel value 0, not for darkness. Blue 8 is the smallest blue that
  // survives packing into five bits, so it is nonzero at depth 16 as well and must block the
  // colour.
  const struct {
    const char* name;
    BYTE r, g, b;
    bool drawn;
  } cases[] = {{"black", 0, 0, 0, true},
               {"darkest blue", 0, 0, 8, false},
               {"white", 255, 255, 255, false},
               {"grey", 128, 128, 128, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryDisplay m(GetParam());
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 320; ++x) m.stencil.Put(x, y, c.r, c.g, c.b);
    const std::uint32_t marker = m.back.surface.RGBToColor(8, 12, 16) | 1;
    m.back.Fill(marker);
    CBar bar{};
    const std::uint32_t colour = m.back.surface.RGBToColor(0, 100, 0);
    bar.DrawSpan(m.display, 10, 40, 90, colour);
    for (int y = 40; y < 90; ++y)
      EXPECT_EQ(m.back.surface.GetPixel(10, y), c.drawn ? colour : marker) << "row " << y;
  }
}

TEST_P(BarAtDepth, FacesTurnedAwayOrOutsideDrawNothing) {
  MemoryDisplay m(GetParam());
  m.stencil.Fill(0);
  m.back.Fill(0);
  const auto before = fixtures::Snapshot(m.back.surface);
  CBar bar{};
  const std::uint32_t colour = m.back.surface.RGBToColor(255, 0, 0);
  // The first three spans are empty or upside down (top not above bottom); the other three have
  // columns outside 0 to 319. The stencil is all black, so only these checks can keep the buffer
  // unchanged.
  const struct {
    int column, top, bottom;
  } cases[] = {{10, 50, 50}, {10, 60, 50},  {10, 180, 20},
               {-1, 20, 60}, {320, 20, 60}, {100000, 0, 5}};
  for (const auto& c : cases) bar.DrawSpan(m.display, c.column, c.top, c.bottom, colour);
  EXPECT_EQ(fixtures::Snapshot(m.back.surface), before);
  // Rows beyond the buffer are skipped, those inside still drawn.
  bar.DrawSpan(m.display, 5, 190, 210, colour);
  // Of rows -10 to 2 only 0, 1 and 2 exist. Row 3 is the exclusive bottom and has to keep its 0,
  // as checked below.
  bar.DrawSpan(m.display, 6, -10, 3, colour);
  EXPECT_EQ(m.back.surface.GetPixel(5, 199), colour);
  EXPECT_EQ(m.back.surface.GetPixel(6, 0), colour);
  EXPECT_EQ(m.back.surface.GetPixel(6, 2), colour);
  EXPECT_EQ(m.back.surface.GetPixel(6, 3), 0u);
  EXPECT_TRUE(m.Untouched());
}

TEST_P(BarAtDepth, SpanMatchesTheAccumulatorWalkForAnyStencilHeight) {
  for (int n : {1, 2, 37, 100, 128}) {
    SCOPED_TRACE(testing::Message() << "stencil height " << n);
    // Eight columns wide to match the column loop below. It is declared before the displays that
    // point to it, so it outlives them.
    fixtures::MemorySurface stencil(8, n, GetParam());
    fixtures::Scramble(stencil.surface, std::uint32_t(n), true);
    // Puts raw black on rows 0, 3, 6 and so on of column 2, so that spans there have pixels to
    // draw whatever the scrambling left.
    for (int i = 0; i < n; i += 3) stencil.surface.PutPixel(2, i, 0);
    MemoryDisplay m(GetParam());
    MemoryDisplay r(GetParam());
    // Both displays read the same stencil object, so a difference can only come from the two span
    // routines.
    m.display.Bitmaps[StencilBitmap] = &stencil.surface;
    r.display.Bitmaps[StencilBitmap] = &stencil.surface;
    CBar bar{};
    const std::uint32_t colour = m.back.surface.RGBToColor(255, 0, 255);
    for (int span = 1; span <= 300; ++span) {
      // Cycles through three kinds of clipping: span 3 starts at -1, above the screen; span 4
      // starts at row 0, and long ones of its kind run past the bottom; span 5 starts at 198 and
      // ends at 203.
      const int top = span % 3 == 0 ? -span / 2 : span % 3 == 1 ? 0 : 199 - span / 3;
      for (int column = 0; column < 8; ++column) {
        bar.DrawSpan(m.display, column, top, top + span, colour);
        plain::BarSpan(r.display, column, top, top + span, colour);
      }
    }
    // Neither buffer is cleared between spans, so one comparison per stencil height covers
    // everything the 300 spans drew in the eight columns.
    ASSERT_EQ(fixtures::Snapshot(m.back.surface), fixtures::Snapshot(r.back.surface));
    EXPECT_TRUE(m.Untouched());
  }
}

TEST_P(BarAtDepth, FramesMatchThePlainFrameWithExtendedSines) {
  // Every edge rounded as the extended-precision sine rounds it, over a whole
  // run's frames and far beyond.
  MemoryDisplay m(GetParam());
  MemoryDisplay r(GetParam());
  // The two stencils must be filled alike, here and in the loop below, or the snapshots would
  // differ for reasons unrelated to the bar.
  fixtures::Scramble(m.stencil.surface, 5, true);
  fixtures::Scramble(r.stencil.surface, 5, true);
  for (int y = 0; y < 100; y += 2)
    for (int x = 0; x < 320; ++x) {
      m.stencil.surface.PutPixel(x, y, 0);
      r.stencil.surface.PutPixel(x, y, 0);
    }
  std::vector<double> frames;
  // Every frame of a run at depth 32; a sample at depth 16, where the same edges are packed.
  for (int f = 1; f <= 1100; f += GetParam() == 32 ? 1 : 7) frames.push_back(f);
  // These go far past a normal run; 4e12 does not fit in 32 bits but is exact in a double, so
  // frame numbers must not be narrowed to int on the way to the sine.
  for (double f : {1e4, 123456.0, 2e7, 1e9, 4e12}) frames.push_back(f);
  CBar bar{};
  for (double f : frames) {
    SCOPED_TRACE(testing::Message() << "frame " << f);
    m.back.Fill(0);
    r.back.Fill(0);
    bar.DrawFrame(m.display, f);
    plain::BarFrame(r.display, f);
    ASSERT_EQ(fixtures::Snapshot(m.back.surface), fixtures::Snapshot(r.back.surface));
  }
}

// The loaded stencil: where it is not black the cleared buffer stays black.
TEST_P(BarAtDepth, FirstFrameCutsTheChosenColumnsWithTheLoadedStencil) {
  harness::Stage stage(GetParam());
  ASSERT_TRUE(stage.display->Ready());
  CDisplay& display = *stage.display;
  CSurface& back = *display.Back;
  const CSurface& stencil = *display.Bitmaps[StencilBitmap];
  back.Fill(0);
  CBar bar{};
  bar.DrawFrame(display, 1);
  const struct {
    int column;
    Face faces[2];
  } cases[] = {{0, {{20, 100, 162, 0, 162}, {101, 179, 158, 0, 0}}},
               {319, {{20, 106, 174, 0, 174}, {107, 179, 146, 0, 0}}}};
  for (const auto& c : cases) {
    for (int y = 0; y < 200; ++y) {
      std::uint32_t expected = 0;
      for (const Face& f : c.faces) {
        // Both ends count, so 20 to 100 is 81 rows. The stencil row follows from the whole face's
        // length, which is why it is worked out per face and not per screen row.
        const int span = f.to - f.from + 1;
        if (y >= f.from && y <= f.to &&
            stencil.GetPixel(c.column, StencilRowFor(y - f.from, span, stencil.Height)) == 0)
          expected = back.RGBToColor(f.r, f.g, f.b);
      }
      EXPECT_EQ(back.GetPixel(c.column, y), expected) << "column " << c.column << " row " << y;
    }
  }
}

// The stencil's last column is the stencil's own: white on even rows here,
// while what lies past the end of each row on the program's surfaces (zero
// padding, or the next row's black first pixel) would read as black.
TEST_P(BarAtDepth, LastStencilColumnCutsTheBarsAsItsOwnPixelsSay) {
  harness::Stage stage(GetParam());
  ASSERT_TRUE(stage.display->Ready());
  CDisplay& display = *stage.display;
  CSurface& stencil = *display.Bitmaps[StencilBitmap];
  const std::uint32_t white = stencil.RGBToColor(255, 255, 255);
  for (int y = 0; y < stencil.Height; ++y)
    for (int x = 0; x < stencil.Width; ++x) stencil.PutPixel(x, y, x == stencil.Width - 1 && y % 2 == 0 ? white : 0);
  CBar bar{};
  for (double frame : {1.0, 90.0}) {
    SCOPED_TRACE(testing::Message() << "frame " << frame);
    display.Back->Fill(0);
    bar.DrawFrame(display, frame);
    // Both pictures are drawn into the same back buffer, so the first has to be copied out before
    // the buffer is cleared for the plain one.
    const std::vector<std::uint32_t> drawn = fixtures::Snapshot(*display.Back);
    display.Back->Fill(0);
    plain::BarFrame(display, frame);
    EXPECT_EQ(drawn, fixtures::Snapshot(*display.Back));
  }
}

TEST_P(BarAtDepth, RunClearsBeforeEveryFrameAndCountsFromOne) {
  harness::Stage stage(GetParam());
  ASSERT_TRUE(stage.display->Ready());
  CDisplay& display = *stage.display;
  // Leftovers that the first clear must remove.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) display.Back->PutPixel(x, y, display.Back->RGBToColor(9, 9, 9));
  CBar bar{};
  bar.Prepare(stage.window, stage.display);
  // The callback's k starts at 0 while the scene's frames start at 1, hence k + 1. It clears the
  // buffer itself, so a run that skipped a clear would show leftovers the expected picture lacks.
  fixtures::ExpectFramesUntilEscape(stage, bar, 3, [&](int k) {
    display.Back->Fill(0);
    bar.DrawFrame(display, k + 1);
    return fixtures::Snapshot(*display.Back);
  });
}

INSTANTIATE_TEST_SUITE_P(Depths, BarAtDepth, ::testing::Values(16, 32));

}  // namespace
