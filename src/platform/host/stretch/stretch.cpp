#include "stretch.h"

#include <algorithm>
#include <cstring>

// SSE2 where the target has it, nothing wider (the same file builds for the
// browser); the plain loop elsewhere, and for every map the vector ones do
// not cover.
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define STRETCH_SSE2 1
#else
#define STRETCH_SSE2 0
#endif

namespace stretch {

namespace {

template <typename Pixel>
void Span(const std::uint8_t* sourceRow, const std::uint32_t* columns, int count, std::uint8_t* out) {
  const auto* in = reinterpret_cast<const Pixel*>(sourceRow);
  auto* to = reinterpret_cast<Pixel*>(out);
  for (int i = 0; i < count; ++i) to[i] = in[columns[i]];
}

#if STRETCH_SSE2
// An exact doubling: target pixels 2i and 2i + 1 show picture pixel i.
template <typename Pixel>
void Doubled(const std::uint8_t* sourceRow, int count, std::uint8_t* out) {
  const auto* in = reinterpret_cast<const Pixel*>(sourceRow);
  auto* to = reinterpret_cast<Pixel*>(out);
  constexpr int Lanes = 16 / sizeof(Pixel);  // picture pixels a load holds
  int i = 0;
  for (; i + 2 * Lanes <= count; i += 2 * Lanes) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i / 2));
    __m128i low, high;
    if constexpr (sizeof(Pixel) == 4) {
      low = _mm_unpacklo_epi32(v, v);
      high = _mm_unpackhi_epi32(v, v);
    } else {
      low = _mm_unpacklo_epi16(v, v);
      high = _mm_unpackhi_epi16(v, v);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i + Lanes), high);
  }
  for (; i < count; ++i) to[i] = in[i / 2];
}

// An exact enlargement by K > 2: target pixels Ki to Ki + K - 1 show picture
// pixel i, written as whole vectors with the last overhanging into the next
// pixel's, which overwrites it.
template <typename Pixel, int K>
void Multiplied(const std::uint8_t* sourceRow, int count, std::uint8_t* out) {
  const auto* in = reinterpret_cast<const Pixel*>(sourceRow);
  auto* to = reinterpret_cast<Pixel*>(out);
  constexpr int Lanes = 16 / sizeof(Pixel);
  constexpr int Stores = (K + Lanes - 1) / Lanes;
  int i = 0;
  for (; i * K + Stores * Lanes <= count; ++i) {
    const __m128i v = sizeof(Pixel) == 4 ? _mm_set1_epi32(static_cast<int>(in[i]))
                                         : _mm_set1_epi16(static_cast<std::int16_t>(in[i]));
    for (int s = 0; s < Stores; ++s) _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i * K + s * Lanes), v);
  }
  for (int x = i * K; x < count; ++x) to[x] = in[x / K];
}

template <typename Pixel>
void Multiplied(int factor, const std::uint8_t* sourceRow, int count, std::uint8_t* out) {
  switch (factor) {
    case 3: Multiplied<Pixel, 3>(sourceRow, count, out); break;
    case 4: Multiplied<Pixel, 4>(sourceRow, count, out); break;
    case 5: Multiplied<Pixel, 5>(sourceRow, count, out); break;
    case 6: Multiplied<Pixel, 6>(sourceRow, count, out); break;
    case 7: Multiplied<Pixel, 7>(sourceRow, count, out); break;
    default: Multiplied<Pixel, 8>(sourceRow, count, out); break;
  }
}

// Runs of one picture pixel each, left to right: every run written with
// whole vectors of its pixel, the last overhanging into the next run, which
// overwrites it. Runs that would overhang the end of the row go pixel by pixel.
template <typename Pixel, typename Run>
void Runs(const std::uint8_t* sourceRow, const Run* runs, std::size_t runCount, int count,
          std::uint8_t* out) {
  const auto* in = reinterpret_cast<const Pixel*>(sourceRow);
  auto* to = reinterpret_cast<Pixel*>(out);
  constexpr int Lanes = 16 / sizeof(Pixel);
  int at = 0;
  for (std::size_t r = 0; r < runCount; ++r) {
    const Pixel p = in[runs[r].column];
    const int n = static_cast<int>(runs[r].count);
    const int covered = (n + Lanes - 1) / Lanes * Lanes;
    if (at + covered <= count) {
      const __m128i v = sizeof(Pixel) == 4 ? _mm_set1_epi32(static_cast<int>(p))
                                           : _mm_set1_epi16(static_cast<std::int16_t>(p));
      for (int k = 0; k < n; k += Lanes) _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at + k), v);
    } else {
      for (int k = 0; k < n; ++k) to[at + k] = p;
    }
    at += n;
  }
}
#endif

// The picture row target row y shows (y inside dest).
std::int64_t PictureRow(int y, const host::Rect& dest, int pictureHeight) {
  return static_cast<std::int64_t>(y - dest.y) * pictureHeight / dest.height;
}

bool Drawable(const host::Picture& picture, host::Rect dest, int bytesPerPixel) {
  return dest.width > 0 && dest.height > 0 && picture.width > 0 && picture.height > 0 &&
         (bytesPerPixel == 2 || bytesPerPixel == 4);
}

}  // namespace

Stretcher::Columns Stretcher::MapColumns(const host::Picture& picture, host::Rect dest, int targetWidth,
                                         bool drawable) {
  const int x0 = drawable ? std::clamp(dest.x, 0, std::max(targetWidth, 0)) : 0;
  const int x1 = drawable ? std::clamp(dest.x + dest.width, x0, std::max(targetWidth, 0)) : 0;
  if (x0 != x0_ || x1 != x1_ || dest.x != mapDestX_ || dest.width != mapDestWidth_ ||
      picture.width != mapPictureWidth_) {
    columns_.resize(static_cast<std::size_t>(x1 - x0));
    for (int x = x0; x < x1; ++x)
      columns_[static_cast<std::size_t>(x - x0)] = static_cast<std::uint32_t>(
          static_cast<std::int64_t>(x - dest.x) * picture.width / dest.width);
    x0_ = x0;
    x1_ = x1;
    // Enlarged, every picture column between the first and the last shown
    // is shown at least once, in order: the map is a list of runs.
    runs_.clear();
    if (dest.width >= picture.width)
      for (int x = x0; x < x1; ++x) {
        const std::uint32_t column = columns_[static_cast<std::size_t>(x - x0)];
        if (runs_.empty() || runs_.back().column != column)
          runs_.push_back(ColumnRun{column, 1});
        else
          ++runs_.back().count;
      }
    factor_ = 0;
    for (int k = 2; k <= 8; ++k)
      if (static_cast<std::int64_t>(dest.width) == std::int64_t(k) * picture.width && (x0 - dest.x) % k == 0)
        factor_ = k;
    mapDestX_ = dest.x;
    mapDestWidth_ = dest.width;
    mapPictureWidth_ = picture.width;
  }
  return Columns{x0, x1};
}

void Stretcher::StretchRow(const std::uint8_t* sourceRow, int bytesPerPixel, std::uint8_t* out) const {
#if STRETCH_SSE2
  const int count = x1_ - x0_;
  if (factor_ != 0 && count > 0) {
    // From picture column (x0 - dest.x) / factor, a whole pixel.
    const std::uint8_t* first = sourceRow + std::size_t(columns_[0]) * std::size_t(bytesPerPixel);
    if (factor_ == 2 && bytesPerPixel == 4)
      Doubled<std::uint32_t>(first, count, out);
    else if (factor_ == 2)
      Doubled<std::uint16_t>(first, count, out);
    else if (bytesPerPixel == 4)
      Multiplied<std::uint32_t>(factor_, first, count, out);
    else
      Multiplied<std::uint16_t>(factor_, first, count, out);
    return;
  }
  if (!runs_.empty()) {
    if (bytesPerPixel == 4)
      Runs<std::uint32_t>(sourceRow, runs_.data(), runs_.size(), count, out);
    else
      Runs<std::uint16_t>(sourceRow, runs_.data(), runs_.size(), count, out);
    return;
  }
#endif
  if (bytesPerPixel == 4)
    Span<std::uint32_t>(sourceRow, columns_.data(), x1_ - x0_, out);
  else
    Span<std::uint16_t>(sourceRow, columns_.data(), x1_ - x0_, out);
}

void Stretcher::Run(const host::Picture& picture, host::Rect dest, const Target& target) {
  const int bpp = target.bytesPerPixel;
  const std::size_t rowBytes = static_cast<std::size_t>(target.width) * static_cast<std::size_t>(bpp);
  auto* base = static_cast<std::uint8_t*>(target.pixels);
  const bool drawable = Drawable(picture, dest, bpp);
  const auto [x0, x1] = MapColumns(picture, dest, target.width, drawable);

  const std::uint8_t* previous = nullptr;  // the last row drawn, and its picture row
  std::int64_t previousRow = -1;
  for (int y = 0; y < target.height; ++y) {
    std::uint8_t* row = base + static_cast<std::ptrdiff_t>(y) * target.pitch;
    if (!drawable || x1 == x0 || y < dest.y || y >= dest.y + dest.height) {
      std::memset(row, 0, rowBytes);
      continue;
    }
    const std::int64_t sy = PictureRow(y, dest, picture.height);
    if (sy == previousRow) {
      // Enlarged pictures repeat rows: copy the one already stretched.
      std::memcpy(row, previous, rowBytes);
      continue;
    }
    const auto* source = static_cast<const std::uint8_t*>(picture.pixels) + sy * picture.pitch;
    std::memset(row, 0, static_cast<std::size_t>(x0) * static_cast<std::size_t>(bpp));
    StretchRow(source, bpp, row + static_cast<std::ptrdiff_t>(x0) * bpp);
    std::memset(row + static_cast<std::ptrdiff_t>(x1) * bpp, 0,
                static_cast<std::size_t>(target.width - x1) * static_cast<std::size_t>(bpp));
    previous = row;
    previousRow = sy;
  }
}

Stretcher::Columns Stretcher::StretchRows(const host::Picture& picture, host::Rect dest, int targetWidth,
                                          int targetHeight, const Target& strip, std::vector<RowCopy>& copies) {
  copies.clear();
  const int bpp = strip.bytesPerPixel;
  const bool drawable = Drawable(picture, dest, bpp) && strip.height >= picture.height;
  const Columns columns = MapColumns(picture, dest, targetWidth, drawable);
  if (columns.x1 == columns.x0 || strip.width < columns.x1 - columns.x0) return Columns{0, 0};
  const int y0 = std::clamp(dest.y, 0, std::max(targetHeight, 0));
  const int y1 = std::clamp(dest.y + dest.height, y0, std::max(targetHeight, 0));
  std::int64_t previousRow = -1;  // rows go down the picture: each is stretched once
  for (int y = y0; y < y1; ++y) {
    const std::int64_t sy = PictureRow(y, dest, picture.height);
    if (sy != previousRow) {
      StretchRow(static_cast<const std::uint8_t*>(picture.pixels) + sy * picture.pitch, bpp,
                 static_cast<std::uint8_t*>(strip.pixels) + sy * strip.pitch);
      previousRow = sy;
    }
    copies.push_back(RowCopy{y, static_cast<int>(sy)});
  }
  if (copies.empty()) return Columns{0, 0};
  return columns;
}

}  // namespace stretch
