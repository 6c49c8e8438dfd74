/*
 * Checks what the torus scene prepares before its first frame: the noise array, the background
 * copied out of it, and the closed mesh of 512 vertices and 512 faces. The noise depends on the
 * exact order of random draws, so these tests reset the generator and replay it to the draw they
 * need. Frames are compared pixel for pixel elsewhere, so one draw too many or a different
 * rounding here would change them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "runtime/_numbers.h"
#include "runtime/_random.h"
#include "torus_fixture.h"

namespace {

using torus_test::PreparedTorus;

double RowMean(const CTorus& torus, int y) {
  const auto& row = torus.Background[y];
  // The 0.0 makes the sum a double; an integer start would cut off the division.
  return std::accumulate(std::begin(row), std::end(row), 0.0) / CTorus::BackgroundWidth;
}

TEST(TorusNoise, SeedRowFromAFreshGenerator) {
  const auto torus = PreparedTorus();
  int twoHundreds = 0;
  for (int i = 0; i < 322; ++i) {
    ASSERT_TRUE(torus->Noise[i] == 0 || torus->Noise[i] == 200) << i;
    twoHundreds += torus->Noise[i] == 200;
  }
  EXPECT_EQ(twoHundreds, 140);
  for (int i = 322; i < 642; ++i) EXPECT_EQ(torus->Noise[i], 0) << i;
}

TEST(TorusNoise, DrawsExactly77761Numbers) {
  const auto torus = PreparedTorus();
  // Has to be read before the reset below, which puts the generator back to its start.
  const std::uint32_t after = RandomSeed();
  harness::ResetRandom();
  for (int i = 0; i < 322 + 77439; ++i) Random(1);
  EXPECT_EQ(after, RandomSeed());
}

TEST(TorusNoise, SmoothingUsesItsFiveNeighboursAndTheDrawOfItsCell) {
  const auto torus = PreparedTorus();
  const auto& n = torus->Noise;
  // Cell t takes draw number 322 + (t - 642) of Random(18).
  for (int t : {642, 643, 961, 20000, 78080}) {
    // Replays the generator past the 322 seeds and the cells before t, so the next draw is the one
    // cell t used. Its five neighbours all have lower indexes and weights 1, 4, 1, 4 and 1, 11 in
    // all. If each were 100, a draw of 17 would give 1117 / 11 = 101, and a draw below 11 would
    // leave 100.
    harness::ResetRandom();
    for (int i = 0; i < 322 + (t - 642); ++i) Random(255);
    const int r = int(Random(18));
    const int sum = r + n[t - 642] + 4 * n[t - 1] + n[t - 322] + 4 * n[t - 320] + n[t - 321];
    EXPECT_EQ(n[t], sum / 11) << t;
  }
  // The background is drawn in green at twice its value, so 120 at most keeps it within a byte:
  // 240.
  EXPECT_LE(*std::max_element(n + 642, n + CTorus::NoiseSize), 120);
}

TEST(TorusNoise, BackgroundIsTheNoiseFromIndex960AndBrightensDownward) {
  const auto torus = PreparedTorus();
  int low = 255, high = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const int b = torus->Background[y][x];
      ASSERT_EQ(b, torus->Noise[960 + 320 * y + x]) << x << "," << y;
      low = std::min(low, b);
      high = std::max(high, b);
    }
  EXPECT_EQ(low, 1);
  EXPECT_EQ(high, 104);
  EXPECT_NEAR(RowMean(*torus, 0), 12, 1);
  EXPECT_NEAR(RowMean(*torus, 199), 98, 1);
  for (int y = 20; y < 200; y += 20) EXPECT_GT(RowMean(*torus, y), RowMean(*torus, y - 20)) << y;
}

TEST(TorusMesh, VerticesOnTheRingAndTube) {
  const auto torus = PreparedTorus();
  const Vector3* v = torus->Vertices;
  struct Case {
    int i;
    float x, y, z;
  };
  const long double pi = Pi;
  // Vertex i is tube step i % 16 on ring step i / 16. Number 4 is a quarter of the way round the
  // tube, at (64, 24, 0), and 16 is one of 32 steps round the ring, an angle of pi / 16.
  const Case exact[] = {
      {0, 88, 0, 0},
      {4, 64, 24, 0},
      {12, 64, -24, 0},
      {16, float(88 * cosl(pi / 16)), 0, float(88 * sinl(pi / 16))},
  };
  for (const Case& c : exact) {
    EXPECT_EQ(v[c.i].x, c.x) << c.i;
    EXPECT_EQ(v[c.i].y, c.y) << c.i;
    EXPECT_EQ(v[c.i].z, c.z) << c.i;
  }
  // Half way round the tube, and half way round the ring: pi stored as a
  // double leaves a tiny sine.
  EXPECT_EQ(v[8].x, 40.0f);
  EXPECT_NE(v[8].y, 0.0f);
  EXPECT_LT(std::fabs(v[8].y), 1e-13f);
  EXPECT_EQ(v[8].z, 0.0f);
  EXPECT_EQ(v[256].x, -88.0f);
  EXPECT_EQ(v[256].y, 0.0f);
  EXPECT_NE(v[256].z, 0.0f);
  EXPECT_LT(std::fabs(v[256].z), 1e-13f);

  // Every vertex lies on the torus of radii 64 and 24.
  for (int i = 0; i < CTorus::VertexCount; ++i) {
    const double ring = std::hypot(double(v[i].x), double(v[i].z)) - 64;
    EXPECT_NEAR(std::hypot(ring, double(v[i].y)), 24, 1e-4) << i;
  }
}

TEST(TorusMesh, FaceCornersWrapAroundBothWays) {
  const auto torus = PreparedTorus();
  struct Case {
    int face;
    int corners[4];
  };
  // Face f takes the next tube step, f itself, then the same two on the next ring step. Face 15
  // wraps round the tube from 15 to 0, and face 511 also wraps round the ring, to 0 and 15.
  const Case cases[] = {{0, {1, 0, 17, 16}}, {15, {0, 15, 16, 31}}, {511, {496, 511, 0, 15}}};
  for (const Case& c : cases)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(torus->Faces[c.face].Corner[k], c.corners[k]) << c.face;

  // Closed mesh: each vertex is corner k of exactly one face, for every k.
  for (int k = 0; k < 4; ++k) {
    int uses[CTorus::VertexCount] = {};
    for (const TorusFace& f : torus->Faces) ++uses[f.Corner[k]];
    for (int i = 0; i < CTorus::VertexCount; ++i) EXPECT_EQ(uses[i], 1) << k << " " << i;
  }
}

TEST(TorusMesh, CentresAreCornerMeansAndNormalsStayZero) {
  const auto torus = PreparedTorus();
  const Vector3* v = torus->Vertices;
  const Vector3& c0 = torus->Faces[0].Centre;
  // Exact equality needs the same sum: corners added in this order at extended precision and
  // rounded to float once, after the division.
  EXPECT_EQ(c0.x, float(((((long double)v[1].x + v[0].x) + v[17].x) + v[16].x) / 4));
  EXPECT_EQ(c0.y, float(((((long double)v[1].y + v[0].y) + v[17].y) + v[16].y) / 4));
  EXPECT_EQ(c0.z, float(((((long double)v[1].z + v[0].z) + v[17].z) + v[16].z) / 4));
  for (const TorusFace& f : torus->Faces) {
    EXPECT_EQ(f.Normal.x, 0.0f);
    EXPECT_EQ(f.Normal.y, 0.0f);
    EXPECT_EQ(f.Normal.z, 0.0f);
  }
}

}  // namespace
