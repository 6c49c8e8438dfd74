// The one nearest-neighbour stretch of the hosts: the SDL host shows the
// program's picture in the window with it, the headless host captures its
// frames with it, so real and offline frames match. Plain memory in, plain
// memory out: no SDL here, so tests check it directly.
#pragma once

#include <cstdint>
#include <vector>

#include "host.h"

namespace stretch {

// Pixels to draw into: rows `pitch` bytes apart, 2 or 4 bytes a pixel.
struct Target {
  void* pixels;
  int width;
  int height;
  int pitch;
  int bytesPerPixel;
  std::uint32_t border = 0;  // every pixel Run draws outside dest (the low 16 bits at 2 bytes)
};

// Target row `targetY` shows row `stripRow` of a strip.
struct RowCopy {
  int targetY;
  int stripRow;
};

// Stretches pictures into a target, keeping the column map between calls
// (the destination rarely changes from one frame to the next).
//
// Target pixel (x, y) inside `dest` shows picture pixel
// ((x - dest.x) * width / dest.width, (y - dest.y) * height / dest.height),
// the quotients truncated; every other target pixel is 0 (black in both
// formats, unless the target names another border). `dest` may overhang
// the target, which clips it. The picture has the target's pixel size.
class Stretcher {
 public:
  // The stores a stretch is written with: the widest this processor has,
  // or SSE2's alone (what every x86-64 has), for the tests to compare.
  enum class Stores { Widest, Sse2 };
  explicit Stretcher(Stores stores = Stores::Widest);

  // The whole target, borders included.
  void Run(const host::Picture& picture, host::Rect dest, const Target& target);

  // The same image for a window system that copies rows itself, so that an
  // enlarged picture crosses to it once instead of row after row: each
  // picture row the target shows is stretched once into `strip` (picture
  // row r into strip row r, target column x0 at its first pixel; the strip
  // needs picture.height rows of at least x1 - x0 pixels), and `copies`
  // lists the target rows that show the picture in order, each with its
  // strip row. Those rows between columns x0 and x1 are the picture; every
  // other target pixel is black. Returns {x0, x1}; x0 == x1 when nothing of
  // the picture is seen.
  struct Columns {
    int x0;
    int x1;
  };
  Columns StretchRows(const host::Picture& picture, host::Rect dest, int targetWidth, int targetHeight,
                      const Target& strip, std::vector<RowCopy>& copies);

 private:
  Columns MapColumns(const host::Picture& picture, host::Rect dest, int targetWidth, bool drawable);
  // Target columns x0_..x1_ of one row from a picture row into out, and
  // into second too unless it is null.
  void StretchRow(const std::uint8_t* sourceRow, int bytesPerPixel, std::uint8_t* out,
                  std::uint8_t* second = nullptr) const;
  // One row with SSE2's stores, or the plain loop.
  void StretchNarrow(const std::uint8_t* sourceRow, int bytesPerPixel, std::uint8_t* out) const;

  std::vector<std::uint32_t> columns_;  // picture column for each target column from x0_
  int mapDestX_ = 0, mapDestWidth_ = 0, mapPictureWidth_ = 0, x0_ = 0, x1_ = 0;
  // The same map as runs when the picture is enlarged: picture column
  // column, shown by count consecutive target columns (at least 1). An
  // enlargement by a whole factor from a whole pixel is marked with it.
  struct ColumnRun {
    std::uint32_t column;
    std::uint32_t count;
  };
  std::vector<ColumnRun> runs_;
  int factor_ = 0;  // 2 to 8, or 0
  bool wide_ = false;  // AVX2's stores for the whole factors
};

}  // namespace stretch
