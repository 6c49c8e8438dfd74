// A surface's pixel type and row table for a depth known when compiling,
// so that a scene's loops are written once for both depths.
#pragma once

#include <cstdint>
#include <type_traits>

#include "presentation/_surface.h"

template <int Depth>
using PixelOf = std::conditional_t<Depth == 16, std::uint16_t, std::uint32_t>;

template <int Depth>
PixelOf<Depth>* const* RowsOf(const CSurface& surface) {
  if constexpr (Depth == 16)
    return surface.Rows16;
  else
    return surface.Rows32;
}
