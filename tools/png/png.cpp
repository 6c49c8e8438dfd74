#include "png.h"

#include <zlib.h>

#include <string_view>

namespace png {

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

// `pixels` holds height rows of `rowBytes`; colour type 2 (RGB) or 3 (palette).
std::vector<std::uint8_t> Encode(int width, int height, int rowBytes, std::uint8_t colourType,
                                 std::span<const std::uint8_t> pixels, std::span<const std::uint8_t> palette) {
  std::vector<std::uint8_t> raw;  // each row: filter type 0 (none), then the pixels
  raw.reserve((static_cast<std::size_t>(rowBytes) + 1) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    const auto row = pixels.subspan(static_cast<std::size_t>(y) * static_cast<std::size_t>(rowBytes),
                                    static_cast<std::size_t>(rowBytes));
    raw.insert(raw.end(), row.begin(), row.end());
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) return {};
  packed.resize(packedSize);

  std::vector<std::uint8_t> header;
  Put32(header, static_cast<std::uint32_t>(width));
  Put32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {8, colourType, 0, 0, 0});  // 8 bits, deflate, no filter choice, no interlace

  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Chunk(out, "IHDR", header);
  if (colourType == 3) Chunk(out, "PLTE", std::vector<std::uint8_t>(palette.begin(), palette.end()));
  Chunk(out, "IDAT", packed);
  Chunk(out, "IEND", {});
  return out;
}

bool Fits(int width, int height, std::size_t bytes, std::size_t bytesPerPixel) {
  return width > 0 && height > 0 &&
         bytes == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * bytesPerPixel;
}

}  // namespace

std::vector<std::uint8_t> EncodeRgb(int width, int height, std::span<const std::uint8_t> rgb) {
  if (!Fits(width, height, rgb.size(), 3)) return {};
  return Encode(width, height, width * 3, 2, rgb, {});
}

std::vector<std::uint8_t> EncodeIndexed(int width, int height, std::span<const std::uint8_t> indices,
                                        std::span<const std::uint8_t> palette) {
  if (!Fits(width, height, indices.size(), 1) || palette.empty() || palette.size() % 3 != 0 ||
      palette.size() > 256 * 3)
    return {};
  return Encode(width, height, width, 3, indices, palette);
}

}  // namespace png
