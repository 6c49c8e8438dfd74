/*
 * Turns a picture's colour structs into packed bytes and hands them to the png library, choosing
 * palette or RGB by bit depth.
 */
#include "png.h"

#include <stdexcept>

#include "png/png.h"

namespace pictures {

namespace {

std::vector<std::uint8_t> Flatten(const std::vector<Rgb>& colours) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(colours.size() * 3);
  for (const Rgb& c : colours) bytes.insert(bytes.end(), {c.r, c.g, c.b});
  return bytes;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const Picture& p) {
  std::vector<std::uint8_t> out;
  if (p.bitsPerPixel == 8)
    out = png::EncodeIndexed(p.width, p.height, p.indices, Flatten(p.palette),
                             png::Compression::Smallest);
  else if (p.bitsPerPixel == 24)
    out = png::EncodeRgb(p.width, p.height, Flatten(p.colours), png::Compression::Smallest);
  // Still empty for any depth but 8 or 24, and when the encoder refuses: pixel count not width x
  // height, or a palette without 1 to 256 colours.
  if (out.empty()) throw std::invalid_argument("picture cannot be written as PNG");
  return out;
}

}  // namespace pictures
