/*
 * Checks finished torus frames and the steps behind them: depth order, back-face test, shading,
 * the order of ties in the sort and the range of the projected points. The frame tests draw on a
 * headless stage, then compare its pixels with the DrawList and Projected arrays left by the same
 * DrawFrame call, so they must read these before the next frame. The sort tests need no stage:
 * they load tagged records into the draw list and follow where the tags go.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "faults.h"
#include "headless_host.h"
#include "plain.h"
#include "torus_fixture.h"

namespace {

using torus_test::PreparedTorus;

// The animation's first time and its advance per frame. The Run test fails if the scene starts
// elsewhere or moves on by another amount.
constexpr std::int32_t FirstT = 5000000;
constexpr std::int32_t Step = 15000;

std::vector<std::uint32_t> BackPixels(const CDisplay& display) {
  std::vector<std::uint32_t> pixels;
  pixels.reserve(320 * 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) pixels.push_back(display.Back->GetPixel(x, y));
  return pixels;
}

std::vector<std::uint32_t> PicturePixels(const host::Picture& picture) {
  std::vector<std::uint32_t> pixels;
  const auto* bytes = static_cast<const std::uint8_t*>(picture.pixels);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      // The pitch is in bytes and may exceed the visible width, so each row's start is computed
      // from it. The values stay packed, ready to compare with those from BackPixels.
      const std::uint8_t* p = bytes + std::ptrdiff_t(y) * picture.pitch;
      if (picture.bitsPerPixel == 16) {
        std::uint16_t v;
        std::memcpy(&v, p + 2 * x, 2);
        pixels.push_back(v);
      } else {
        std::uint32_t v;
        std::memcpy(&v, p + 4 * x, 4);
        pixels.push_back(v);
      }
    }
  return pixels;
}

// Needs a drawn frame first, since it reads both the sorted list and the projected points. The
// list counts from 1.
int VisibleFaces(const CTorus& torus) {
  int visible = 0;
  for (int k = 1; k <= CTorus::FaceCount; ++k) {
    const TorusFace& f = torus.DrawList[k];
    visible += CTorus::FacesCamera(torus.Projected[f.Corner[0]], torus.Projected[f.Corner[1]],
                                   torus.Projected[f.Corner[2]]);
  }
  return visible;
}

// The parameter is the stage's bits per pixel, 16 or 32.
class TorusFrame : public ::testing::TestWithParam<int> {
 protected:
  // Must stay ahead of `display`, which is bound to the stage's own display: members are
  // initialised in the order they are declared.
  harness::Stage stage{GetParam()};
  CDisplay& display = *stage.display;

  // Marks the pixels FillTriangle covers, drawn on a scratch buffer.
  static void Mark(int x1, int y1, int x2, int y2, int x3, int y3, std::vector<std::uint8_t>& mask) {
    std::vector<std::uint32_t> pixels(320 * 200, 0);
    std::vector<std::uint32_t*> rows;
    for (int y = 0; y < 200; ++y) rows.push_back(&pixels[std::size_t(y) * 320]);
    CSurface scratch;
    scratch.BitsPerPixel = 32;
    scratch.Width = 320;
    scratch.Height = 200;
    scratch.Rows32 = rows.data();
    CDisplay scratchDisplay;
    scratchDisplay.Back = &scratch;
    // The buffer starts at 0 and the triangle is drawn in colour 1, so a nonzero pixel is a
    // covered one. The mask must already hold 320 * 200 entries; each is overwritten, so marks
    // from an earlier call do not add up.
    CTorus::FillTriangle(scratchDisplay, x1, y1, x2, y2, x3, y3, 1);
    for (std::size_t p = 0; p < pixels.size(); ++p) mask[p] = pixels[p] != 0;
  }
};

TEST_P(TorusFrame, FirstFrameSortsAllFacesFarToNearAndShows228) {
  const auto torus = PreparedTorus(stage.window, stage.display);
  torus->DrawFrame(display, FirstT);
  EXPECT_EQ(VisibleFaces(*torus), 228);

  // Corner[1] of face f is vertex f, so it names the face.
  std::set<int> faces;
  for (int k = 1; k <= CTorus::FaceCount; ++k) {
    const TorusFace& d = torus->DrawList[k];
    const TorusFace& f = torus->Faces[d.Corner[1]];
    EXPECT_TRUE(std::equal(d.Corner, d.Corner + 4, f.Corner)) << k;
    faces.insert(d.Corner[1]);
    if (k > 1) {
      EXPECT_GE(torus->DrawList[k - 1].Centre.z, d.Centre.z) << k;
    }
    EXPECT_NEAR(std::hypot(d.Normal.x, d.Normal.y, d.Normal.z), 1.0, 1e-6) << k;
  }
  // 512 different faces in 512 entries: the sort neither lost nor doubled one.
  EXPECT_EQ(faces.size(), 512u);
}

TEST_P(TorusFrame, EveryPixelIsBackgroundOrOneOfTheTwoRamps) {
  const auto torus = PreparedTorus(stage.window, stage.display);
  const CSurface& back = *display.Back;
  std::set<std::uint32_t> ramp1, ramp2;
  // The ramps and the background cannot be confused: ramp 1 has red of at least 128 and no blue,
  // ramp 2 blue of at least 128 and no green, and the background has neither red nor blue.
  for (int i = 0; i < 128; ++i) {
    ramp1.insert(CTorus::Colour1(back, i));
    ramp2.insert(CTorus::Colour2(back, i));
  }
  for (std::int32_t t : {FirstT, FirstT + 500 * Step}) {
    // White is in none of the three colour sets, so a pixel the frame leaves unpainted fails the
    // test below.
    display.Back->Fill(back.RGBToColor(255, 255, 255));
    torus->DrawFrame(display, t);
    int counts[3] = {};
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        const std::uint32_t c = back.GetPixel(x, y);
        if (c == CTorus::BackgroundColour(back, torus->Background[y][x]))
          ++counts[0];
        else if (ramp1.count(c))
          ++counts[1];
        else if (ramp2.count(c))
          ++counts[2];
        else
          FAIL() << "pixel " << x << "," << y << " = " << c << " at t " << t;
      }
    // Lower bounds on the three counts, so that a frame of background alone cannot pass.
    EXPECT_GT(counts[0], 20000) << t;
    EXPECT_GT(counts[1], 1000) << t;
    EXPECT_GT(counts[2], 1000) << t;
  }
}

TEST_P(TorusFrame, BackgroundCoversEveryPixelInGreen) {
  const auto torus = PreparedTorus(stage.window, stage.display);
  CSurface& back = *display.Back;
  // Starts from white, which no background value can give, so a pixel that was skipped shows up.
  back.Fill(back.RGBToColor(255, 255, 255));
  torus->DrawBackground(display);
  bool saw50 = false;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const int b = torus->Background[y][x];
      ASSERT_EQ(back.GetPixel(x, y), back.RGBToColor(0, BYTE(2 * b), 0)) << x << "," << y;
      if (b == 50 && !saw50) {
        saw50 = true;
        const RGBTriple rgb = harness::BackPixel(display, x, y);
        EXPECT_EQ(rgb.R, 0);
        EXPECT_EQ(rgb.B, 0);
        // 100 survives at 32 bits; at 16 bits 6-bit green 25 reads back as 101.
        EXPECT_EQ(rgb.G, GetParam() == 32 ? 100 : 101);
      }
    }
  EXPECT_TRUE(saw50);
}

// Faces are drawn far to near, and a face's second triangle after its first:
// nothing is drawn over the nearest visible face, so every pixel of its
// second triangle shows colour 2 and the rest of its first triangle colour 1.
// Neighbours share edge pixels, so any other order shows here.
TEST_P(TorusFrame, NearestVisibleFaceIsDrawnLast) {
  const auto torus = PreparedTorus(stage.window, stage.display);
  const CSurface& back = *display.Back;
  for (std::int32_t t : {FirstT, FirstT + 300 * Step, FirstT + 900 * Step}) {
    torus->DrawFrame(display, t);
    // Ends as the highest visible position in the list, the face drawn last. Positions start at 1,
    // so 0 means that no face was visible.
    int last = 0;
    for (int k = 1; k <= CTorus::FaceCount; ++k) {
      const TorusFace& f = torus->DrawList[k];
      if (CTorus::FacesCamera(torus->Projected[f.Corner[0]], torus->Projected[f.Corner[1]],
                              torus->Projected[f.Corner[2]]))
        last = k;
    }
    ASSERT_GT(last, 0);
    const TorusFace& f = torus->DrawList[last];
    int x[4], y[4];
    for (int c = 0; c < 4; ++c) {
      // Corners are rounded to whole pixels as the drawing does it; a different rounding would
      // shift the masks against the frame.
      x[c] = int(std::lrint(torus->Projected[f.Corner[c]].x));
      y[c] = int(std::lrint(torus->Projected[f.Corner[c]].y));
    }
    std::vector<std::uint8_t> first(320 * 200), second(320 * 200);
    Mark(x[0], y[0], x[1], y[1], x[2], y[2], first);
    // The corner order 2, 3, 1 repeats that of the drawing. The triangles share the edge from
    // corner 1 to corner 2, and pixels in both masks are expected in the second colour.
    Mark(x[2], y[2], x[3], y[3], x[1], y[1], second);
    const std::int32_t intensity = CTorus::Intensity(f.Normal);
    int checked = 0;
    for (int p = 0; p < 320 * 200; ++p) {
      if (!first[std::size_t(p)] && !second[std::size_t(p)]) continue;
      const std::uint32_t want = second[std::size_t(p)] ? CTorus::Colour2(back, intensity)
                                                        : CTorus::Colour1(back, intensity);
      ASSERT_EQ(back.GetPixel(p % 320, p / 320), want) << "t " << t << " pixel " << p;
      ++checked;
    }
    // Guards against a pass with hardly a pixel compared, as when the face lies almost wholly off
    // the screen.
    EXPECT_GT(checked, 10) << t;
  }
}

// The scene through its frame loop presents frame after frame of the
// animation, t going up by 15000, then one black frame.
TEST_P(TorusFrame, RunPresentsTheAnimationThenBlack) {
  std::vector<std::vector<std::uint32_t>> expected;
  {
    // The expected frames are drawn directly, before presents are observed. The inner scope frees
    // this torus before the one under test is made.
    const auto reference = PreparedTorus(stage.window, stage.display);
    for (int i = 0; i < 3; ++i) {
      reference->DrawFrame(display, FirstT + i * Step);
      expected.push_back(BackPixels(display));
    }
    // Clears the last reference frame, so that it cannot be taken for something Run drew.
    display.Back->Fill(0);
  }
  std::vector<std::vector<std::uint32_t>> presented;
  int presents = 0;
  headless::ObservePresents([&](const host::Picture& picture, int) {
    ++presents;
    // Keeps the first two pictures and the latest one: after ten presents the three slots hold
    // pictures 1, 2 and 10.
    if (presented.size() < 3) presented.push_back(PicturePixels(picture));
    else presented.back() = PicturePixels(picture);  // keeps the last one last
  });
  const auto torus = PreparedTorus(stage.window, stage.display);
  const bool finished = torus->Run(stage.window, stage.display, 1);
  // The observer refers to local variables of this test, so it is removed as soon as Run returns.
  headless::ObservePresents(nullptr);

  EXPECT_TRUE(finished);
  ASSERT_GE(presents, 10);
  ASSERT_EQ(presented.size(), 3u);
  EXPECT_TRUE(presented[0] == expected[0]);
  EXPECT_TRUE(presented[1] == expected[1]);
  EXPECT_TRUE(std::all_of(presented[2].begin(), presented[2].end(),
                          [](std::uint32_t c) { return c == 0; }));
}

INSTANTIATE_TEST_SUITE_P(Depths, TorusFrame, ::testing::Values(16, 32),
                         [](const auto& p) { return "Depth" + std::to_string(p.param); });

// Drawn at 16 bits, each pixel is the 32-bit frame's colour packed 5-6-5:
// the geometry does not depend on the depth.
TEST(TorusFrameDepths, SixteenBitFrameIsTheThirtyTwoBitFramePacked) {
  const std::int32_t times[] = {FirstT, FirstT + 137 * Step, FirstT + 1019 * Step};
  std::vector<std::vector<RGBTriple>> wide;
  {
    // The 32-bit stage lives in its own scope and is gone before the 16-bit one is set up; just
    // the unpacked colours are kept.
    harness::Stage stage(32);
    const auto torus = PreparedTorus(stage.window, stage.display);
    for (std::int32_t t : times) {
      torus->DrawFrame(*stage.display, t);
      std::vector<RGBTriple> frame;
      for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) frame.push_back(harness::BackPixel(*stage.display, x, y));
      wide.push_back(frame);
    }
  }
  harness::Stage stage(16);
  const auto torus = PreparedTorus(stage.window, stage.display);
  const CSurface& back = *stage.display->Back;
  for (std::size_t i = 0; i < std::size(times); ++i) {
    torus->DrawFrame(*stage.display, times[i]);
    int mismatches = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        const RGBTriple c = wide[i][std::size_t(y) * 320 + x];
        // Packs the 32-bit colour in the 16-bit surface's format before comparing. Mismatches are
        // counted, so a bad frame gives one message instead of thousands.
        mismatches += back.GetPixel(x, y) != back.RGBToColor(c.R, c.G, c.B);
      }
    EXPECT_EQ(mismatches, 0) << "t " << times[i];
  }
}

TEST(TorusShading, IntensityAndTheTwoColourRamps) {
  struct Case {
    float nz;
    int intensity;
    RGBTriple colour1, colour2;
  };
  const Case cases[] = {
      {1.0f, 127, {255, 254, 0}, {254, 0, 255}},
      {-1.0f, 127, {255, 254, 0}, {254, 0, 255}},
      {0.0f, 0, {128, 0, 0}, {0, 0, 128}},
      {0.5f, 64, {192, 128, 0}, {128, 0, 192}},  // 63.5 goes to the even 64
      {-0.5f, 64, {192, 128, 0}, {128, 0, 192}},
      {0.25f, 32, {160, 64, 0}, {64, 0, 160}},  // 31.75
  };
  CSurface wide, narrow;
  // The depth is all that is set here; these surfaces have no pixels and serve to pack colours.
  wide.BitsPerPixel = 32;
  narrow.BitsPerPixel = 16;
  for (const Case& c : cases) {
    // The x and y parts are nonzero and the same in each case, which shows that z alone sets the
    // intensity, whatever its sign.
    const int i = CTorus::Intensity(Vector3{0.3f, -0.2f, c.nz});
    EXPECT_EQ(i, c.intensity) << c.nz;
    for (const CSurface* s : {&wide, &narrow}) {
      EXPECT_EQ(CTorus::Colour1(*s, i), s->RGBToColor(c.colour1.R, c.colour1.G, c.colour1.B));
      EXPECT_EQ(CTorus::Colour2(*s, i), s->RGBToColor(c.colour2.R, c.colour2.G, c.colour2.B));
    }
  }
  // Literal values pin the packing itself, because the checks above use RGBToColor on both sides.
  // Intensity 127 gives red 127 + 128 = 255 and green 2 * 127 = 254.
  EXPECT_EQ(CTorus::Colour1(wide, 127), 0xFFFE00u);
  EXPECT_EQ(CTorus::Colour2(wide, 0), 0x000080u);
  EXPECT_EQ(CTorus::BackgroundColour(wide, 50), 0x006400u);
  // Green 2 * 50 = 100 loses two bits and becomes 25, placed above the five bits of blue.
  EXPECT_EQ(CTorus::BackgroundColour(narrow, 50), 25u << 5);
}

TEST(TorusShading, BackFaceTestDropsEdgeOnFaces) {
  struct Case {
    Vector3 p0, p1, p2;
    bool visible;
  };
  // In the first case the screen cross product is (0 - 1) * (1 - 0) - (0 - 0) * (0 - 1) = -1,
  // which is visible. Exchanging p1 and p2 makes it +1. The last case has all three points at one
  // place on the screen, which gives 0.
  const Case cases[] = {
      {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, true},
      {{0, 0, 1}, {0, 1, 1}, {1, 0, 1}, false},
      {{0, 0, 1}, {1, 1, 1}, {2, 2, 5}, false},  // collinear on screen: c = 0
      {{3, 3, 1}, {3, 3, 2}, {3, 3, 3}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(CTorus::FacesCamera(c.p0, c.p1, c.p2), c.visible);
}

class TorusSort : public ::testing::Test {
 protected:
  std::unique_ptr<CTorus> torus = std::make_unique<CTorus>();

  // Entry k gets key keys[k - 1] and the tag k in its corners and normal.
  void Load(const std::vector<float>& keys) {
    for (std::size_t k = 1; k <= keys.size(); ++k) {
      TorusFace& f = torus->DrawList[k];
      const int tag = int(k);
      // The tag sits in two separate fields beside the key, so a sort that moved just part of a
      // record would leave fields that disagree.
      f = TorusFace{{tag, tag, tag, tag}, {float(tag), 0, 0}, {0, 0, keys[k - 1]}};
    }
  }
  std::vector<int> Tags(std::size_t n) const {
    std::vector<int> tags;
    for (std::size_t k = 1; k <= n; ++k) {
      const TorusFace& f = torus->DrawList[k];
      EXPECT_EQ(f.Corner[0], f.Corner[3]);
      EXPECT_EQ(float(f.Corner[0]), f.Normal.x);  // whole records move
      tags.push_back(f.Corner[0]);
    }
    return tags;
  }
};

TEST_F(TorusSort, EqualDepthsComeOutInTheExchangeOrder) {
  struct Case {
    std::vector<float> keys;
    std::vector<int> order;
  };
  // These orders follow from the steps of the exchange sort, not from depth alone. For 5, 9, 5 the
  // pivot is 9: entries 1 and 2 change places, giving 2 1 3, then the two equal keys at the end
  // are exchanged, giving 2 3 1.
  const Case cases[] = {
      {{1, 1, 1}, {2, 1, 3}},
      {{1, 1, 1, 1}, {3, 4, 1, 2}},
      {{5, 9, 5}, {2, 3, 1}},
      {{1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}},
  };
  for (const Case& c : cases) {
    Load(c.keys);
    torus->SortFaces(1, std::uint16_t(c.keys.size()));
    EXPECT_EQ(Tags(c.keys.size()), c.order);
  }
}

TEST_F(TorusSort, FullListEndsFarToNear) {
  std::vector<float> keys;
  std::uint32_t s = 12345;
  for (int k = 0; k < 512; ++k) {
    // A fixed seed and wrapping unsigned arithmetic give the same keys on every run. There are at
    // most 97 different values for 512 entries, so ties are certain.
    s = s * 1103515245u + 12345u;
    keys.push_back(float((s >> 16) % 97) * 0.5f);  // many equal keys
  }
  Load(keys);
  torus->SortFaces(1, 512);
  std::vector<int> tags = Tags(512);
  for (int k = 2; k <= 512; ++k)
    EXPECT_GE(torus->DrawList[k - 1].Centre.z, torus->DrawList[k].Centre.z) << k;
  // The tag leads back to the key its record was loaded with, so this checks that depth and record
  // travelled together.
  for (int k = 1; k <= 512; ++k) EXPECT_EQ(torus->DrawList[k].Centre.z, keys[tags[k - 1] - 1]);
  // Once sorted, the tags must read 1 to 512, which proves that no record was lost or copied over
  // another.
  std::sort(tags.begin(), tags.end());
  for (int k = 1; k <= 512; ++k) EXPECT_EQ(tags[k - 1], k);
}

// SortFaces sorts keys and moves each record once; its plain twin exchanges
// the whole records. Both must leave the same list, record for record, for
// distinct depths (the radix order) and for ties and NaNs (the exchange
// order), over the whole list and over a part of it.
TEST_F(TorusSort, MatchesThePlainSortOfWholeRecords) {
  auto plainTorus = std::make_unique<CTorus>();
  std::uint32_t s = 99;
  auto next = [&s] {
    s = s * 1103515245u + 12345u;
    return s >> 8;
  };
  struct Case {
    const char* name;
    float (*key)(int k, std::uint32_t random);
    std::uint16_t lo, hi;
  };
  const Case cases[] = {
      {"distinct", [](int, std::uint32_t r) { return float(r % 1000000) / 8; }, 1, 512},
      {"many ties", [](int, std::uint32_t r) { return float(r % 31); }, 1, 512},
      {"all equal", [](int, std::uint32_t) { return 2.5f; }, 1, 512},
      {"ascending", [](int k, std::uint32_t) { return float(k); }, 1, 512},
      {"descending", [](int k, std::uint32_t) { return float(-k); }, 1, 512},
      {"signed zeros and NaN", [](int k, std::uint32_t r) {
         // Entries 97, 194, 291, 388 and 485 are NaN, for which every ordered comparison is false.
         // The two zeros compare equal but differ in their bits, so the byte comparison below
         // notices if they end up in a different order.
         return k % 97 == 0 ? std::nanf("") : r % 3 == 0 ? -0.0f : r % 3 == 1 ? 0.0f : float(r % 5) - 2;
       }, 1, 512},
      {"part of the list", [](int, std::uint32_t r) { return float(r % 400); }, 37, 300},
      {"two entries", [](int, std::uint32_t r) { return float(r % 2); }, 200, 201},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> keys;
    for (int k = 1; k <= 512; ++k) keys.push_back(c.key(k, next()));
    Load(keys);
    // Both sorts must start from the same bytes, as the order of ties depends on the starting
    // order.
    std::memcpy(plainTorus->DrawList, torus->DrawList, sizeof torus->DrawList);
    torus->SortFaces(c.lo, c.hi);
    plain::SortFaces(*plainTorus, c.lo, c.hi);
    // Runs over the whole list even when a part was sorted, so entries outside lo..hi must be
    // unchanged. Comparing bytes also works for NaN keys, which never equal themselves as floats.
    for (int k = 1; k <= 512; ++k)
      ASSERT_EQ(std::memcmp(&torus->DrawList[k], &plainTorus->DrawList[k], sizeof(TorusFace)), 0) << "entry " << k;
  }
}

TEST(TorusMotion, ProjectionStaysInRangeOverTheFirst6000Frames) {
  const auto torus = PreparedTorus();
  float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
  std::int32_t t = FirstT;
  // The last time is 5000000 + 5999 * 15000 = 94985000, well within 32 bits.
  for (int frame = 0; frame < 6000; ++frame, t += Step) {
    // Transform alone refreshes the projected points, so no stage or drawing is needed.
    torus->Transform(t);
    for (const Vector3& p : torus->Projected) {
      const float v[3] = {p.x, p.y, p.z};
      for (int a = 0; a < 3; ++a) {
        lo[a] = std::min(lo[a], v[a]);
        hi[a] = std::max(hi[a], v[a]);
      }
    }
  }
  // The points go far beyond the 320 x 200 screen on every side, so the triangle filler has to
  // cope with corners that lie outside it.
  EXPECT_NEAR(lo[0], -180, 5);
  EXPECT_NEAR(hi[0], 490, 5);
  EXPECT_NEAR(lo[1], -270, 5);
  EXPECT_NEAR(hi[1], 390, 5);
  // Depth stays positive throughout, from about 31 to 368.
  EXPECT_NEAR(lo[2], 31, 1);
  EXPECT_NEAR(hi[2], 368, 1);
}

}  // namespace
