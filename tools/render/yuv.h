// RGB frames as the planes a video encoder takes, in BT.709's limited range
// (16.16 fixed point): Y = 16 + 219/255 (0.2126 R + 0.7152 G + 0.0722 B),
// Cb and Cr 128 + 224/255 of the colour differences.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/_simd.h"

namespace render {

// Bytes of a 4:2:0 frame of width x height, an odd size padded to even.
std::size_t Yuv420Bytes(int width, int height);

// `rgb` (width x height, 3 bytes a pixel) as 4:2:0 planes, each chroma
// sample from the mean of its 2 x 2 pixels; pixels beyond an odd edge are
// black. `yuv` holds Yuv420Bytes(width, height), every byte written.
void ToYuv420(const std::uint8_t* rgb, int width, int height, std::uint8_t* yuv, Loops loops = Loops::Vector);

// The same as 4:4:4 planes, 3 bytes a pixel: each pixel keeps its colour.
void ToYuv444(const std::uint8_t* rgb, int width, int height, std::uint8_t* yuv);

}  // namespace render
