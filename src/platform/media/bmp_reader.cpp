/*
 * Parses a BMP held in memory in one pass: fixed header fields, then palette, then pixel rows,
 * each located by offsets the earlier parts supplied. Each stage is bounds-checked before its
 * bytes are read, because the little-endian helpers index the span unchecked. The first failed
 * check returns nothing, so a caller never receives a partly filled Image.
 */
#include "bmp_reader.h"

#include <cstring>

namespace portable::bmp {
namespace {

constexpr std::size_t FileHeaderSize = 14;
constexpr std::uint32_t InfoHeaderSize = 40;  // BITMAPINFOHEADER; later headers extend it
constexpr std::uint32_t Uncompressed = 0;     // BI_RGB

std::uint32_t U16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
  // The low half comes first: bytes 36 00 00 00 read as 0x36, which is 54.
  return U16(b, at) | (U16(b, at + 2) << 16);
}

std::int32_t S32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::int32_t>(U32(b, at));
}

}  // namespace

std::optional<Image> Read(std::span<const std::uint8_t> file) {
  // All offsets are checked in 64 bits, so no sum of two 32-bit fields wraps.
  const std::uint64_t size = file.size();
  // These 54 bytes cover each fixed field read below, the last of which ends at offset 50.
  if (size < FileHeaderSize + InfoHeaderSize) return std::nullopt;
  if (file[0] != 'B' || file[1] != 'M') return std::nullopt;

  const std::uint64_t pixelsAt = U32(file, 10);
  const std::uint64_t headerSize = U32(file, 14);
  if (headerSize < InfoHeaderSize || FileHeaderSize + headerSize > size) return std::nullopt;

  const std::int64_t width = S32(file, 18);
  const std::int64_t storedHeight = S32(file, 22);
  const std::uint32_t planes = U16(file, 26);
  const std::uint32_t bitCount = U16(file, 28);
  const std::uint32_t compression = U32(file, 30);
  const std::uint32_t coloursUsed = U32(file, 46);

  // A negative height marks rows stored top row first.
  const bool topDown = storedHeight < 0;
  // Negating in 64 bits keeps a stored height of -2^31 from overflowing; the MaxSide test then
  // refuses it.
  const std::int64_t height = topDown ? -storedHeight : storedHeight;
  if (width < 1 || width > MaxSide || height < 1 || height > MaxSide) return std::nullopt;
  if (planes != 1 || compression != Uncompressed) return std::nullopt;
  if (bitCount != 8 && bitCount != 24) return std::nullopt;

  Image image;
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.bitsPerPixel = static_cast<int>(bitCount);

  // The palette follows the info header and must end before the pixels.
  std::uint64_t tableEnd = FileHeaderSize + headerSize;
  if (bitCount == 8) {
    // A count of 0 stands for the full 256 entries. The field is ignored for 24-bit files.
    const std::uint64_t colours = coloursUsed == 0 ? 256 : coloursUsed;
    if (colours > 256) return std::nullopt;
    const std::uint64_t tableAt = tableEnd;
    tableEnd += colours * 4;
    if (tableEnd > pixelsAt || tableEnd > size) return std::nullopt;
    image.palette.resize(static_cast<std::size_t>(colours));
    for (std::size_t i = 0; i < image.palette.size(); ++i) {
      const std::size_t at = static_cast<std::size_t>(tableAt) + i * 4;  // blue, green, red, unused
      image.palette[i] = Colour{file[at + 2], file[at + 1], file[at]};
    }
  }
  // For 24-bit files tableEnd is still the end of the header. A gap before the pixels is accepted,
  // an overlap is not.
  if (pixelsAt < tableEnd) return std::nullopt;

  // Rows are padded to whole 32-bit words.
  const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bitCount + 31) / 32 * 4;
  const std::uint64_t rowBytes = static_cast<std::uint64_t>(width) * bitCount / 8;
  // The last row's padding must be present too. With both sides capped by MaxSide the product
  // stays below 2^30, so the int and size conversions below lose nothing.
  if (pixelsAt + stride * static_cast<std::uint64_t>(height) > size) return std::nullopt;

  image.stride = static_cast<int>(stride);
  // Zero-filled because only rowBytes are copied per row; the file's padding bytes never reach the
  // picture.
  image.bits.assign(static_cast<std::size_t>(stride * static_cast<std::uint64_t>(height)), 0);
  for (std::int64_t y = 0; y < height; ++y) {
    // Bottom-up files are flipped here: with height 3, output row 0 comes from stored row 2.
    const std::int64_t stored = topDown ? y : height - 1 - y;
    const std::uint8_t* from = file.data() + pixelsAt + static_cast<std::uint64_t>(stored) * stride;
    std::uint8_t* to = image.bits.data() + static_cast<std::uint64_t>(y) * stride;
    std::memcpy(to, from, static_cast<std::size_t>(rowBytes));
    if (bitCount == 8) {
      // At 8 bits rowBytes equals the width, so each pixel is tested and padding is not. Image::At
      // relies on this, as it looks up the palette without a check of its own.
      for (std::uint64_t x = 0; x < rowBytes; ++x)
        if (to[x] >= image.palette.size()) return std::nullopt;
    }
  }
  return image;
}

}  // namespace portable::bmp
