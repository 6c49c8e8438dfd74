// PNG encoding of 8-bit pictures, rows from the top, no interlace, zlib level 9.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace png {

// `rgb` holds width x height pixels of 3 bytes. Empty when the sizes do not fit.
std::vector<std::uint8_t> EncodeRgb(int width, int height, std::span<const std::uint8_t> rgb);

// `indices` holds width x height palette indices; `palette` RGB triples
// (at most 256). Empty when the sizes do not fit.
std::vector<std::uint8_t> EncodeIndexed(int width, int height, std::span<const std::uint8_t> indices,
                                        std::span<const std::uint8_t> palette);

}  // namespace png
