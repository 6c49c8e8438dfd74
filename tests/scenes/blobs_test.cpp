// The blobs scene: its sine table, the blob paths and the field colours.
#include <gtest/gtest.h>

#include <memory>

#include "harness.h"
#include "plain.h"
#include "scenes/TBlobs.h"

namespace {

// A scene with its tables built but no window or display. The null arguments suffice here because
// the tests pass the display straight to DrawFrame, and Centres takes the screen size as numbers.
std::unique_ptr<CBlobs> Prepared() {
  auto blobs = std::make_unique<CBlobs>();
  blobs->Prepare(nullptr, nullptr);
  return blobs;
}

TEST(Blobs, SineTableEntries) {
  auto blobs = Prepared();
  // A full turn is 1440 entries, four to a degree, scaled by 16384. Entry 4 is one degree: 16384 *
  // sin(1°) = 285.9, stored as 286, so entries are rounded and not truncated.
  const struct {
    int i, value;
  } cases[] = {{0, 0}, {4, 286}, {8, 572}, {360, 16384}, {720, 0}, {1080, -16384}};
  for (const auto& c : cases) EXPECT_EQ(blobs->SinTable[c.i], c.value) << "entry " << c.i;
}

TEST(Blobs, CentresOfTheFirstTwoFrames) {
  auto blobs = Prepared();
  const BlobCentre expected[2][BlobCount] = {
      {{162, 101}, {166, 101}, {167, 102}, {163, 100}, {164, 100}},
      {{164, 103}, {172, 102}, {174, 104}, {166, 101}, {168, 101}},
  };
  for (int frame = 0; frame < 2; ++frame) {
    BlobCentre c[BlobCount];
    // Time advances by 2 per frame, so the two rows of expected centres belong to times 2 and 4.
    blobs->Centres(2 * (frame + 1), 320, 200, c);
    for (int b = 0; b < BlobCount; ++b) {
      EXPECT_EQ(c[b].X, expected[frame][b].X) << "frame " << frame + 1 << " blob " << b;
      EXPECT_EQ(c[b].Y, expected[frame][b].Y) << "frame " << frame + 1 << " blob " << b;
    }
  }
}

TEST(Blobs, CentresStayInTheirBox) {
  auto blobs = Prepared();
  for (int time = 0; time < 4000; time += 2) {
    BlobCentre c[BlobCount];
    blobs->Centres(time, 320, 200, c);
    for (const BlobCentre& b : c) {
      // The box is the screen centre (160, 100) plus or minus 120 across and 55 down.
      ASSERT_GE(b.X, 40);
      ASSERT_LE(b.X, 280);
      ASSERT_GE(b.Y, 45);
      ASSERT_LE(b.Y, 155);
    }
  }
}

class BlobsAtDepth : public ::testing::TestWithParam<int> {};

TEST_P(BlobsAtDepth, FramesMatchThePlainComputation) {
  harness::Stage stage(GetParam());
  auto blobs = Prepared();
  for (int time : {2, 4, 100, 1000, 2878}) {
    blobs->DrawFrame(*stage.display, time);
    BlobCentre c[BlobCount];
    // The centres come from the scene itself at the same time value, so this test judges the field
    // and its colours; the positions are pinned by the tests above.
    blobs->Centres(time, 320, 200, c);
    const CSurface& back = *stage.display->Back;
    for (int px = 0; px < 320; ++px)
      for (int py = 0; py < 200; ++py)
        ASSERT_EQ(back.GetPixel(px, py), plain::BlobColour(back, c, px, py)) << "time " << time << " at " << px << "," << py;
  }
}

TEST_P(BlobsAtDepth, FirstFrameColoursAtChosenPixels) {
  harness::Stage stage(GetParam());
  auto blobs = Prepared();
  blobs->DrawFrame(*stage.display, 2);
  const CSurface& back = *stage.display->Back;
  // (0, 0) has S = 10; a blob centre has S >= 100000.
  const struct {
    // At (0, 0) each of the five blobs adds 2, for instance 100000 / (162 * 162 + 101 * 101) = 2,
    // so S is 10 and the colour (20, 10, 55). The other two pixels are centres of blobs 0 and 2.
    int x, y;
    BYTE r, g, b;
  } cases[] = {{0, 0, 20, 10, 55}, {162, 101, 20, 255, 44}, {167, 102, 20, 255, 44}};
  for (const auto& c : cases) {
    EXPECT_EQ(back.GetPixel(c.x, c.y), back.RGBToColor(c.r, c.g, c.b)) << c.x << "," << c.y;
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, BlobsAtDepth, ::testing::Values(16, 32));

// Depth 32 keeps all eight bits of a channel, so the sums can be compared with green and blue
// directly.
TEST(Blobs, ColourRowsOfTheFieldOnARenderedFrame) {
  // S 0..210: (20, S, S + 45); 211..254: (20, S, S - 211); 255 up: (20, 255, 44).
  harness::Stage stage(32);
  auto blobs = Prepared();
  const int time = 200;
  blobs->DrawFrame(*stage.display, time);
  BlobCentre c[BlobCount];
  blobs->Centres(time, 320, 200, c);
  int seen[3] = {};
  for (int px = 0; px < 320; ++px) {
    for (int py = 0; py < 200; ++py) {
      std::uint32_t sum = 0;
      for (const BlobCentre& b : c) {
        const int d2 = (b.X - px) * (b.X - px) + (b.Y - py) * (b.Y - py);
        // The division truncates for each blob before the sum, so adding first would give other
        // values. A distance of 0 counts as 1, which avoids dividing by zero and gives 100000 at a
        // centre.
        sum += 100000u / static_cast<std::uint32_t>(d2 < 1 ? 1 : d2);
      }
      const RGBTriple t = harness::BackPixel(*stage.display, px, py);
      ASSERT_EQ(t.R, 20);
      // Blue is S + 45 wrapped at 256: S = 210 gives 255, 211 gives 0 and 254 gives 43. From 255
      // up both channels stay at the values for S = 255.
      if (sum <= 210) {
        ASSERT_EQ(t.G, sum);
        ASSERT_EQ(t.B, sum + 45);
        ++seen[0];
      } else if (sum <= 254) {
        ASSERT_EQ(t.G, sum);
        ASSERT_EQ(t.B, sum - 211);
        ++seen[1];
      } else {
        ASSERT_EQ(t.G, 255);
        ASSERT_EQ(t.B, 44);
        ++seen[2];
      }
    }
  }
  // Without this a frame lacking one of the three ranges would pass with that branch never
  // checked.
  for (int n : seen) EXPECT_GT(n, 0) << "every row of the table occurs in the frame";
}

}  // namespace
