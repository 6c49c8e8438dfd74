// Small 3D math for the torus: row vectors multiplied on the left of 4 x 4
// matrices, translation in the fourth row, a right-handed view looking down
// -z. Arithmetic runs at extended precision (long double) and every stored
// value is rounded to float. Each operation copies its inputs before it
// writes its output, so the output may be one of the inputs.
#pragma once

struct Vector3 {
  float x;
  float y;
  float z;
};

// Element m[r][c]: row r, column c. Column 3 is never read by TransformPoint.
struct Matrix4 {
  float m[4][4];
};

// v = (x, y, z).
void SetVector(Vector3& v, float x, float y, float z);
// dst = src / |src|, with |src| rounded to float before the divisions; no
// zero-length test (a zero vector gives NaNs).
void Normalize(const Vector3& src, Vector3& dst);
// out = a - b, each component rounded once.
void Subtract(const Vector3& a, const Vector3& b, Vector3& out);
// (a.x * b.x + a.y * b.y) + a.z * b.z, rounded once to float.
float Dot(const Vector3& a, const Vector3& b);
// out = a x b.
void Cross(const Vector3& a, const Vector3& b, Vector3& out);
// Unit normal of a -> b -> c by the right-hand rule: Normalize((b - a) x (c - a)).
void TriangleNormal(const Vector3& a, const Vector3& b, const Vector3& c, Vector3& out);

void SetIdentity(Matrix4& m);
void SetTranslation(Matrix4& m, float x, float y, float z);
// Rotations by `angle` radians; cos and sin are rounded to float first.
void SetRotationX(Matrix4& m, float angle);
void SetRotationY(Matrix4& m, float angle);
void SetRotationZ(Matrix4& m, float angle);

// out = (v, 1) x m, first three columns, summed row by row; no w, no division.
void TransformPoint(const Matrix4& m, const Vector3& v, Vector3& out);
// out = a x b (a applied first), each element accumulated in float, k = 0..3.
void MatrixMultiply(const Matrix4& a, const Matrix4& b, Matrix4& out);
// View matrix taking p to (-sn.(p - eye), un.(p - eye), -f.(p - eye)).
void SetLookAt(const Vector3& eye, const Vector3& target, const Vector3& up, Matrix4& out);
// Perspective matrix for a vertical field of view `fov` (radians), aspect =
// width / height and clipping distances nearPlane < farPlane. Its z column
// maps view z to farPlane / (nearPlane - farPlane) * (z + nearPlane).
void SetProjection(Matrix4& m, float fov, float aspect, float nearPlane, float farPlane);
