#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "torus/_dxmath.h"

namespace {

Vector3 V(float x, float y, float z) {
  Vector3 v;
  SetVector(v, x, y, z);
  return v;
}

void ExpectVector(const Vector3& v, float x, float y, float z) {
  EXPECT_EQ(v.x, x);
  EXPECT_EQ(v.y, y);
  EXPECT_EQ(v.z, z);
}

bool SameBits(const Matrix4& a, const Matrix4& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

Matrix4 Fill(float base) {
  Matrix4 m;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m.m[r][c] = base + 0.37f * float(r * 4 + c) - 0.11f * float(c * c);
  return m;
}

// 1 + 2^-24 is a tie between 1 and the next float: summed in float it
// falls back to 1, while an extended sum of two such terms reaches the
// float 1 + 2^-23.
const float Half = std::ldexp(1.0f, -24);

TEST(VectorOps, CrossSubtractNormalTable) {
  Vector3 out;
  Cross(V(1, 0, 0), V(0, 1, 0), out);
  ExpectVector(out, 0, 0, 1);
  Cross(V(0, 1, 0), V(1, 0, 0), out);
  ExpectVector(out, 0, 0, -1);
  Cross(V(0, 0, 1), V(1, 0, 0), out);
  ExpectVector(out, 0, 1, 0);

  Subtract(V(5, 5, 5), V(1, 2, 3), out);
  ExpectVector(out, 4, 3, 2);

  TriangleNormal(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), out);
  ExpectVector(out, 0, 0, 1);
  TriangleNormal(V(0, 0, 0), V(0, 1, 0), V(1, 0, 0), out);
  ExpectVector(out, 0, 0, -1);
  // Scale and offset do not matter, only orientation.
  TriangleNormal(V(10, 10, 3), V(10, 10, 53), V(10, -90, 3), out);
  ExpectVector(out, 1, 0, 0);

  Normalize(V(3, 0, 4), out);
  ExpectVector(out, 0.6f, 0.0f, 0.8f);
}

TEST(VectorOps, DotSumsAtExtendedPrecisionAndRoundsOnce) {
  EXPECT_EQ(Dot(V(1, 2, 3), V(4, -5, 6)), 12.0f);
  EXPECT_EQ(Dot(V(1, Half, Half), V(1, 1, 1)), 1.0f + 2 * Half);
}

TEST(VectorOps, NormalizeDividesByTheRoundedLength) {
  // |(1, 0, 4)| = sqrt(17) rounds to a float first; dividing by the exact
  // length instead would give 0x1.f0b684p-3 for x.
  Vector3 out;
  Normalize(V(1, 0, 4), out);
  EXPECT_EQ(out.x, 0x1.f0b686p-3f);
  EXPECT_EQ(out.y, 0.0f);
  EXPECT_EQ(out.z, float(4.0L / float(sqrtl(17.0L))));
}

TEST(VectorOps, OutputMayAliasAnInput) {
  Vector3 a = V(1, 2, 3);
  Cross(a, V(4, 5, 6), a);
  ExpectVector(a, -3, 6, -3);

  a = V(1, 2, 3);
  Vector3 b = V(4, 5, 6);
  Cross(a, b, b);
  ExpectVector(b, -3, 6, -3);

  a = V(5, 5, 5);
  Subtract(a, V(1, 2, 3), a);
  ExpectVector(a, 4, 3, 2);

  a = V(3, 0, 4);
  Normalize(a, a);
  ExpectVector(a, 0.6f, 0.0f, 0.8f);

  Vector3 p = V(0, 0, 0), q = V(1, 0, 0), r = V(0, 1, 0);
  TriangleNormal(p, q, r, p);
  ExpectVector(p, 0, 0, 1);
}

TEST(MatrixOps, BuildersWriteEveryElement) {
  const float nan = std::nanf("");
  Matrix4 m;
  for (auto& row : m.m)
    for (float& e : row) e = nan;
  SetTranslation(m, 10, 20, 30);
  const float expected[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 20, 30, 1}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(m.m[r][c], expected[r][c]) << r << "," << c;

  for (auto setRotation : {SetRotationX, SetRotationY, SetRotationZ}) {
    for (auto& row : m.m)
      for (float& e : row) e = nan;
    setRotation(m, 0.3f);
    for (auto& row : m.m)
      for (float e : row) EXPECT_FALSE(std::isnan(e));
    EXPECT_EQ(m.m[3][3], 1.0f);
  }
}

TEST(MatrixOps, RotationsUseRoundedCosAndSinWithExactNegation) {
  // At the float nearest pi/2, cos rounds to -4.37113883e-08 and sin to 1.
  const float angle = 1.57079637f;
  const float c = float(cosl(angle));
  ASSERT_EQ(c, -4.37113883e-08f);
  struct Case {
    void (*set)(Matrix4&, float);
    Vector3 in;
    Vector3 out;
  };
  // Row vectors: X maps (x, y, z) to (x, y c - z s, y s + z c), Y to
  // (x c + z s, y, -x s + z c), Z to (x c - y s, x s + y c, z).
  const Case cases[] = {
      {SetRotationX, V(0, 1, 0), V(0, c, 1)},
      {SetRotationX, V(0, 0, 1), V(0, -1, c)},
      {SetRotationY, V(1, 0, 0), V(c, 0, -1)},
      {SetRotationY, V(0, 0, 1), V(1, 0, c)},
      {SetRotationZ, V(1, 0, 0), V(c, 1, 0)},
      {SetRotationZ, V(0, 1, 0), V(-1, c, 0)},
  };
  for (const Case& k : cases) {
    Matrix4 m;
    k.set(m, angle);
    Vector3 out;
    TransformPoint(m, k.in, out);
    ExpectVector(out, k.out.x, k.out.y, k.out.z);
  }
}

TEST(MatrixOps, TransformPointIgnoresColumnThreeAndSumsAtExtendedPrecision) {
  Matrix4 m;
  SetTranslation(m, 10, 20, 30);
  Vector3 out;
  TransformPoint(m, V(1, 2, 3), out);
  ExpectVector(out, 11, 22, 33);

  Matrix4 odd = m;
  odd.m[0][3] = 7;
  odd.m[1][3] = -3;
  odd.m[2][3] = 1e30f;
  odd.m[3][3] = 0;
  Vector3 oddOut;
  TransformPoint(odd, V(1, 2, 3), oddOut);
  ExpectVector(oddOut, 11, 22, 33);

  // Column 0 of all ones: 1 + 2^-24 + 2^-24 + 0 in one extended sum.
  Matrix4 ones;
  SetIdentity(ones);
  ones.m[1][0] = 1;
  ones.m[2][0] = 1;
  TransformPoint(ones, V(1, Half, Half), out);
  EXPECT_EQ(out.x, 1.0f + 2 * Half);

  Vector3 v = V(1, 2, 3);
  TransformPoint(m, v, v);
  ExpectVector(v, 11, 22, 33);
}

TEST(MatrixOps, MultiplyAppliesTheLeftMatrixFirst) {
  Matrix4 rx, move, rotateThenMove, moveThenRotate;
  SetRotationX(rx, 1.57079637f);
  SetTranslation(move, 0, 0, 5);
  MatrixMultiply(rx, move, rotateThenMove);
  MatrixMultiply(move, rx, moveThenRotate);
  const float c = float(cosl(1.57079637f));

  // (0, 1, 0): rotated to (0, c, 1), then moved to (0, c, 6).
  Vector3 out;
  TransformPoint(rotateThenMove, V(0, 1, 0), out);
  ExpectVector(out, 0, c, 6);
  // Moved to (0, 1, 5), then rotated to (0, c - 5, 1 + 5c).
  TransformPoint(moveThenRotate, V(0, 1, 0), out);
  EXPECT_EQ(out.x, 0.0f);
  EXPECT_NEAR(out.y, -5.0f, 1e-5);
  EXPECT_NEAR(out.z, 1.0f, 1e-5);
}

TEST(MatrixOps, MultiplyAccumulatesInTheFloatElement) {
  Matrix4 a, b, out;
  SetIdentity(a);
  SetIdentity(b);
  a.m[0][1] = Half;
  a.m[0][2] = Half;
  b.m[1][0] = 1;
  b.m[2][0] = 1;
  MatrixMultiply(a, b, out);
  // 1, then 1 + 2^-24 rounds to 1, then again: an extended sum would give 1 + 2^-23.
  EXPECT_EQ(out.m[0][0], 1.0f);
}

TEST(MatrixOps, MultiplyMayWriteIntoEitherInput) {
  const Matrix4 a = Fill(0.5f), b = Fill(-1.25f);
  Matrix4 separate;
  MatrixMultiply(a, b, separate);

  Matrix4 left = a;
  MatrixMultiply(left, b, left);
  EXPECT_TRUE(SameBits(left, separate));

  Matrix4 right = b;
  MatrixMultiply(a, right, right);
  EXPECT_TRUE(SameBits(right, separate));

  Matrix4 square = a, squareSeparate;
  MatrixMultiply(a, a, squareSeparate);
  MatrixMultiply(square, square, square);
  EXPECT_TRUE(SameBits(square, squareSeparate));
}

TEST(MatrixOps, LookAtOfTheTorusCamera) {
  Matrix4 m;
  SetLookAt(V(0, 0, -200), V(0, 0, 0), V(0, 1, 0), m);
  const float expected[4][4] = {{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {0, 0, -200, 1}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(m.m[r][c], expected[r][c]) << r << "," << c;

  Vector3 out;
  TransformPoint(m, V(3, 4, 5), out);
  ExpectVector(out, -3, 4, -205);
}

TEST(MatrixOps, LookAtPutsTheEyeAtTheOriginAndTheTargetAhead) {
  const Vector3 eye = V(30, -40, 120), target = V(-5, 10, 0), up = V(0, 1, 0);
  Matrix4 m;
  SetLookAt(eye, target, up, m);
  Vector3 out;
  TransformPoint(m, eye, out);
  EXPECT_NEAR(out.x, 0, 1e-4);
  EXPECT_NEAR(out.y, 0, 1e-4);
  EXPECT_NEAR(out.z, 0, 1e-4);

  // Straight ahead, on the negative z axis, at the eye's distance.
  TransformPoint(m, target, out);
  const float distance = std::sqrt(35.0f * 35 + 50 * 50 + 120 * 120);
  EXPECT_NEAR(out.x, 0, 1e-3);
  EXPECT_NEAR(out.y, 0, 1e-3);
  EXPECT_NEAR(out.z, -distance, 1e-3);

  // A point above the target stays above it in view space: up is +y.
  TransformPoint(m, V(-5, 20, 0), out);
  EXPECT_GT(out.y, 1.0f);
}

TEST(MatrixOps, ProjectionOfTheTorusCamera) {
  Matrix4 m;
  SetProjection(m, 1.0f, 1.6f, 1.0f, 500.0f);
  const long double t = tanl(0.5L);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      float expected = 0;
      if (r == 0 && c == 0) expected = float(1 / (t * 1.6f));
      if (r == 1 && c == 1) expected = float(1 / t);
      if ((r == 2 && c == 2) || (r == 3 && c == 2)) expected = float(-500.0L / 499);
      if (r == 2 && c == 3) expected = -1;
      EXPECT_EQ(m.m[r][c], expected) << r << "," << c;
    }

  // Depth grows with distance and is positive beyond the near plane.
  Vector3 nearPoint, farPoint;
  TransformPoint(m, V(0, 0, -2), nearPoint);
  TransformPoint(m, V(0, 0, -400), farPoint);
  EXPECT_GT(nearPoint.z, 0.0f);
  EXPECT_GT(farPoint.z, nearPoint.z);
}

}  // namespace
