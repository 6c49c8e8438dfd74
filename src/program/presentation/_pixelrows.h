// A surface's pixel type and row table for a depth known when compiling,
// and the one place where a surface's depth, known only when running, picks
// it: every loop over pixels is written once for both depths.
#pragma once

#include <cstdint>
#include <type_traits>

template <int Depth>
using PixelOf = std::conditional_t<Depth == 16, std::uint16_t, std::uint32_t>;

// The depth as a constant, for a generic body: `[&]<int Depth>(DepthTag<Depth>) {...}`.
template <int Depth>
using DepthTag = std::integral_constant<int, Depth>;

// The surface's row table at Depth (Surface is CSurface, which uses this
// header, so it is named by a parameter). Rows of a const surface are
// still rows of pixels that may be written.
template <int Depth, typename Surface>
auto& RowsOf(Surface& surface) {
  if constexpr (Depth == 16)
    return surface.Rows16;
  else
    return surface.Rows32;
}

// body(DepthTag<16>{}) at depth 16, body(DepthTag<32>{}) at depth 32. At any
// other depth there are no pixels to touch: the body is not called and the
// result is its type's zero (nothing for a body that returns nothing).
template <typename Body>
auto ForDepth(std::int32_t bitsPerPixel, Body&& body) -> decltype(body(DepthTag<32>{})) {
  if (bitsPerPixel == 16) return body(DepthTag<16>{});
  if (bitsPerPixel == 32) return body(DepthTag<32>{});
  return decltype(body(DepthTag<32>{}))();
}
