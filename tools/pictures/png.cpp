#include "png.h"

#include <zlib.h>

#include <stdexcept>
#include <string_view>

namespace pictures {

namespace {

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void Chunk(std::vector<std::uint8_t>& out, std::string_view type, const std::vector<std::uint8_t>& data) {
  Put32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
  Put32(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const Picture& p) {
  const bool indexed = p.bitsPerPixel == 8;
  if (p.width <= 0 || p.height <= 0 || (!indexed && p.bitsPerPixel != 24))
    throw std::invalid_argument("picture cannot be written as PNG");

  std::vector<std::uint8_t> raw;  // each row: filter type 0, then the pixels
  for (int y = 0; y < p.height; ++y) {
    raw.push_back(0);
    for (int x = 0; x < p.width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * p.width + x;
      if (indexed) {
        raw.push_back(p.indices.at(i));
      } else {
        raw.push_back(p.colours.at(i).r);
        raw.push_back(p.colours.at(i).g);
        raw.push_back(p.colours.at(i).b);
      }
    }
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
    throw std::runtime_error("zlib could not compress the picture");
  packed.resize(packedSize);

  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  Put32(header, static_cast<std::uint32_t>(p.width));
  Put32(header, static_cast<std::uint32_t>(p.height));
  header.push_back(8);                // bits per channel or index
  header.push_back(indexed ? 3 : 2);  // palette or RGB
  header.push_back(0);                // deflate
  header.push_back(0);                // adaptive filtering
  header.push_back(0);                // no interlace
  Chunk(out, "IHDR", header);
  if (indexed) {
    std::vector<std::uint8_t> palette;
    for (const Rgb& c : p.palette) {
      palette.push_back(c.r);
      palette.push_back(c.g);
      palette.push_back(c.b);
    }
    Chunk(out, "PLTE", palette);
  }
  Chunk(out, "IDAT", packed);
  Chunk(out, "IEND", {});
  return out;
}

}  // namespace pictures
