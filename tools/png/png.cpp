#include "png.h"

#include <zlib.h>

#include <cstring>
#include <memory>
#include <string_view>

#ifdef PNG_WITH_LIBDEFLATE
#include <libdeflate.h>
#endif

namespace png {

namespace {

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void Chunk(std::vector<std::uint8_t>& out, std::string_view type, std::span<const std::uint8_t> data) {
  Put32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
  Put32(out, static_cast<std::uint32_t>(crc));
}

// The zlib stream of `raw` into `packed`; false when it cannot be made.
bool Deflate(const std::vector<std::uint8_t>& raw, Compression compression, std::vector<std::uint8_t>& packed) {
#ifdef PNG_WITH_LIBDEFLATE
  if (compression == Compression::Fast) {
    // Level 1 of libdeflate, whole buffer at once: about twice zlib's level 1
    // in speed, and smaller.
    struct Free {
      void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
    };
    thread_local const std::unique_ptr<libdeflate_compressor, Free> compressor(
        libdeflate_alloc_compressor(1));
    if (compressor == nullptr) return false;
    packed.resize(libdeflate_zlib_compress_bound(compressor.get(), raw.size()));
    packed.resize(
        libdeflate_zlib_compress(compressor.get(), raw.data(), raw.size(), packed.data(), packed.size()));
    return !packed.empty();
  }
#endif
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  packed.resize(packedSize);
  const int level = compression == Compression::Smallest ? 9 : 1;
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), level) != Z_OK)
    return false;
  packed.resize(packedSize);
  return true;
}

// `pixels` holds height rows of `rowBytes`; colour type 2 (RGB) or 3 (palette).
std::vector<std::uint8_t> Encode(int width, int height, int rowBytes, std::uint8_t colourType,
                                 std::span<const std::uint8_t> pixels, std::span<const std::uint8_t> palette,
                                 Compression compression) {
  // Each row: filter type 0 (none), then the pixels. Both buffers are kept
  // from call to call, so that a run of frames does not fault fresh pages in
  // for every one.
  thread_local std::vector<std::uint8_t> raw, packed;
  const std::size_t stride = static_cast<std::size_t>(rowBytes) + 1;
  raw.resize(stride * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = raw.data() + static_cast<std::size_t>(y) * stride;
    row[0] = 0;
    std::memcpy(row + 1, pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(rowBytes),
                static_cast<std::size_t>(rowBytes));
  }
  if (!Deflate(raw, compression, packed)) return {};

  std::vector<std::uint8_t> header;
  Put32(header, static_cast<std::uint32_t>(width));
  Put32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {8, colourType, 0, 0, 0});  // 8 bits, deflate, no filter choice, no interlace

  // The signature, then each chunk: 12 bytes around its data.
  std::vector<std::uint8_t> out;
  out.reserve(8 + 12 + header.size() + (colourType == 3 ? 12 + palette.size() : 0) + 12 + packed.size() + 12);
  out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Chunk(out, "IHDR", header);
  if (colourType == 3) Chunk(out, "PLTE", palette);
  Chunk(out, "IDAT", packed);
  Chunk(out, "IEND", {});
  return out;
}

bool Fits(int width, int height, std::size_t bytes, std::size_t bytesPerPixel) {
  return width > 0 && height > 0 &&
         bytes == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * bytesPerPixel;
}

}  // namespace

std::vector<std::uint8_t> EncodeRgb(int width, int height, std::span<const std::uint8_t> rgb,
                                    Compression compression) {
  if (!Fits(width, height, rgb.size(), 3)) return {};
  return Encode(width, height, width * 3, 2, rgb, {}, compression);
}

std::vector<std::uint8_t> EncodeIndexed(int width, int height, std::span<const std::uint8_t> indices,
                                        std::span<const std::uint8_t> palette, Compression compression) {
  if (!Fits(width, height, indices.size(), 1) || palette.empty() || palette.size() % 3 != 0 ||
      palette.size() > 256 * 3)
    return {};
  return Encode(width, height, width, 3, indices, palette, compression);
}

}  // namespace png
