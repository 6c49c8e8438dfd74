/*
 * Draws a picture scaled into a rectangle of a pixel buffer, zeroing every pixel around it. Run
 * clips the rectangle to the target's columns, then brings the column map up to date, then fills
 * the target row by row, handing each new picture row to Span. The map lives in the Stretcher
 * between calls, so calls on one object must not overlap.
 */
#include "sdl_stretch.h"

#include <algorithm>
#include <cstring>

namespace sdlhost {

namespace {

template <typename Pixel>
void Span(const std::uint8_t* sourceRow, const std::uint32_t* columns, int count, std::uint8_t* out) {
  const auto* in = reinterpret_cast<const Pixel*>(sourceRow);
  auto* to = reinterpret_cast<Pixel*>(out);
  for (int i = 0; i < count; ++i) to[i] = in[columns[i]];
}

}  // namespace

void Stretcher::Run(const host::Picture& picture, host::Rect dest, const Target& target) {
  const int bpp = target.bytesPerPixel;
  const std::size_t rowBytes = static_cast<std::size_t>(target.width) * static_cast<std::size_t>(bpp);
  auto* base = static_cast<std::uint8_t*>(target.pixels);
  const bool drawable = dest.width > 0 && dest.height > 0 && picture.width > 0 && picture.height > 0 &&
                        (bpp == 2 || bpp == 4);
  const int x0 = drawable ? std::clamp(dest.x, 0, target.width) : 0;
  // The lower bound x0 keeps the range from going negative: dest.x -50 with width 20 gives x0 = x1
  // = 0, an empty map.
  const int x1 = drawable ? std::clamp(dest.x + dest.width, x0, target.width) : 0;

  if (x0 != x0_ || x1 != x1_ || dest.x != mapDestX_ || dest.width != mapDestWidth_ ||
      picture.width != mapPictureWidth_) {
    columns_.resize(static_cast<std::size_t>(x1 - x0));
    // With dest.x -10, dest.width 640 and a 320-wide picture, x = 0 maps to 10 * 320 / 640 =
    // column 5. An undrawable call has no columns, so it never divides by a zero width.
    for (int x = x0; x < x1; ++x)
      columns_[static_cast<std::size_t>(x - x0)] = static_cast<std::uint32_t>(
          static_cast<std::int64_t>(x - dest.x) * picture.width / dest.width);
    x0_ = x0;
    x1_ = x1;
    mapDestX_ = dest.x;
    mapDestWidth_ = dest.width;
    mapPictureWidth_ = picture.width;
  }

  const std::uint8_t* previous = nullptr;  // the last row drawn, and its picture row
  std::int64_t previousRow = -1;
  for (int y = 0; y < target.height; ++y) {
    std::uint8_t* row = base + static_cast<std::ptrdiff_t>(y) * target.pitch;
    if (!drawable || x1 == x0 || y < dest.y || y >= dest.y + dest.height) {
      std::memset(row, 0, rowBytes);
      continue;
    }
    const std::int64_t sy = static_cast<std::int64_t>(y - dest.y) * picture.height / dest.height;
    // sy never decreases down the target, so comparing with the last row is enough. The copy
    // brings the zeroed sides along.
    if (sy == previousRow) {
      // Enlarged pictures repeat rows: copy the one already stretched.
      std::memcpy(row, previous, rowBytes);
      continue;
    }
    const auto* source = static_cast<const std::uint8_t*>(picture.pixels) + sy * picture.pitch;
    std::memset(row, 0, static_cast<std::size_t>(x0) * static_cast<std::size_t>(bpp));
    if (bpp == 4)
      Span<std::uint32_t>(source, columns_.data(), x1 - x0, row + static_cast<std::ptrdiff_t>(x0) * 4);
    else
      Span<std::uint16_t>(source, columns_.data(), x1 - x0, row + static_cast<std::ptrdiff_t>(x0) * 2);
    std::memset(row + static_cast<std::ptrdiff_t>(x1) * bpp, 0,
                static_cast<std::size_t>(target.width - x1) * static_cast<std::size_t>(bpp));
    previous = row;
    previousRow = sy;
  }
}

}  // namespace sdlhost
