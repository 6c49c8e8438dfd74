#pragma once
// PNG encoding of a picture, for looking at the pictures outside the program
// (documentation); the program itself uses only the BMP files.

#include <cstdint>
#include <vector>

#include "bmp.h"

namespace pictures {

// Indexed pictures become palette PNGs, 24-bit ones RGB PNGs (zlib level 9).
std::vector<std::uint8_t> EncodePng(const Picture& picture);

}  // namespace pictures
