// RGB frames as the planes a video encoder takes, in BT.709's limited range
// (16.16 fixed point): Y = 16 + 219/255 (0.2126 R + 0.7152 G + 0.0722 B),
// Cb and Cr 128 + 224/255 of the colour differences.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host.h"
#include "runtime/_simd.h"

namespace render {

// Which loops the general conversion runs: the vector ones (the scalar ones
// where the target has no SSE2) or the scalar ones, for the tests to compare.
enum class Loops { Vector, Scalar };

// Bytes of a 4:2:0 frame of width x height, an odd size padded to even.
std::size_t Yuv420Bytes(int width, int height);

// `rgb` (width x height, 3 bytes a pixel) as 4:2:0 planes, each chroma
// sample from the mean of its 2 x 2 pixels; pixels beyond an odd edge are
// black. `yuv` holds Yuv420Bytes(width, height), every byte written.
void ToYuv420(const std::uint8_t* rgb, int width, int height, std::uint8_t* yuv, Loops loops = Loops::Vector);

// Where a client image shows the back buffer whole: its `columns` x `rows`
// pixels as `multiple` x `multiple` blocks from (left, top), black around
// them, as the hosts' whole-multiple stretch paints it.
struct BlockLayout {
  int left = 0;
  int top = 0;
  int multiple = 0;
  int columns = 0;
  int rows = 0;
};

// Whether BlocksToYuv420 takes a width x height image of that layout: an
// even size, an even multiple at an even place, inside the image. Then
// every 2 x 2 chroma sample lies inside one block or the black.
bool ConvertsAsBlocks(const BlockLayout& layout, int width, int height);

// The loops of BlocksToYuv420: the widest the processor has (AVX-512,
// chosen at run time; without it, ToYuv420's SSE2 loop for 2 x 2 blocks), or
// the portable ones every target runs.
enum class BlockLoops { Widest, Portable };
// What BlockLoops::Widest runs here, for the benchmarks to say.
const char* WidestBlockLoops();

// ToYuv420's bytes for such an image, from one pixel a block: its luma
// fills the block, its chroma the block's samples (the mean of four equal
// pixels is that pixel), and the black around it is black. 1 / multiple^2
// of the arithmetic; the rest is rows of repeated bytes.
void BlocksToYuv420(const std::uint8_t* rgb, int width, int height, const BlockLayout& layout, std::uint8_t* yuv,
                    BlockLoops loops = BlockLoops::Widest);

// Whether BackBufferToYuv420 takes `picture` in that layout: its size the
// layout's columns x rows, at 16 or 32 bits.
bool TakesBackBuffer(const host::Picture& picture, const BlockLayout& layout);

// Whether, with BlockLoops::Widest here, the back buffer is the quicker
// source for blocks of `multiple`: everywhere but 2 x 2 blocks without
// AVX-512, where ToYuv420's SSE2 loop on the client image is quicker.
bool BackBufferIsQuicker(int multiple);

// BlocksToYuv420's bytes for the client image that shows `picture` (the back
// buffer, 5-6-5 or 0x00RRGGBB, as a host is handed it) in that layout, made
// from the picture itself: each pixel widened to RGB as the hosts' stretch
// widens it (host::From565, the low 24 bits), so the client image need not
// be painted, and a third (depth 16) or two thirds (32) of the bytes that
// BlocksToYuv420 reads of it are read.
void BackBufferToYuv420(const host::Picture& picture, int width, int height, const BlockLayout& layout,
                        std::uint8_t* yuv, BlockLoops loops = BlockLoops::Widest);

// The same as 4:4:4 planes, 3 bytes a pixel: each pixel keeps its colour.
void ToYuv444(const std::uint8_t* rgb, int width, int height, std::uint8_t* yuv);

}  // namespace render
