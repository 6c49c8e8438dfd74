// The nearest-neighbour stretch that shows a picture in the window. Plain
// memory in, plain memory out: no SDL here, so tests check it directly.
#pragma once

#include <cstdint>
#include <vector>

#include "host.h"

namespace sdlhost {

// Pixels to draw into: rows `pitch` bytes apart, 2 or 4 bytes a pixel.
struct Target {
  void* pixels;
  int width;
  int height;
  int pitch;
  int bytesPerPixel;
};

// Stretches pictures into a target, keeping the column map between calls
// (the destination rarely changes from one frame to the next).
class Stretcher {
 public:
  // Target pixel (x, y) inside `dest` shows picture pixel
  // ((x - dest.x) * width / dest.width, (y - dest.y) * height / dest.height),
  // the quotients truncated; every other target pixel becomes 0 (black in
  // both formats). `dest` may overhang the target, which clips it. The
  // picture has the target's pixel size.
  void Run(const host::Picture& picture, host::Rect dest, const Target& target);

 private:
  std::vector<std::uint32_t> columns_;  // picture column for each target column from x0_
  int mapDestX_ = 0, mapDestWidth_ = 0, mapPictureWidth_ = 0, x0_ = 0, x1_ = 0;
};

}  // namespace sdlhost
