#include "stretch.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>

// SSE2 intrinsics where the target has them, nothing wider (the same file
// builds for the browser); the plain loop elsewhere, and for every map the
// vector ones do not cover.
#include "platform/simd.h"

// On x86-64 the whole factors also have a loop in the compiler's portable
// 32-byte vectors, built for AVX2 and chosen at run time when the processor
// has it. Stores bound a stretch into memory, and half as many of them,
// twice as wide, take a fifth to a quarter less time at 640 x 400 x 4.
#if DEMO_HAVE_SSE2 && defined(__x86_64__) && defined(__GNUC__)
#define STRETCH_WIDE 1
#else
#define STRETCH_WIDE 0
#endif

namespace stretch {

namespace {

template <typename Pixel>
void Span(const std::uint8_t* sourceRow, const std::uint32_t* columns, int count, std::uint8_t* out) {
  const auto* in = reinterpret_cast<const Pixel*>(sourceRow);
  auto* to = reinterpret_cast<Pixel*>(out);
  for (int i = 0; i < count; ++i) to[i] = in[columns[i]];
}

#if DEMO_HAVE_SSE2
// Store j of a group shows, in its 32-bit lane l, the group's element
// (4j + l) / K: the shuffle that builds it from the four loaded elements.
// A constant rather than a call, so that an unoptimised build sees the
// immediate too; in parentheses, since the shuffle may be a macro.
template <int K, int J>
constexpr int GroupLanes = (4 * J + 0) / K | (4 * J + 1) / K << 2 | (4 * J + 2) / K << 4 | (4 * J + 3) / K << 6;

// Stores J to Count - 1 of a group.
template <int K, int J, int Count>
void StoreGroup(__m128i elements, std::uint8_t* out) {
  if constexpr (J < Count) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out) + J, _mm_shuffle_epi32(elements, (GroupLanes<K, J>)));
    StoreGroup<K, J + 1, Count>(elements, out);
  }
}

// An exact enlargement by K in 32-bit elements: target pixels Ki to
// Ki + K - 1 show picture pixel i. Four picture pixels make K whole
// vectors, each one shuffle of them, so every byte is stored once. A
// 16-bit pixel doubled is one 32-bit element, so an even factor there is
// half of it in elements.
template <typename Pixel, int K>
void Enlarged(const std::uint8_t* sourceRow, int count, std::uint8_t* out) {
  const auto* in = reinterpret_cast<const Pixel*>(sourceRow);
  auto* to = reinterpret_cast<Pixel*>(out);
  constexpr int Times = sizeof(Pixel) == 4 ? K : K / 2;  // elements per picture pixel
  constexpr int Group = 4 * K;                           // target pixels from four picture pixels
  int x = 0;
  if constexpr (sizeof(Pixel) == 4) {
    for (; x + Group <= count; x += Group) {
      const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x / K));
      StoreGroup<Times, 0, Times>(four, reinterpret_cast<std::uint8_t*>(to + x));
    }
  } else {
    // A load holds eight pixels: two groups.
    for (; x + 2 * Group <= count; x += 2 * Group) {
      const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x / K));
      StoreGroup<Times, 0, Times>(_mm_unpacklo_epi16(eight, eight), reinterpret_cast<std::uint8_t*>(to + x));
      StoreGroup<Times, 0, Times>(_mm_unpackhi_epi16(eight, eight), reinterpret_cast<std::uint8_t*>(to + x + Group));
    }
  }
  for (; x < count; ++x) to[x] = in[x / K];
}

// An exact enlargement by an odd K at 16 bits: target pixels Ki to
// Ki + K - 1 show picture pixel i, written as whole vectors with the last
// overhanging into the next pixel's, which overwrites it.
template <int K>
void Multiplied16(const std::uint8_t* sourceRow, int count, std::uint8_t* out) {
  const auto* in = reinterpret_cast<const std::uint16_t*>(sourceRow);
  auto* to = reinterpret_cast<std::uint16_t*>(out);
  constexpr int Lanes = 8;
  constexpr int Stores = (K + Lanes - 1) / Lanes;
  int i = 0;
  for (; i * K + Stores * Lanes <= count; ++i) {
    const __m128i v = _mm_set1_epi16(static_cast<std::int16_t>(in[i]));
    for (int s = 0; s < Stores; ++s) _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i * K + s * Lanes), v);
  }
  for (int x = i * K; x < count; ++x) to[x] = in[x / K];
}

template <typename Pixel>
void Multiplied(int factor, const std::uint8_t* sourceRow, int count, std::uint8_t* out) {
  if constexpr (sizeof(Pixel) == 4) {
    switch (factor) {
      case 2: Enlarged<Pixel, 2>(sourceRow, count, out); break;
      case 3: Enlarged<Pixel, 3>(sourceRow, count, out); break;
      case 4: Enlarged<Pixel, 4>(sourceRow, count, out); break;
      case 5: Enlarged<Pixel, 5>(sourceRow, count, out); break;
      case 6: Enlarged<Pixel, 6>(sourceRow, count, out); break;
      case 7: Enlarged<Pixel, 7>(sourceRow, count, out); break;
      default: Enlarged<Pixel, 8>(sourceRow, count, out); break;
    }
  } else {
    switch (factor) {
      case 2: Enlarged<Pixel, 2>(sourceRow, count, out); break;
      case 3: Multiplied16<3>(sourceRow, count, out); break;
      case 4: Enlarged<Pixel, 4>(sourceRow, count, out); break;
      case 5: Multiplied16<5>(sourceRow, count, out); break;
      case 6: Enlarged<Pixel, 6>(sourceRow, count, out); break;
      case 7: Multiplied16<7>(sourceRow, count, out); break;
      default: Enlarged<Pixel, 8>(sourceRow, count, out); break;
    }
  }
}

#if STRETCH_WIDE
typedef std::uint32_t Wide32 __attribute__((vector_size(32)));
typedef std::uint16_t Wide16 __attribute__((vector_size(32)));

// Store j of a group: lane l shows the group's pixel (Lanes j + l) / K.
template <int K, int J, typename Vector, std::size_t... L>
[[gnu::always_inline, gnu::target("avx2")]] inline Vector Spread(Vector pixels, std::index_sequence<L...>) {
  constexpr int Lanes = sizeof...(L);
  return __builtin_shufflevector(pixels, pixels, ((Lanes * J + static_cast<int>(L)) / K)...);
}

template <int K, int J, typename Vector>
[[gnu::always_inline, gnu::target("avx2")]] inline void StoreWide(Vector pixels, std::uint8_t* out, std::uint8_t* second) {
  if constexpr (J < K) {
    constexpr std::size_t Lanes = sizeof(Vector) / sizeof(pixels[0]);
    const Vector v = Spread<K, J>(pixels, std::make_index_sequence<Lanes>{});
    std::memcpy(out + J * sizeof v, &v, sizeof v);
    if (second != nullptr) std::memcpy(second + J * sizeof v, &v, sizeof v);
    StoreWide<K, J + 1>(pixels, out, second);
  }
}

// Enlarged, for a processor with AVX2, into one target row or two that show
// the same picture row: both from the same registers, so the second is not
// read back from the first.
template <typename Pixel, int K>
[[gnu::target("avx2")]] void EnlargedWide(const std::uint8_t* sourceRow, int count, std::uint8_t* out,
                                          std::uint8_t* second) {
  using Vector = std::conditional_t<sizeof(Pixel) == 4, Wide32, Wide16>;
  constexpr int Lanes = sizeof(Vector) / sizeof(Pixel);
  constexpr int Group = Lanes * K;  // target pixels from one load
  const auto* in = reinterpret_cast<const Pixel*>(sourceRow);
  int x = 0;
  for (; x + Group <= count; x += Group) {
    Vector pixels;
    std::memcpy(&pixels, in + x / K, sizeof pixels);
    StoreWide<K, 0>(pixels, out + x * sizeof(Pixel), second == nullptr ? nullptr : second + x * sizeof(Pixel));
  }
  for (; x < count; ++x) {
    const Pixel p = in[x / K];
    std::memcpy(out + x * sizeof(Pixel), &p, sizeof p);
    if (second != nullptr) std::memcpy(second + x * sizeof(Pixel), &p, sizeof p);
  }
}

template <typename Pixel>
void MultipliedWide(int factor, const std::uint8_t* sourceRow, int count, std::uint8_t* out, std::uint8_t* second) {
  switch (factor) {
    case 2: EnlargedWide<Pixel, 2>(sourceRow, count, out, second); break;
    case 3: EnlargedWide<Pixel, 3>(sourceRow, count, out, second); break;
    case 4: EnlargedWide<Pixel, 4>(sourceRow, count, out, second); break;
    case 5: EnlargedWide<Pixel, 5>(sourceRow, count, out, second); break;
    case 6: EnlargedWide<Pixel, 6>(sourceRow, count, out, second); break;
    case 7: EnlargedWide<Pixel, 7>(sourceRow, count, out, second); break;
    default: EnlargedWide<Pixel, 8>(sourceRow, count, out, second); break;
  }
}

bool HasAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();  // in case a stretcher is made before the program's constructors ran
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}
#endif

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

// The picture rows target rows y, y + 1, ... show, from a first y inside
// dest: (y - dest.y) * height / dest.height, stepped by adding, since a
// division a row costs more than a short row's copy.
class PictureRows {
 public:
  PictureRows(int y, const host::Rect& dest, int pictureHeight)
      : height_(dest.height), whole_(pictureHeight / dest.height), part_(pictureHeight % dest.height) {
    const std::int64_t n = static_cast<std::int64_t>(y - dest.y) * pictureHeight;
    row_ = n / height_;
    rest_ = n % height_;
  }
  std::int64_t Row() const { return row_; }
  void Next() {
    row_ += whole_;
    rest_ += part_;
    if (rest_ >= height_) {
      rest_ -= height_;
      ++row_;
    }
  }

 private:
  std::int64_t height_, whole_, part_, row_, rest_;
};

// The target rows inside dest, [y0, y1).
std::pair<int, int> RowsInside(const host::Rect& dest, int targetHeight) {
  const int y0 = std::clamp(dest.y, 0, std::max(targetHeight, 0));
  return {y0, std::clamp(dest.y + dest.height, y0, std::max(targetHeight, 0))};
}

// `pixels` pixels from out, each `value`.
void Fill(std::uint8_t* out, std::size_t pixels, int bytesPerPixel, std::uint32_t value) {
  if (value == 0) {
    std::memset(out, 0, pixels * static_cast<std::size_t>(bytesPerPixel));
  } else if (bytesPerPixel == 4) {
    std::fill_n(reinterpret_cast<std::uint32_t*>(out), pixels, value);
  } else {
    std::fill_n(reinterpret_cast<std::uint16_t*>(out), pixels, static_cast<std::uint16_t>(value));
  }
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

Stretcher::Stretcher(Stores stores) {
#if STRETCH_WIDE
  wide_ = stores == Stores::Widest && HasAvx2();
#else
  static_cast<void>(stores);
#endif
}

void Stretcher::StretchRow(const std::uint8_t* sourceRow, int bytesPerPixel, std::uint8_t* out,
                           std::uint8_t* second) const {
#if STRETCH_WIDE
  const int count = x1_ - x0_;
  if (wide_ && factor_ != 0 && count > 0) {
    // From picture column (x0 - dest.x) / factor, a whole pixel.
    const std::uint8_t* first = sourceRow + std::size_t(columns_[0]) * std::size_t(bytesPerPixel);
    if (bytesPerPixel == 4)
      MultipliedWide<std::uint32_t>(factor_, first, count, out, second);
    else
      MultipliedWide<std::uint16_t>(factor_, first, count, out, second);
    return;
  }
#endif
  StretchNarrow(sourceRow, bytesPerPixel, out);
  if (second != nullptr) std::memcpy(second, out, std::size_t(x1_ - x0_) * std::size_t(bytesPerPixel));
}

void Stretcher::StretchNarrow(const std::uint8_t* sourceRow, int bytesPerPixel, std::uint8_t* out) const {
#if DEMO_HAVE_SSE2
  const int count = x1_ - x0_;
  if (factor_ != 0 && count > 0) {
    // From picture column (x0 - dest.x) / factor, a whole pixel.
    const std::uint8_t* first = sourceRow + std::size_t(columns_[0]) * std::size_t(bytesPerPixel);
    if (bytesPerPixel == 4)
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

  auto borderRows = [&](int from, int to) {
    for (int y = from; y < to; ++y)
      Fill(base + static_cast<std::ptrdiff_t>(y) * target.pitch, std::size_t(target.width), bpp, target.border);
  };
  if (!drawable || x1 == x0) {
    borderRows(0, target.height);
    return;
  }
  const auto [y0, y1] = RowsInside(dest, target.height);
  borderRows(0, y0);
  const std::size_t leftBytes = static_cast<std::size_t>(x0) * static_cast<std::size_t>(bpp);
  const std::size_t rightPixels = static_cast<std::size_t>(target.width - x1);
  const std::uint8_t* previous = nullptr;  // the last row drawn, and its picture row
  std::int64_t previousRow = -1;
  PictureRows rows(y0, dest, picture.height);
  for (int y = y0; y < y1; ++y, rows.Next()) {
    std::uint8_t* row = base + static_cast<std::ptrdiff_t>(y) * target.pitch;
    const std::int64_t sy = rows.Row();
    if (sy == previousRow) {
      // Enlarged pictures repeat rows: copy the one already stretched.
      std::memcpy(row, previous, rowBytes);
      continue;
    }
    // When the next row shows the same picture row, both are written at once.
    PictureRows next = rows;
    next.Next();
    std::uint8_t* second = y + 1 < y1 && next.Row() == sy ? row + target.pitch : nullptr;
    for (std::uint8_t* r : {row, second}) {
      if (r == nullptr) continue;
      if (x0 != 0) Fill(r, std::size_t(x0), bpp, target.border);
      if (rightPixels != 0) Fill(r + static_cast<std::ptrdiff_t>(x1) * bpp, rightPixels, bpp, target.border);
    }
    const auto* source = static_cast<const std::uint8_t*>(picture.pixels) + sy * picture.pitch;
    StretchRow(source, bpp, row + leftBytes, second == nullptr ? nullptr : second + leftBytes);
    previous = row;
    previousRow = sy;
    if (second != nullptr) {
      ++y;
      rows = next;
    }
  }
  borderRows(y1, target.height);
}

Stretcher::Columns Stretcher::StretchRows(const host::Picture& picture, host::Rect dest, int targetWidth,
                                          int targetHeight, const Target& strip, std::vector<RowCopy>& copies) {
  copies.clear();
  const int bpp = strip.bytesPerPixel;
  const bool drawable = Drawable(picture, dest, bpp) && strip.height >= picture.height;
  const Columns columns = MapColumns(picture, dest, targetWidth, drawable);
  if (columns.x1 == columns.x0 || strip.width < columns.x1 - columns.x0) return Columns{0, 0};
  const auto [y0, y1] = RowsInside(dest, targetHeight);
  std::int64_t previousRow = -1;  // rows go down the picture: each is stretched once
  PictureRows rows(y0, dest, picture.height);
  for (int y = y0; y < y1; ++y, rows.Next()) {
    const std::int64_t sy = rows.Row();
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
