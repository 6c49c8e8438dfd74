/*
 * Draws the torus back to front: TorusFrame paints the background, transforms the points for time
 * t, rebuilds and sorts the draw list, then fills two triangles for each face turned to the
 * viewer. FillTriangle follows the edges in 16.16 fixed point and clips rows, while HLine clips
 * columns.
 */
#include "plain.h"

#include <cmath>
#include <utility>

#include "runtime/_round.h"

namespace plain {

void HLine(CSurface& back, std::int32_t x1, std::int32_t x2, std::int32_t y, std::uint32_t colour) {
  std::int32_t left = x2 > x1 ? x1 : x2;
  std::int32_t right = x2 > x1 ? x2 : x1;
  if (left < 0) left = 0;
  if (right >= 320) right = 319;
  // Both ends are drawn. A span wholly off the screen ends with left > right, as -5..-2 becomes
  // 0..-2, and draws nothing.
  for (std::int32_t x = left; x <= right; ++x) back.PutPixel(x, y, colour);
}

namespace {

// Columns per row in 16.16: dx = 3, dy = 2 gives 98304, or 1.5. dy must not be 0, which the
// callers' row tests ensure.
std::int32_t Slope(std::int32_t dx, std::int32_t dy) {
  const auto fixed = static_cast<std::int32_t>(static_cast<std::uint32_t>(dx) * 65536u);
  return static_cast<std::int32_t>(std::llrint(static_cast<long double>(fixed) / dy));
}

// The division cuts towards zero, not down: x = -1 with half a column added gives 0.
std::int32_t Column(std::int32_t x, std::int32_t accumulator) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(x) * 65536u +
                                   static_cast<std::uint32_t>(accumulator)) /
         65536;
}

std::int32_t Wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

}  // namespace

void FillTriangle(CSurface& back, int x1, int y1, int x2, int y2, int x3, int y3,
                  std::uint32_t colour) {
  // After the three exchanges y1 <= y2 <= y3. Points on equal rows are exchanged too, which
  // decides the edge each one starts.
  if (!(y2 > y1)) std::swap(x1, x2), std::swap(y1, y2);
  if (!(y3 > y1)) std::swap(x1, x3), std::swap(y1, y3);
  if (!(y3 > y2)) std::swap(x2, x3), std::swap(y2, y3);
  if (y1 >= 200 || y3 < 0) return;
  std::int32_t a = 0, b = 0, c = 0;
  if (y1 < y2) {
    const std::int32_t da = Slope(x2 - x1, y2 - y1), db = Slope(x3 - x1, y3 - y1);
    for (int y = y1; y < y2; ++y) {
      if (y >= 0 && y <= 199) HLine(back, Column(x1, a), Column(x1, b), y, colour);
      a = Wrap(std::int64_t(a) + da);
      b = Wrap(std::int64_t(b) + db);
    }
  }
  // Row y2 belongs to this lower part, and b carries on from the upper one. With y2 == y3 the part
  // is skipped, so that last row is not drawn.
  if (y2 < y3) {
    const std::int32_t dc = Slope(x3 - x2, y3 - y2), db = Slope(x3 - x1, y3 - y1);
    for (int y = y2; y <= y3; ++y) {
      if (y >= 0 && y <= 199) HLine(back, Column(x2, c), Column(x1, b), y, colour);
      c = Wrap(std::int64_t(c) + dc);
      b = Wrap(std::int64_t(b) + db);
    }
  }
}

void SortFaces(CTorus& torus, std::uint16_t lo, std::uint16_t hi) {
  TorusFace* list = torus.DrawList;
  int i = lo;
  int j = hi;
  const float pivot = list[(lo + hi) / 2].Centre.z;
  do {
    while (list[i].Centre.z > pivot) ++i;
    while (list[j].Centre.z < pivot) --j;
    if (i <= j) {
      std::swap(list[i], list[j]);
      ++i;
      --j;
    }
  } while (j > i);
  // The loop can stop at i == j, leaving that entry in both parts. This affects the order of ties:
  // three equal keys 1 2 3 go to 3 2 1, then 2 3 1, then 2 1 3.
  if (lo < j) SortFaces(torus, lo, static_cast<std::uint16_t>(j));
  if (i < hi) SortFaces(torus, static_cast<std::uint16_t>(i), hi);
}

void TorusFrame(CTorus& torus, CDisplay& display, std::int32_t t) {
  CSurface& back = *display.Back;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      back.PutPixel(x, y, back.RGBToColor(0, BYTE(2 * torus.Background[y][x]), 0));
  torus.Transform(t);
  for (int i = 0; i < CTorus::FaceCount; ++i) {
    // The draw list counts from 1. It is refilled in face order because the last sort shuffled it,
    // and the starting order decides how ties come out.
    TorusFace& d = torus.DrawList[i + 1];
    for (int c = 0; c < 4; ++c) d.Corner[c] = torus.Faces[i].Corner[c];
    TransformPoint(torus.Matrix, torus.Faces[i].Centre, d.Centre);
  }
  SortFaces(torus, 1, CTorus::FaceCount);
  for (int k = 1; k <= CTorus::FaceCount; ++k) {
    TorusFace& f = torus.DrawList[k];
    const Vector3& p0 = torus.Projected[f.Corner[0]];
    const Vector3& p1 = torus.Projected[f.Corner[1]];
    const Vector3& p2 = torus.Projected[f.Corner[2]];
    const Vector3& p3 = torus.Projected[f.Corner[3]];
    TriangleNormal(p0, p1, p2, f.Normal);
    const int i = static_cast<int>(std::llrint(std::fabs(static_cast<long double>(f.Normal.z)) * 127));
    const long double c = (static_cast<long double>(p0.x) - p1.x) * (static_cast<long double>(p2.y) - p1.y) -
                          (static_cast<long double>(p0.y) - p1.y) * (static_cast<long double>(p2.x) - p1.x);
    // Faces seen from behind or edge-on are dropped by the sign of the cross product on screen.
    if (c >= 0) continue;
    auto r = [](float v) { return static_cast<int>(std::llrint(static_cast<long double>(v))); };
    FillTriangle(back, r(p0.x), r(p0.y), r(p1.x), r(p1.y), r(p2.x), r(p2.y),
                 back.RGBToColor(BYTE(i + 128), BYTE(2 * i), 0));
    FillTriangle(back, r(p2.x), r(p2.y), r(p3.x), r(p3.y), r(p1.x), r(p1.y),
                 back.RGBToColor(BYTE(2 * i), 0, BYTE(i + 128)));
  }
}

}  // namespace plain
