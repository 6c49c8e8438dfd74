// The tunnel: the texture from the shared generator, the distance and angle
// tables, the colour ramp, the per-frame offset, and the text picture rising
// over it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "faults.h"
#include "fixtures.h"
#include "harness.h"
#include "plain.h"
#include "runtime/_random.h"
#include "scenes/TTunnel.h"
#include "torus/TTorus.h"

namespace {

using fixtures::MemoryDisplay;

std::unique_ptr<CTunnel> NewTunnel() { return std::unique_ptr<CTunnel>(new CTunnel()); }

CDisplay SizedDisplay() {
  CDisplay display;
  display.Width = 320;
  display.Height = 200;
  return display;
}

TEST(Tunnel, NewObjectIsZeroFilled) {
  // Value-initialised over dirty memory, as the driver creates it.
  alignas(CTunnel) static unsigned char storage[sizeof(CTunnel)];
  // Static storage starts out zero, so without this fill a member that construction leaves alone
  // would still read as zero and pass.
  std::memset(storage, 0xCD, sizeof storage);
  // The empty parentheses matter: they ask for value-initialisation, while a plain CTunnel without
  // them could keep the 0xCD bytes.
  auto* tunnel = ::new (storage) CTunnel();
  EXPECT_EQ(tunnel->Sprite, nullptr);
  int nonZero = 0;
  for (const auto& row : tunnel->Texture)
    for (auto t : row) nonZero += t != 0;
  for (int x = 0; x < 320; ++x)
    for (int y = 0; y < 200; ++y)
      nonZero += tunnel->Distance[x][y] != 0 || tunnel->Angle[x][y] != 0;
  EXPECT_EQ(nonZero, 0);
  // The object lives in static storage, so its destructor is called by hand and nothing is
  // deleted.
  tunnel->~CTunnel();
}

TEST(Tunnel, TextureFollowsTheTorusBackgroundsDraws) {
  fixtures::RandomBeforeTunnel();
  const std::uint32_t before = RandomSeed();
  auto tunnel = NewTunnel();
  tunnel->Subdivide(0, 0, 256, 256);
  // 65535 is 256 * 256 - 1, which fits one draw for each texel but [0][0]. The limit of 70000 lies
  // a little higher, so a few draws too many are reported as a count and not as -1.
  EXPECT_EQ(fixtures::StepsBetween(before, RandomSeed(), 70000), 65535);

  const struct {
    int s, t, value;
  } texels[] = {{128, 0, 1},    {0, 128, 255}, {128, 128, 32}, {64, 0, 255},
                {64, 128, 255}, {0, 64, 255},  {128, 64, 255}, {64, 64, 1},
                {32, 0, 58},    {1, 0, 1},     {0, 1, 23},     {0, 0, 0}};
  for (const auto& t : texels)
    EXPECT_EQ(tunnel->Texture[t.s][t.t], t.value) << "[" << t.s << "][" << t.t << "]";
  // Texel [0][0] is left out because it is expected to stay 0, as the last row of the list above
  // says; 0 anywhere else counts as out of range.
  int outOfRange = 0;
  for (int s = 0; s < 256; ++s)
    for (int t = 0; t < 256; ++t)
      if ((s != 0 || t != 0) && tunnel->Texture[s][t] == 0) ++outOfRange;
  EXPECT_EQ(outOfRange, 0);
}

TEST(Tunnel, TextureAfterTheTorusPreparedHasItsKnownTexels) {
  // In the chain the torus scene prepares just before the tunnel; its
  // background's draws must leave the generator where the texture expects it.
  harness::Stage stage(32);
  ASSERT_TRUE(stage.display->Ready());
  fixtures::RandomBeforeTunnel();
  const std::uint32_t expected = RandomSeed();
  // The seed goes back to 0 so that the torus makes its real draws from the same start as the
  // replay that gave `expected`.
  harness::ResetRandom();
  std::unique_ptr<CTorus> torus(new CTorus());
  torus->Prepare(stage.window, stage.display);
  EXPECT_EQ(RandomSeed(), expected);
  auto tunnel = NewTunnel();
  tunnel->Prepare(stage.window, stage.display);
  EXPECT_EQ(tunnel->Texture[128][0], 1);
  EXPECT_EQ(tunnel->Texture[32][0], 58);
  EXPECT_EQ(tunnel->Texture[1][0], 1);
  EXPECT_EQ(tunnel->Texture[0][1], 23);
}

TEST(Tunnel, PrepareMakesTheSpriteTextureAndTables) {
  MemoryDisplay m(32);
  fixtures::RandomBeforeTunnel();
  const std::uint32_t before = RandomSeed();
  auto tunnel = NewTunnel();
  tunnel->Prepare(nullptr, &m.display);
  EXPECT_EQ(fixtures::StepsBetween(before, RandomSeed(), 70000), 65535);
  ASSERT_NE(tunnel->Sprite, nullptr);
  // Row 200 is just below the last screen row, 199, so the text begins out of sight.
  EXPECT_EQ(tunnel->Sprite->Y, 200);
  EXPECT_EQ(tunnel->Sprite->X, 0);
  EXPECT_TRUE(tunnel->Sprite->Visible);
  EXPECT_EQ(tunnel->Sprite->FrameCount, 1);
  EXPECT_EQ(tunnel->Texture[0][1], 23);
  EXPECT_EQ(tunnel->Distance[159][99], 65);
  EXPECT_EQ(tunnel->Angle[0][0], -105);
}

// The centre lies between pixels, at (159.5, 99.5), so the four middle pixels share one distance
// and their angles differ by quarter turns. A full turn is 256 units: right is 0, down 64, up -64.
// Pixel (160, 100) lies half a pixel right and down, 45 degrees, hence 32.
TEST(Tunnel, TablesAtCentreAndCornerPixels) {
  auto tunnel = NewTunnel();
  tunnel->BuildTables(SizedDisplay());
  const struct {
    int x, y, distance, angle;
  } pixels[] = {{159, 99, 65, -96}, {160, 99, 65, -32}, {159, 100, 65, 96}, {160, 100, 65, 32},
                {0, 0, 44, -105},   {319, 0, 44, -23},  {0, 199, 44, 105},  {319, 199, 44, 23},
                {160, 0, 82, -64},  {160, 199, 82, 64}};
  for (const auto& p : pixels) {
    SCOPED_TRACE(testing::Message() << "(" << p.x << ", " << p.y << ")");
    EXPECT_EQ(tunnel->Distance[p.x][p.y], p.distance);
    EXPECT_EQ(tunnel->Angle[p.x][p.y], p.angle);
  }
  EXPECT_EQ(tunnel->Angle[319][100], 0);
  // The seam of the angle runs along the left: row 100 gives 128 and row 99, just above the centre
  // line, gives -128. Both ends are therefore legal in the range check below.
  EXPECT_EQ(tunnel->Angle[0][100], 128);
  EXPECT_EQ(tunnel->Angle[0][99], -128);
  int outOfRange = 0;
  for (int x = 0; x < 320; ++x)
    for (int y = 0; y < 200; ++y)
      outOfRange += tunnel->Distance[x][y] < 0 || tunnel->Distance[x][y] > 255 ||
                    tunnel->Angle[x][y] < -128 || tunnel->Angle[x][y] > 128;
  EXPECT_EQ(outOfRange, 0);
}

class TunnelAtDepth : public ::testing::TestWithParam<int> {};

// The values sit at both ends of four bands of 64. In the first, v gives (4v, 2v, 0), so 63 gives
// (252, 126, 0); in the second (255, 128 + v, v / 2), so 100 gives (255, 228, 50); in the third
// (255, 255, v).
TEST_P(TunnelAtDepth, RampJoinsAndEnds) {
  MemoryDisplay m(GetParam());
  auto tunnel = NewTunnel();
  const struct {
    int v;
    BYTE r, g, b;
  } cases[] = {{0, 0, 0, 0},         {1, 4, 2, 0},         {63, 252, 126, 0},
               {64, 255, 192, 32},   {100, 255, 228, 50},  {127, 255, 255, 63},
               {128, 255, 255, 128}, {191, 255, 255, 191}, {192, 255, 255, 240},
               {254, 255, 255, 255}, {255, 255, 255, 255}};
  for (const auto& c : cases)
    EXPECT_EQ(tunnel->RampColor(m.display, BYTE(c.v)), m.back.surface.RGBToColor(c.r, c.g, c.b))
        << "value " << c.v;
}

// The cases come in pairs across the centre line: (160, 100) has angle 32 and (160, 99) has -32,
// and both must read column 32. In the last case the angle is -128, and -128 + 100 = -28 must read
// column 28.
TEST_P(TunnelAtDepth, NegativeAnglesReadTheirMirrorImage) {
  MemoryDisplay m(GetParam());
  auto tunnel = NewTunnel();
  tunnel->BuildTables(m.display);
  const int d099 = tunnel->Distance[0][99];
  const struct {
    int offset;
    int s, t, value;
    int x, y;
  } cases[] = {{0, 65, 32, 100, 160, 100}, {0, 65, 32, 100, 160, 99},
               {0, 65, 96, 200, 159, 100}, {0, 65, 96, 200, 159, 99},
               {0, d099, 128, 150, 0, 99}, {100, (d099 + 100) % 256, 28, 150, 0, 99}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ") offset " << c.offset);
    // With the rest of the texture at 0, the pixel can show the expected colour only if the frame
    // reads exactly this texel.
    std::memset(tunnel->Texture, 0, sizeof tunnel->Texture);
    tunnel->Texture[c.s][c.t] = BYTE(c.value);
    tunnel->DrawFrame(m.display, c.offset);
    EXPECT_EQ(m.back.surface.GetPixel(c.x, c.y), tunnel->RampColor(m.display, BYTE(c.value)));
  }
}

TEST_P(TunnelAtDepth, MatchesThePlainFrame) {
  MemoryDisplay m(GetParam());
  MemoryDisplay r(GetParam());
  auto tunnel = NewTunnel();
  fixtures::RandomBeforeTunnel();
  tunnel->Subdivide(0, 0, 256, 256);
  tunnel->BuildTables(m.display);
  // Offsets 255 and 256 lie on either side of the texture's size, where the reading wraps. The
  // last one is close to the offset that the largest 32-bit tick gives.
  for (int offset : {0, 1, 5, 100, 255, 256, 1000, 219902325}) {
    SCOPED_TRACE(offset);
    // Prepare is not called here, so there is no sprite and the frame is expected to hold the
    // tunnel alone.
    tunnel->DrawFrame(m.display, offset);
    plain::TunnelFrame(*tunnel, r.display, offset);
    EXPECT_EQ(fixtures::Snapshot(m.back.surface), fixtures::Snapshot(r.back.surface));
  }
  EXPECT_TRUE(m.Untouched());
}

// A text picture with something to show in its first rows: non-white
// colours on a white ground.
void MarkText(CSurface& text) {
  const std::uint32_t white = text.RGBToColor(255, 255, 255);
  // Each row has a mark at every seventh pixel, so a text row that is drawn shows up when rows are
  // counted. The fixed blue of 40 keeps a mark from being white.
  for (int y = 0; y < text.Height; ++y)
    for (int x = 0; x < text.Width; ++x)
      text.PutPixel(x, y, (x + 3 * y) % 7 == 0 ? text.RGBToColor(BYTE(x), BYTE(y), 40) : white);
}

TEST_P(TunnelAtDepth, TextRisesOneRowPerFrame) {
  harness::Stage stage(GetParam());
  ASSERT_TRUE(stage.display->Ready());
  CDisplay& display = *stage.display;
  MarkText(*display.Bitmaps[TextBitmap]);
  fixtures::RandomBeforeTunnel();
  auto tunnel = NewTunnel();
  tunnel->Prepare(stage.window, stage.display);

  MemoryDisplay r(GetParam());
  auto* text = display.Bitmaps[TextBitmap];
  // The pixels are copied as raw values, which works because both displays have the same depth.
  for (int y = 0; y < text->Height; ++y)
    for (int x = 0; x < text->Width; ++x) r.text.surface.PutPixel(x, y, text->GetPixel(x, y));

  for (int frame = 1; frame <= 4; ++frame) {
    SCOPED_TRACE(frame);
    // A fixed offset keeps the tunnel still, so that the text is the one thing that changes
    // between frames.
    tunnel->DrawFrame(display, 7);
    // The picture is drawn first and moved afterwards: frame 3 draws it at row 198 and leaves Y at
    // 197. That is why the plain text below is placed at 201 - frame.
    EXPECT_EQ(tunnel->Sprite->Y, 200 - frame);
    plain::TunnelFrame(*tunnel, r.display, 7);
    // Taken before the text is laid over it, so that comparing it with the drawn frame singles out
    // the rows that hold text.
    const auto tunnelOnly = fixtures::Snapshot(r.back.surface);
    plain::Text(r.display, 201 - frame);
    const auto expected = fixtures::Snapshot(r.back.surface);
    const auto drawn = fixtures::Snapshot(*display.Back);
    EXPECT_EQ(drawn, expected);
    // Frame 1 shows no text; frame k only the picture's first k - 1 rows, at the bottom.
    int textRows = 0;
    for (int y = 0; y < 200; ++y) {
      bool differs = false;
      for (int x = 0; x < 320; ++x) differs |= drawn[y * 320 + x] != tunnelOnly[y * 320 + x];
      if (differs) {
        EXPECT_GE(y, 201 - frame);
        ++textRows;
      }
    }
    EXPECT_EQ(textRows, frame - 1);
  }
}

// The whole scene under the frame loop: the clock read first (its next
// reading `firstTick`), offsets from it, the text from the bottom row.
void PrepareWithClockAt(harness::Stage& stage, CTunnel& tunnel, std::uint32_t firstTick) {
  fixtures::RandomBeforeTunnel();
  tunnel.Prepare(stage.window, stage.display);
  // The clock is set last, because SetNextTick counts from the host's present time and anything
  // that moved the clock later would shift the first reading.
  fixtures::SetNextTick(firstTick);
}

// `frame` counts from 1. The frames are asked for once the run is over, so they are rebuilt from
// the texture, the tables and the text picture on a fresh display of the same depth.
std::vector<std::uint32_t> ExpectedFrame(CTunnel& tunnel, CDisplay& display, int offset,
                                         int frame) {
  MemoryDisplay r(display.Back->BitsPerPixel);
  const CSurface* text = display.Bitmaps[TextBitmap];
  for (int y = 0; y < text->Height; ++y)
    for (int x = 0; x < text->Width; ++x) r.text.surface.PutPixel(x, y, text->GetPixel(x, y));
  plain::TunnelFrame(tunnel, r.display, offset);
  plain::Text(r.display, 201 - frame);
  return fixtures::Snapshot(r.back.surface);
}

TEST_P(TunnelAtDepth, ClockFromZeroGivesTheFirstElevenOffsets) {
  harness::Stage stage(GetParam());
  ASSERT_TRUE(stage.display->Ready());
  MarkText(*stage.display->Bitmaps[TextBitmap]);
  auto tunnel = NewTunnel();
  // An offset is the tick times 0.0512, rounded to the nearest. The list fits a clock that gains
  // 10 ms a frame: 0.512 gives 1, 1.024 gives 1 and 1.536 gives 2.
  const int offsets[] = {0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5};
  PrepareWithClockAt(stage, *tunnel, 0);
  fixtures::ExpectFramesUntilEscape(stage, *tunnel, 11, [&](int k) {
    return ExpectedFrame(*tunnel, *stage.display, offsets[k], k + 1);
  });
}

TEST_P(TunnelAtDepth, ClockIsReadBeforeTheStartTick) {
  // 9755 ms gives 499.456, offset 499; a reading one tick later would give 500.
  const struct {
    // The last tick is the largest 32-bit value: times 0.0512 it is 219902325.504, which rounds up
    // to 219902326. It must be taken as unsigned and without losing the fraction.
    std::uint32_t tick;
    int offset;
  } cases[] = {{9755, 499}, {9756, 500}, {123456, 6321}, {4294967295u, 219902326}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tick);
    harness::Stage stage(GetParam());
    ASSERT_TRUE(stage.display->Ready());
    auto tunnel = NewTunnel();
    PrepareWithClockAt(stage, *tunnel, c.tick);
    fixtures::ExpectFramesUntilEscape(stage, *tunnel, 1, [&](int) {
      return ExpectedFrame(*tunnel, *stage.display, c.offset, 1);
    });
  }
}

// Expected colours are packed through RGBToColor because every case runs at both depths, where the
// raw values differ.
INSTANTIATE_TEST_SUITE_P(Depths, TunnelAtDepth, ::testing::Values(16, 32));

}  // namespace
