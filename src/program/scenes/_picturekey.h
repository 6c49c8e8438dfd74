// What a table made from a picture was made from. Pictures are read-only
// once loaded, so the same surface object with the same pixel memory, depth
// and size holds the same picture; a lost screen loads new ones, and the
// tables made from the old ones are made again.
#pragma once

#include <cstdint>

#include "presentation/_pixelrows.h"
#include "presentation/_surface.h"

struct PictureKey {
  const void* surface;
  const void* pixels;
  std::int32_t depth;
  std::int32_t width;
  std::int32_t height;

  // The key of a surface that holds pixels at depth 16 or 32.
  static PictureKey Of(const CSurface& s) {
    const void* pixels = ForDepth(
        s.BitsPerPixel, [&]<int Depth>(DepthTag<Depth>) -> const void* { return RowsOf<Depth>(s)[0]; });
    return {&s, pixels, s.BitsPerPixel, s.Width, s.Height};
  }

  bool operator==(const PictureKey&) const = default;
};
