/*
 * Does vector and matrix arithmetic through ExtendedOps and stores the results as floats, so the
 * grouping of operations decides the last bits. TriangleNormal and SetLookAt chain the small
 * vector functions through locals, each step starting from the rounded floats of the one before.
 * The translation, rotation and projection setters call SetIdentity first and then overwrite the
 * elements that differ, so that order must stay.
 */
#include "_dxmath.h"

#include <cmath>

#include "runtime/_extendedops.h"

namespace {

using Real = long double;
using Ext = ExtendedOps;

// Stores an extended-precision value, rounded to nearest float.
inline float Single(Real v) { return static_cast<float>(v); }

}  // namespace

void SetVector(Vector3& v, float x, float y, float z) {
  v.x = x;
  v.y = y;
  v.z = z;
}

void Normalize(const Vector3& src, Vector3& dst) {
  const Vector3 v = src;
  const float length = Ext::Length(v.x, v.y, v.z);
  dst.x = Ext::Quotient(v.x, length);
  dst.y = Ext::Quotient(v.y, length);
  dst.z = Ext::Quotient(v.z, length);
}

void Subtract(const Vector3& a, const Vector3& b, Vector3& out) {
  const Vector3 p = a, q = b;
  out.x = Ext::Difference(p.x, q.x);
  out.y = Ext::Difference(p.y, q.y);
  out.z = Ext::Difference(p.z, q.z);
}

float Dot(const Vector3& a, const Vector3& b) {
  return Ext::ProductSum(a.x, b.x, a.y, b.y, a.z, b.z);
}

void Cross(const Vector3& a, const Vector3& b, Vector3& out) {
  // The copies matter when out is a or b: out.x is written before the y and z lines read p.x and
  // q.x.
  const Vector3 p = a, q = b;
  out.x = Ext::ProductDifference(p.y, q.z, p.z, q.y);
  out.y = Ext::ProductDifference(p.z, q.x, p.x, q.z);
  out.z = Ext::ProductDifference(p.x, q.y, p.y, q.x);
}

void TriangleNormal(const Vector3& a, const Vector3& b, const Vector3& c, Vector3& out) {
  Vector3 e1, e2, n;
  Subtract(b, a, e1);
  Subtract(c, a, e2);
  Cross(e1, e2, n);
  Normalize(n, out);
}

void SetIdentity(Matrix4& m) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m.m[r][c] = r == c ? 1.0f : 0.0f;
}

void SetTranslation(Matrix4& m, float x, float y, float z) {
  SetIdentity(m);
  m.m[3][0] = x;
  m.m[3][1] = y;
  m.m[3][2] = z;
}

namespace {

struct CosSin {
  float c;
  float s;
};

// Rounding happens once here, so the two cosine elements of a rotation are the same float and the
// sine elements differ only in sign.
inline CosSin RoundedCosSin(float angle) {
  return {Ext::Transcendental([=] { return cosl(Real(angle)); }, [=] { return std::cos(double(angle)); }, 1),
          Ext::Transcendental([=] { return sinl(Real(angle)); }, [=] { return std::sin(double(angle)); }, 1)};
}

}  // namespace

void SetRotationX(Matrix4& m, float angle) {
  const auto [c, s] = RoundedCosSin(angle);
  SetIdentity(m);
  m.m[1][1] = c;
  m.m[1][2] = s;
  m.m[2][1] = -s;
  m.m[2][2] = c;
}

void SetRotationY(Matrix4& m, float angle) {
  const auto [c, s] = RoundedCosSin(angle);
  SetIdentity(m);
  m.m[0][0] = c;
  // A positive turn takes z towards x, so the minus sits in the upper row here, not in the lower
  // one as for X and Z.
  m.m[0][2] = -s;
  m.m[2][0] = s;
  m.m[2][2] = c;
}

void SetRotationZ(Matrix4& m, float angle) {
  const auto [c, s] = RoundedCosSin(angle);
  SetIdentity(m);
  m.m[0][0] = c;
  m.m[0][1] = s;
  m.m[1][0] = -s;
  m.m[1][1] = c;
}

void TransformPoint(const Matrix4& m, const Vector3& v, Vector3& out) {
  // Every read comes before the first write, so out may be v.
  float r[3];
  Ext::ProductSums(m.m, v.x, v.y, v.z, r);
  out.x = r[0];
  out.y = r[1];
  out.z = r[2];
}

void MatrixMultiply(const Matrix4& a, const Matrix4& b, Matrix4& out) {
  // Elements of out are cleared and summed in place; without the copies, a product written over a
  // or b would read its own partial results.
  const Matrix4 p = a, q = b;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      // The running sum lives in the float element itself.
      out.m[r][c] = 0.0f;
      for (int k = 0; k < 4; ++k)
        out.m[r][c] = Ext::ProductPlus(out.m[r][c], p.m[r][k], q.m[k][c]);
    }
}

void SetLookAt(const Vector3& eye, const Vector3& target, const Vector3& up, Matrix4& out) {
  const Vector3 e = eye, t = target, u0 = up;
  Vector3 d, f, s, u, sn, un;
  Subtract(t, e, d);
  Normalize(d, f);
  // Eye (0, 0, 5), target at the origin and up (0, 1, 0) give f = (0, 0, -1) and s = (-1, 0, 0),
  // the viewer's left, hence the negated column below. A zero s, as when up equals f, ends in
  // NaNs.
  Cross(u0, f, s);
  Cross(f, s, u);  // from s before it is normalized
  Normalize(s, sn);
  Normalize(u, un);

  out.m[0][0] = -sn.x;
  out.m[1][0] = -sn.y;
  out.m[2][0] = -sn.z;
  out.m[3][0] = Dot(sn, e);

  out.m[0][1] = un.x;
  out.m[1][1] = un.y;
  out.m[2][1] = un.z;
  out.m[3][1] = -Dot(un, e);

  out.m[0][2] = -f.x;
  out.m[1][2] = -f.y;
  out.m[2][2] = -f.z;
  out.m[3][2] = Dot(f, e);

  out.m[0][3] = 0.0f;
  out.m[1][3] = 0.0f;
  out.m[2][3] = 0.0f;
  out.m[3][3] = 1.0f;
}

void SetProjection(Matrix4& m, float fov, float aspect, float nearPlane, float farPlane) {
  SetIdentity(m);
  const Real h = Real(fov) / 2;
  const Real n = nearPlane, f = farPlane;
  // t = sin(h) / cos(h), kept at extended precision
  auto t = [=] { return sinl(h) / cosl(h); };
  auto tDouble = [=] { return std::sin(double(fov) / 2) / std::cos(double(fov) / 2); };
  m.m[0][0] = Ext::Transcendental([=] { return 1 / (t() * aspect); }, [=] { return 1 / (tDouble() * aspect); }, 0);
  m.m[1][1] = Ext::Transcendental([=] { return 1 / t(); }, [=] { return 1 / tDouble(); }, 0);
  // With distances 1 and 10 both z terms are -10/9: view z = -1 gives 0, and z = -10 gives 10,
  // which over w = 10 is 1.
  m.m[2][2] = Single(f / (n - f));
  m.m[2][3] = -1.0f;
  m.m[3][2] = Single((f * n) / (n - f));
  // Clears the 1 left by SetIdentity, so that w is exactly -z.
  m.m[3][3] = 0.0f;
}
