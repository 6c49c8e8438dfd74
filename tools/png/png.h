// PNG encoding of 8-bit pictures, rows from the top, no interlace, every row
// unfiltered (filter type 0).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace png {

// How hard the pixel data is compressed; the pixels are the same either way.
enum class Compression {
  // Quick enough for video rates (libdeflate's fastest level where the
  // build found it, zlib's otherwise): demo-render's frames.
  Fast,
  // zlib level 9, the same bytes on every machine: the committed pictures.
  Smallest,
};

// `rgb` holds width x height pixels of 3 bytes. Empty when the sizes do not fit.
std::vector<std::uint8_t> EncodeRgb(int width, int height, std::span<const std::uint8_t> rgb,
                                    Compression compression = Compression::Fast);

// `indices` holds width x height palette indices; `palette` RGB triples
// (at most 256). Empty when the sizes do not fit.
std::vector<std::uint8_t> EncodeIndexed(int width, int height, std::span<const std::uint8_t> indices,
                                        std::span<const std::uint8_t> palette,
                                        Compression compression = Compression::Fast);

}  // namespace png
