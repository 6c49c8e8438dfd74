#include "stretch.h"

#include <algorithm>
#include <cstring>

namespace stretch {

namespace {

template <typename Pixel>
void Span(const std::uint8_t* sourceRow, const std::uint32_t* columns, int count, std::uint8_t* out) {
  const auto* in = reinterpret_cast<const Pixel*>(sourceRow);
  auto* to = reinterpret_cast<Pixel*>(out);
  for (int i = 0; i < count; ++i) to[i] = in[columns[i]];
}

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
    mapDestX_ = dest.x;
    mapDestWidth_ = dest.width;
    mapPictureWidth_ = picture.width;
  }
  return Columns{x0, x1};
}

void Stretcher::StretchRow(const std::uint8_t* sourceRow, int bytesPerPixel, std::uint8_t* out) const {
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
