#include "TTorus.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

#include "driver/_frameloop.h"
#include "presentation/_pixelrows.h"
#include "runtime/_extendedops.h"
#include "runtime/_numbers.h"
#include "runtime/_random.h"
#include "runtime/_round.h"
#include "runtime/_simd.h"

namespace {

using Real = long double;
using Ext = ExtendedOps;


// 32-bit two's-complement sum and product (wrap instead of overflowing).
inline std::int32_t Add32(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int32_t Fixed(std::int32_t v) {  // v * 65536 in 16.16
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) << 16);
}

// Edge slope in 16.16: Round(dx * 65536 / dy), the quotient a real; dy > 0.
inline std::int32_t Slope(std::int32_t dx, std::int32_t dy) {
  return Ext::RoundQuotient(Fixed(dx), dy);
}

// Column of an edge: (x * 65536 + accumulator) / 65536, truncated toward zero.
inline std::int32_t EdgeColumn(std::int32_t x, std::int32_t accumulator) {
  return Add32(Fixed(x), accumulator) / 65536;
}

constexpr std::int32_t ScreenRows = 200;
constexpr std::int32_t ScreenColumns = 320;

// A draw list entry's depth and its place in the list: what SortFaces
// compares, and which record it moves.
struct DepthKey {
  float z;
  std::int32_t entry;
};

// SortFaces' Hoare quicksort on the keys alone (8-byte entries moved instead
// of whole records), with the comparisons and exchanges it makes on the
// records, so the same order.
void HoareSort(DepthKey* list, std::uint16_t lo, std::uint16_t hi) {
  int i = lo;
  int j = hi;
  const float pivot = list[(lo + hi) / 2].z;
  do {
    while (list[i].z > pivot) ++i;
    while (list[j].z < pivot) --j;
    if (i <= j) {
      std::swap(list[i], list[j]);
      ++i;
      --j;
    }
  } while (j > i);
  if (lo < j) HoareSort(list, lo, static_cast<std::uint16_t>(j));
  if (i < hi) HoareSort(list, static_cast<std::uint16_t>(i), hi);
}

// The keys list[1..n] far to near by a radix sort on the depth's bits. When
// no two depths are equal (and none is NaN) a non-increasing order is
// unique, so it is SortFaces' order; otherwise the order of equal depths is
// SortFaces' own, and false says it must be sorted that way instead.
bool SortDistinctKeys(DepthKey* list, int n) {
  DepthKey spare[CTorus::FaceCount + 1];
  if (n > CTorus::FaceCount) return false;
  // Descending floats as ascending unsigned integers.
  auto order = [](float z) {
    std::uint32_t bits;
    std::memcpy(&bits, &z, sizeof bits);
    bits = (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
    return ~bits;
  };
  DepthKey* from = list + 1;
  DepthKey* to = spare + 1;
  for (int shift = 0; shift < 32; shift += 8) {
    int count[257] = {};
    for (int k = 0; k < n; ++k) ++count[((order(from[k].z) >> shift) & 255) + 1];
    for (int b = 0; b < 256; ++b) count[b + 1] += count[b];
    for (int k = 0; k < n; ++k) to[count[(order(from[k].z) >> shift) & 255]++] = from[k];
    std::swap(from, to);
  }
  // Four passes leave the result where it started.
  for (int k = 0; k + 1 < n; ++k)
    if (!(list[k + 1].z > list[k + 2].z)) return false;
  return n == 0 || !std::isnan(list[1].z);
}

// n >= 1 pixels of one colour from run[0] on: what PutPixel leaves for each.
template <typename Pixel>
inline void FillRun(Pixel* run, std::int32_t n, Pixel colour) {
#if DEMO_HAVE_SSE2
  // Runs are short (five pixels on average): each length class is written
  // with a fixed set of stores that may overlap, since the same colour
  // written twice is written once.
  if (n <= 3) {
    run[0] = colour;
    run[n / 2] = colour;
    run[n - 1] = colour;
    return;
  }
  constexpr std::int32_t Lanes = 16 / sizeof(Pixel);
  const __m128i c = sizeof(Pixel) == 4 ? _mm_set1_epi32(static_cast<int>(colour))
                                       : _mm_set1_epi16(static_cast<std::int16_t>(colour));
  if (sizeof(Pixel) == 2 && n <= 8) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(run), c);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(run + n - 4), c);
    return;
  }
  if (n <= 2 * Lanes) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(run), c);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(run + n - Lanes), c);
    return;
  }
  for (std::int32_t i = 0; i + Lanes <= n; i += Lanes)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(run + i), c);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(run + n - Lanes), c);
#else
  std::fill(run, run + n, colour);
#endif
}

}  // namespace

void CTorus::Prepare(CWindow*, CDisplay*) {
  MakeNoise(18);

  for (int y = 0; y < BackgroundHeight; ++y)
    std::memcpy(Background[y], &Noise[BackgroundOffset + BackgroundWidth * y], BackgroundWidth);

  for (int j = 0; j < RingSteps; ++j) {
    const double theta = double((j * Pi * 2) / RingSteps);
    const double cosTheta = double(cosl(theta));
    const double sinTheta = double(sinl(theta));
    for (int k = 0; k < TubeSteps; ++k) {
      const double phi = double((k * Pi * 2) / TubeSteps);
      const double r = double(cosl(phi) * 24 + 64);
      Vector3& v = Vertices[TubeSteps * j + k];
      v.x = float(Real(r) * cosTheta);
      v.y = float(sinl(phi) * 24);
      v.z = float(Real(r) * sinTheta);
    }
  }

  for (int j = 0; j < RingSteps; ++j) {
    const int j1 = (j + 1) % RingSteps;
    for (int k = 0; k < TubeSteps; ++k) {
      const int k1 = (k + 1) % TubeSteps;
      TorusFace& f = Faces[TubeSteps * j + k];
      f.Corner[0] = TubeSteps * j + k1;
      f.Corner[1] = TubeSteps * j + k;
      f.Corner[2] = TubeSteps * j1 + k1;
      f.Corner[3] = TubeSteps * j1 + k;
      const Vector3& a = Vertices[f.Corner[0]];
      const Vector3& b = Vertices[f.Corner[1]];
      const Vector3& c = Vertices[f.Corner[2]];
      const Vector3& d = Vertices[f.Corner[3]];
      f.Centre.x = float((((Real(a.x) + b.x) + c.x) + d.x) / 4);
      f.Centre.y = float((((Real(a.y) + b.y) + c.y) + d.y) / 4);
      f.Centre.z = float((((Real(a.z) + b.z) + c.z) + d.z) / 4);
    }
  }
}

void CTorus::MakeNoise(std::uint8_t n) {
  // The smoothing's neighbours of cell t, read as rows of the background's
  // width: all before t, so one forward pass computes them. Left and Above
  // weigh 4, the others 1; 11, their sum, is the divisor.
  constexpr int Left = 1;
  constexpr int Above = BackgroundWidth;
  constexpr int AboveLeft = BackgroundWidth + 1;
  constexpr int AboveTwoLeft = BackgroundWidth + 2;
  constexpr int TwoAboveTwoLeft = 2 * BackgroundWidth + 2;
  for (int i = 0; i < NoiseRow; ++i) Noise[i] = Random(255) < 100 ? 200 : 0;
  // Noise[322..641] stay zero from construction; the pass starts at the
  // first cell whose farthest neighbour is cell 0.
  for (int t = TwoAboveTwoLeft; t < NoiseSize; ++t) {
    const std::uint32_t r = Random(n);
    const std::uint32_t sum = r + Noise[t - TwoAboveTwoLeft] + 4u * Noise[t - Left] +
                              Noise[t - AboveTwoLeft] + 4u * Noise[t - Above] + Noise[t - AboveLeft];
    Noise[t] = static_cast<std::uint8_t>(sum / 11);
  }
}

bool CTorus::Run(CWindow* window, CDisplay* display, std::int32_t seconds) {
  std::int32_t t = FirstTime;
  return RunFrameLoop(*window, *display, seconds, UnpacedFrames, [&](CDisplay& d) {
    DrawFrame(d, t);
    t = Add32(t, TimeStep);
  });
}

void CTorus::DrawFrame(CDisplay& display, std::int32_t t) {
  DrawBackground(display);
  Transform(t);
  DrawFaces(display);
}

// Writes each row through the surface's row table, as PutPixel would, but
// tests the pixel format once per frame rather than once per pixel.
void CTorus::DrawBackground(CDisplay& display) const {
  CSurface& back = *display.Back;
  std::uint32_t green[256];
  for (int b = 0; b < 256; ++b) green[b] = BackgroundColour(back, std::uint8_t(b));
  ForDepth(back.BitsPerPixel, [&]<int Depth>(DepthTag<Depth>) {
    for (int y = 0; y < BackgroundHeight; ++y) {
      const std::uint8_t* bytes = Background[y];
      PixelOf<Depth>* row = RowsOf<Depth>(back)[y];
      int x = 0;
#if DEMO_HAVE_SSE2
      if constexpr (Depth == 32) {
        // Sixteen pixels at a time: green = 2 x byte, kept to a byte as
        // RGBToColor takes it, in bits 8 to 15.
        for (; x + 16 <= BackgroundWidth; x += 16) {
          const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + x));
          const __m128i g = _mm_add_epi8(b, b);
          const __m128i zero = _mm_setzero_si128();
          const __m128i low = _mm_unpacklo_epi8(zero, g);  // g << 8 in 16-bit lanes
          const __m128i high = _mm_unpackhi_epi8(zero, g);
          auto* o = reinterpret_cast<__m128i*>(row + x);
          _mm_storeu_si128(o + 0, _mm_unpacklo_epi16(low, zero));
          _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(low, zero));
          _mm_storeu_si128(o + 2, _mm_unpacklo_epi16(high, zero));
          _mm_storeu_si128(o + 3, _mm_unpackhi_epi16(high, zero));
        }
      } else {
        // Green's top six bits in bits 5 to 10.
        for (; x + 16 <= BackgroundWidth; x += 16) {
          const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + x));
          const __m128i g = _mm_add_epi8(b, b);
          const __m128i zero = _mm_setzero_si128();
          auto pack = [&](__m128i g16) { return Pack565(zero, g16, zero); };
          auto* o = reinterpret_cast<__m128i*>(row + x);
          _mm_storeu_si128(o + 0, pack(_mm_unpacklo_epi8(g, zero)));
          _mm_storeu_si128(o + 1, pack(_mm_unpackhi_epi8(g, zero)));
        }
      }
#endif
      for (; x < BackgroundWidth; ++x) row[x] = PixelOf<Depth>(green[bytes[x]]);
    }
  });
}

void CTorus::Transform(std::int32_t t) {
  const Real time = t;
  const double tDouble = t;
  // cos(time / a) pi + time / b; the scales grow with the arguments, whose
  // roundings move the cosines.
  auto angle = [=](std::int32_t a, std::int32_t b) {
    return Ext::Transcendental([=] { return cosl(time / a) * Pi + time / b; },
                               [=] { return std::cos(tDouble / a) * std::numbers::pi + tDouble / b; },
                               4 * std::fabs(tDouble / a) + std::fabs(tDouble / b) + 4);
  };
  const float ax = angle(2234117, 1124548);
  const float ay = angle(2614789, 1345179);
  const float az = angle(2421376, 1515713);
  const float tx = Ext::Transcendental([=] { return 48 * cosl(time / 1266398); },
                                       [=] { return 48 * std::cos(tDouble / 1266398); }, 48 * (std::fabs(tDouble / 1266398) + 1));
  const float ty = Ext::Transcendental([=] { return 48 * sinl(time / 1424781); },
                                       [=] { return 48 * std::sin(tDouble / 1424781); }, 48 * (std::fabs(tDouble / 1424781) + 1));
  const float tz = Ext::Transcendental([=] { return 80 * sinl(time / 1912378); },
                                       [=] { return 80 * std::sin(tDouble / 1912378); }, 80 * (std::fabs(tDouble / 1912378) + 1));

  Matrix4 rx, ry, rz, move, m;
  SetRotationX(rx, ax);
  SetRotationY(ry, ay);
  SetRotationZ(rz, az);
  SetTranslation(move, tx, ty, tz);
  MatrixMultiply(rx, ry, m);
  MatrixMultiply(m, rz, m);
  MatrixMultiply(m, move, Matrix);
  for (int i = 0; i < VertexCount; ++i) TransformPoint(Matrix, Vertices[i], Projected[i]);

  Vector3 eye, target, up;
  SetVector(eye, 0, 0, -200);
  SetVector(target, 0, 0, 0);
  SetVector(up, 0, 1, 0);
  Matrix4 view;
  SetLookAt(eye, target, up, view);
  MatrixMultiply(Matrix, view, Matrix);
  for (int i = 0; i < VertexCount; ++i) TransformPoint(view, Projected[i], Projected[i]);

  Matrix4 projection;
  SetProjection(projection, 1.0f, 1.6f, 1.0f, 500.0f);
  MatrixMultiply(Matrix, projection, Matrix);
  for (int i = 0; i < VertexCount; ++i) {
    Vector3& p = Projected[i];
    TransformPoint(projection, p, p);
    // Divided by depth, not by w: the projection's fourth column is unused.
    p.x = Ext::ScaledQuotientPlus(160, 160, p.x, p.z);
    p.y = Ext::ScaledQuotientPlus(100, -100, p.y, p.z);
  }
}

void CTorus::DrawFaces(CDisplay& display) {
  for (int i = 0; i < FaceCount; ++i) {
    TorusFace& d = DrawList[i + 1];
    std::memcpy(d.Corner, Faces[i].Corner, sizeof d.Corner);
    TransformPoint(Matrix, Faces[i].Centre, d.Centre);
  }
  SortFaces(1, FaceCount);

  // Each vertex is a corner of four faces: its screen position is rounded
  // once, the same Round of the same value each face would take.
  std::int32_t columns[VertexCount], rows[VertexCount];
  for (int i = 0; i < VertexCount; ++i) {
    columns[i] = Ext::Round(Projected[i].x);
    rows[i] = Ext::Round(Projected[i].y);
  }

  // The normals and back-face tests first, all faces in a row, as their
  // long chains of extended-precision steps do not depend on one another;
  // then the faces that are seen, drawn in the same order.
  struct Seen {
    std::int32_t face;  // draw list entry
    std::int32_t intensity;
  };
  Seen seen[FaceCount];
  int seenCount = 0;
  for (int k = 1; k <= FaceCount; ++k) {
    TorusFace& f = DrawList[k];
    const Vector3& p0 = Projected[f.Corner[0]];
    const Vector3& p1 = Projected[f.Corner[1]];
    const Vector3& p2 = Projected[f.Corner[2]];
    TriangleNormal(p0, p1, p2, f.Normal);
    seen[seenCount] = {k, Intensity(f.Normal)};
    seenCount += FacesCamera(p0, p1, p2) ? 1 : 0;
  }

  const CSurface& back = *display.Back;
  for (int s = 0; s < seenCount; ++s) {
    const TorusFace& f = DrawList[seen[s].face];
    const std::int32_t intensity = seen[s].intensity;
    const std::int32_t x0 = columns[f.Corner[0]], y0 = rows[f.Corner[0]];
    const std::int32_t x1 = columns[f.Corner[1]], y1 = rows[f.Corner[1]];
    const std::int32_t x2 = columns[f.Corner[2]], y2 = rows[f.Corner[2]];
    const std::int32_t x3 = columns[f.Corner[3]], y3 = rows[f.Corner[3]];
    FillTriangle(display, x0, y0, x1, y1, x2, y2, Colour1(back, intensity));
    FillTriangle(display, x2, y2, x3, y3, x1, y1, Colour2(back, intensity));
  }
}

void CTorus::SortFaces(std::uint16_t lo, std::uint16_t hi) {
  // Sorted as keys, then each record moved once to its place. A range of
  // one entry stays as it is; one outside the list's 1..FaceCount is left.
  if (lo < 1 || hi <= lo || hi > FaceCount) return;
  DepthKey keys[FaceCount + 1];
  for (int k = lo; k <= hi; ++k) keys[k] = {DrawList[k].Centre.z, k};
  if (!SortDistinctKeys(keys + lo - 1, hi - lo + 1)) {
    for (int k = lo; k <= hi; ++k) keys[k] = {DrawList[k].Centre.z, k};
    HoareSort(keys, lo, hi);
  }
  TorusFace sorted[FaceCount + 1];
  for (int k = lo; k <= hi; ++k) sorted[k] = DrawList[keys[k].entry];
  std::memcpy(&DrawList[lo], &sorted[lo], sizeof(TorusFace) * (hi - lo + 1));
}

void CTorus::HLine(CDisplay& display, std::int32_t x1, std::int32_t x2, std::int32_t y,
                   std::uint32_t colour) {
  std::int32_t left = x1, right = x2;
  if (!(x2 > x1)) std::swap(left, right);
  if (left < 0) left = 0;
  if (right >= ScreenColumns) right = ScreenColumns - 1;
  if (right < left) return;
  // The stores PutPixel makes for x = left..right, as one run.
  CSurface& back = *display.Back;
  ForDepth(back.BitsPerPixel, [&]<int Depth>(DepthTag<Depth>) {
    FillRun(RowsOf<Depth>(back)[y] + left, right - left + 1, PixelOf<Depth>(colour));
  });
}

void CTorus::FillTriangle(CDisplay& display, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                          std::int32_t y2, std::int32_t x3, std::int32_t y3,
                          std::uint32_t colour) {
  // Strict tests: vertices on one row are exchanged too, which decides the
  // edges walked.
  if (!(y2 > y1)) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  if (!(y3 > y1)) {
    std::swap(x1, x3);
    std::swap(y1, y3);
  }
  if (!(y3 > y2)) {
    std::swap(x2, x3);
    std::swap(y2, y3);
  }
  if (y1 >= ScreenRows || y3 < 0) return;

  // A: vertex 1 to 2, B: the long edge 1 to 3, C: vertex 2 to 3. Rows above
  // vertex 2 lie between A and B, the rest between C and B, walked as one
  // run of rows. The accumulators advance on off-screen rows too: at row y
  // each holds its slope times the rows from its start vertex, modulo 2^32
  // as repeated adding leaves it (C's before vertex 2 unused), so the walk
  // starts at the first row on the screen. A slope whose rows all lie off
  // the screen is not needed.
  auto steps = [](std::int32_t from, std::int32_t to, std::int32_t slope) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(to) - static_cast<std::uint32_t>(from)) *
                                     static_cast<std::uint32_t>(slope));
  };
  const std::int32_t from = std::max(y1, 0);
  const std::int32_t upperTo = std::min(y2, ScreenRows);
  const bool lower = y2 < y3;
  const std::int32_t to = lower ? (y3 < ScreenRows ? y3 + 1 : ScreenRows) : upperTo;
  // The long edge's slope is the same for all rows: worked out once, when
  // the triangle has rows.
  const std::int32_t db = y1 < y3 ? Slope(x3 - x1, y3 - y1) : 0;
  const std::int32_t da = y1 < y2 && from < upperTo ? Slope(x2 - x1, y2 - y1) : 0;
  const std::int32_t dc = lower && std::max(y2, 0) < to ? Slope(x3 - x2, y3 - y2) : 0;
  std::int32_t a = steps(y1, from, da), b = steps(y1, from, db), c = steps(y2, from, dc);
  for (std::int32_t y = from; y < to; ++y) {
    const bool above = y < y2;
    HLine(display, EdgeColumn(above ? x1 : x2, above ? a : c), EdgeColumn(x1, b), y, colour);
    a = Add32(a, da);
    b = Add32(b, db);
    c = Add32(c, dc);
  }
}

bool CTorus::FacesCamera(const Vector3& p0, const Vector3& p1, const Vector3& p2) {
  return Ext::CrossBelowZero(p0.x, p1.x, p2.y, p1.y, p0.y, p1.y, p2.x, p1.x);
}

std::int32_t CTorus::Intensity(const Vector3& normal) {
  return Ext::RoundProduct(std::fabs(normal.z), 127);
}

std::uint32_t CTorus::Colour1(const CSurface& surface, std::int32_t intensity) {
  return surface.RGBToColor(BYTE(intensity + 128), BYTE(2 * intensity), 0);
}

std::uint32_t CTorus::Colour2(const CSurface& surface, std::int32_t intensity) {
  return surface.RGBToColor(BYTE(2 * intensity), 0, BYTE(intensity + 128));
}

std::uint32_t CTorus::BackgroundColour(const CSurface& surface, std::uint8_t value) {
  return surface.RGBToColor(0, BYTE(2 * value), 0);
}
