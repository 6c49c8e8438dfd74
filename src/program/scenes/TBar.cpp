#include "TBar.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "driver/_frameloop.h"
#include "presentation/_pixelrows.h"
#include "runtime/_round.h"
#include "runtime/_simd.h"
#include "_vectorsine.h"

namespace {

// Degrees to radians with pi written as 3.1415, at extended precision.
constexpr long double DegreeFactor = 3.1415L / 180;
constexpr long double EdgeRadius = 80;
constexpr long double TwistAmplitude = 0.7L;
constexpr int FaceCount = 4;

// When a double may decide an edge row. Below FastRadians, the double sine
// (EdgeRow) is within 1e-8 rows of the extended one, and the vector sine
// (EdgeRows: VectorSine's range, the angle taken in doubles) within 1e-7;
// so a value further than Margin from a half rounds as the extended value
// does, and any other is left to the extended sine. EdgeRows tests its
// frame counter once instead of every angle: below FastFrameDegrees, each
// angle it forms (the frame, up to 360 degrees more, and a twist of at most
// 0.7 degrees a column) stays below 1.8e3 radians for a 320-column buffer,
// far inside FastRadians. 1e5 frames are 28 minutes at 60 frames a second.
constexpr long double FastRadians = 1e6L;
constexpr double FastFrameDegrees = 1e5;
constexpr double Margin = 1e-6;  // rows from a half

// The row nearest (ties to even) to sin(degrees x DegreeFactor) x 80 +
// middle, the sine taken at extended precision; the double sine, some
// fifteen times cheaper, decides it where the bounds above allow.
std::int32_t EdgeRow(long double degrees, long double middle) {
  const long double radians = degrees * DegreeFactor;
  if (fabsl(radians) < FastRadians) {
    const double v = sin(static_cast<double>(radians)) * static_cast<double>(EdgeRadius) +
                     static_cast<double>(middle);
    if (std::fabs(v - std::floor(v) - 0.5) > Margin)
      return static_cast<std::int32_t>(std::lrint(v));
  }
  return RoundInt32(sinl(radians) * EdgeRadius + middle);
}

#if DEMO_HAVE_SSE2
// The same rows two at a time, with a sine of our own in the vector lanes,
// under the bounds above. The fast value may differ from the extended one
// by: the angle taken in doubles (|radians| x 2^-51 at most, below 5e-10
// below FastRadians), VectorSine's own error (below 1e-13) and the rounding
// of x 80 + middle, in all below 1e-7 rows.
// The four edge rows of every column: edges[4 x + k] for column x.
void EdgeRows(long double frame, const double* twists, std::int32_t width, long double middle,
              std::int32_t* edges) {
  const double m = static_cast<double>(middle);
  const __m128d radius = _mm_set1_pd(static_cast<double>(EdgeRadius));
  const __m128d shift = _mm_set1_pd(vectorsine::RoundingShift);
  const __m128d factor = _mm_set1_pd(static_cast<double>(DegreeFactor));
  const double f = static_cast<double>(frame);
  const std::int32_t count = 4 * width;
  alignas(16) double rows[2];
  alignas(16) double clearance[2];  // from a half, in rows (near is a macro of the Windows headers)
  for (std::int32_t i = 0; i < count; i += 2) {
    // Entries i and i + 1: the same column, edges k and k + 1.
    const std::int32_t x = i / 4;
    const int k = i % 4;
    const __m128d degrees =
        _mm_add_pd(_mm_set_pd(f + 90 * (k + 1), f + 90 * k), _mm_set1_pd(twists[x]));
    const __m128d v = _mm_add_pd(_mm_mul_pd(VectorSine(_mm_mul_pd(degrees, factor)), radius), _mm_set1_pd(m));
    const __m128d nearest = _mm_sub_pd(_mm_add_pd(v, shift), shift);
    // |v - floor(v) - 0.5| is |v - nearest| - 0.5 away from zero, for either side.
    const __m128d distance = _mm_sub_pd(_mm_set1_pd(0.5), _mm_andnot_pd(_mm_set1_pd(-0.0), _mm_sub_pd(v, nearest)));
    _mm_store_pd(rows, nearest);
    _mm_store_pd(clearance, distance);
    for (int j = 0; j < 2; ++j)
      edges[i + j] = clearance[j] > Margin && std::fabs(f) < FastFrameDegrees
                         ? static_cast<std::int32_t>(rows[j])
                         : EdgeRow((frame + 90 * (k + j)) + twists[x], middle);
  }
}
#endif

// Maps the whole stencil column (n rows) onto screen rows top to bottom - 1
// and writes `colour` where the stencil pixel is 0. Walking the stencil with
// an accumulator that gains the span per stencil row and emits a screen row
// each time it passes n puts screen row top + k on stencil row
// floor(((k + 1) n - 1) / span); that row is stepped here by quotient and
// remainder, one screen row at a time, with no division per pixel. Rows
// outside the back buffer are skipped.
template <typename Pixel>
void StencilSpan(Pixel* const* backRows, Pixel* const* stencilRows, std::int32_t column,
                 std::int32_t top, std::int32_t bottom, std::int32_t n, std::int32_t backHeight,
                 Pixel colour) {
  if (n <= 0) return;
  const std::int64_t span = std::int64_t(bottom) - top;
  const std::int64_t first = std::max<std::int64_t>(0, -std::int64_t(top));
  const std::int64_t end = std::min<std::int64_t>(span, std::int64_t(backHeight) - top);
  if (first >= end) return;
  const std::int64_t step = n / span;
  const std::int64_t stepRemainder = n % span;
  const std::int64_t numerator = (first + 1) * n - 1;
  std::int64_t row = numerator / span;
  std::int64_t remainder = numerator % span;
  for (std::int64_t k = first; k < end; ++k) {
    if (stencilRows[row][column] == 0) backRows[top + k][column] = colour;
    row += step;
    remainder += stepRemainder;
    if (remainder >= span) {
      remainder -= span;
      ++row;
    }
  }
}

// The same rows through the tables: each run of stencil rows that let the
// face show is written as the run of screen rows it maps to, clipped to the
// back buffer.
template <typename Pixel>
void RunSpan(Pixel* const* backRows, const std::uint8_t* runs, const std::uint8_t* runsEnd,
             const std::uint8_t* runRows, std::int32_t x, std::int32_t top, std::int32_t bottom,
             std::int32_t backHeight, Pixel colour) {
  const std::int32_t first = std::max(0, -top);
  const std::int32_t end = std::min(bottom - top, backHeight - top);
  for (; runs != runsEnd; runs += 2) {
    const std::int32_t from = std::max<std::int32_t>(runRows[runs[0]], first);
    const std::int32_t to = std::min<std::int32_t>(runRows[runs[1]], end);
    for (std::int32_t k = from; k < to; ++k) backRows[top + k][x] = colour;
  }
}

}  // namespace

void CBar::BuildTables(const CSurface& stencil, const PictureKey& source) {
  TableSource = source;
  const std::int32_t n = source.height;
  Runs.clear();
  ColumnRuns.assign(std::size_t(source.width) + 1, 0);
  for (std::int32_t x = 0; x < source.width; ++x) {
    ColumnRuns[x] = static_cast<std::int32_t>(Runs.size());
    for (std::int32_t i = 0; i < n;) {
      if (stencil.GetPixel(x, i) != 0) {
        ++i;
        continue;
      }
      const std::int32_t i0 = i;
      while (i < n && stencil.GetPixel(x, i) == 0) ++i;
      Runs.push_back(static_cast<std::uint8_t>(i0));
      Runs.push_back(static_cast<std::uint8_t>(i));
    }
  }
  ColumnRuns[source.width] = static_cast<std::int32_t>(Runs.size());
  RunRows.assign(std::size_t(SpanTableSize) * (n + 1), 0);
  for (std::int32_t span = 1; span < SpanTableSize; ++span)
    for (std::int32_t i = 0; i <= n; ++i)
      RunRows[std::size_t(span) * (n + 1) + i] = static_cast<std::uint8_t>(i * span / n);
}

void CBar::Prepare(CWindow* /*window*/, CDisplay* /*display*/) {
  // The tables are made from the stencil at the first frame.
  ColumnRuns.clear();
}

bool CBar::Run(CWindow* window, CDisplay* display, std::int32_t seconds) {
  double frameCounter = 0;
  return RunFrameLoop(*window, *display, seconds, PacedClearedFrames, [&](CDisplay& d) {
    frameCounter = static_cast<double>(static_cast<long double>(frameCounter) + 1);
    DrawFrame(d, frameCounter);
  });
}

void CBar::DrawFrame(CDisplay& display, double frameCounter) {
  const CSurface* back = display.Back;
  if (back == nullptr) return;
  const long double frame = frameCounter;
  const long double middle = static_cast<long double>(display.Height) / 2;
  const double twistStep = static_cast<double>(sinl(frame * DegreeFactor) * TwistAmplitude);
  const std::int32_t width = std::max(display.Width, 0);

  // The twist at every column, and every column's four edge rows.
  std::vector<double> twists(static_cast<std::size_t>(width));
  double twist = 0;
  for (std::int32_t x = 0; x < width; ++x) {
    twists[std::size_t(x)] = twist;
    twist = static_cast<double>(static_cast<long double>(twist) + twistStep);
  }
  std::vector<std::int32_t> edges(4 * static_cast<std::size_t>(width));
#if DEMO_HAVE_SSE2
  EdgeRows(frame, twists.data(), width, middle, edges.data());
#else
  for (std::int32_t x = 0; x < width; ++x)
    for (int k = 0; k < FaceCount; ++k)
      edges[std::size_t(4 * x + k)] = EdgeRow((frame + 90 * k) + twists[std::size_t(x)], middle);
#endif

  for (std::int32_t x = 0; x < width; ++x) {
    const std::int32_t* edge = &edges[std::size_t(4 * x)];
    // Faces in order red, green, blue, magenta; each colour is twice the
    // projected height. A face turned away has top >= bottom and is skipped
    // by DrawSpan.
    for (int k = 0; k < FaceCount; ++k) {
      const std::int32_t top = edge[k];
      const std::int32_t bottom = edge[(k + 1) % FaceCount];
      if (top >= bottom) continue;
      const BYTE level = static_cast<BYTE>(2 * (bottom - top));
      const BYTE r = (k == 0 || k == 3) ? level : 0;
      const BYTE g = k == 1 ? level : 0;
      const BYTE b = (k == 2 || k == 3) ? level : 0;
      DrawSpan(display, x, top, bottom, back->RGBToColor(r, g, b));
    }
  }
}

void CBar::DrawSpan(CDisplay& display, std::int32_t column, std::int32_t top, std::int32_t bottom,
                    std::uint32_t colour) {
  if (top >= bottom) return;
  CSurface* back = display.Back;
  const CSurface* stencil = display.Bitmaps[StencilBitmap];
  if (back == nullptr || stencil == nullptr || stencil->BitsPerPixel != back->BitsPerPixel) return;
  // Columns outside either surface have nothing to read or write.
  if (column < 0 || column >= back->Width || column >= stencil->Width) return;
  ForDepth(back->BitsPerPixel, [&]<int Depth>(DepthTag<Depth>) {
    const std::int32_t n = stencil->Height;
    const std::int64_t span = std::int64_t(bottom) - top;
    const auto pixel = static_cast<PixelOf<Depth>>(colour);
    // Stencils of more rows than a byte counts, and spans longer than the
    // table, take the stepped walk.
    if (n > 0 && n < SpanTableSize && span < SpanTableSize) {
      const PictureKey source = PictureKey::Of(*stencil);
      if (!(source == TableSource) || ColumnRuns.empty()) BuildTables(*stencil, source);
      const std::uint8_t* runs = Runs.data() + ColumnRuns[column];
      const std::uint8_t* runsEnd = Runs.data() + ColumnRuns[column + 1];
      const std::uint8_t* runRows = RunRows.data() + std::size_t(span) * (n + 1);
      RunSpan(RowsOf<Depth>(*back), runs, runsEnd, runRows, column, top, bottom, back->Height, pixel);
      return;
    }
    StencilSpan(RowsOf<Depth>(*back), RowsOf<Depth>(*stencil), column, top, bottom, n, back->Height, pixel);
  });
}
