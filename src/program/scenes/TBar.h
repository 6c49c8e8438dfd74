// CBar: a long square bar twisting along its length, its faces cut by a
// stencil word.
#pragma once

#include <cstdint>
#include <vector>

#include "presentation/_display.h"
#include "presentation/_window.h"
#include "scenes/_picturekey.h"

class CBar {
 public:
  // Tables of the stencil, unchanged from frame to frame. Each column's
  // runs of stencil rows i0 <= i < i1 that are 0 (where the face shows); and
  // for each span of up to SpanTableSize - 1 rows, the screen row
  // floor(i x span / n) where stencil row i begins. Screen row k of a span
  // takes stencil row ceil((k + 1) n / span) - 1, which is at least i exactly
  // when k >= floor(i x span / n): a run of stencil rows is a run of screen
  // rows. Made at the first span after Prepare and again whenever the
  // stencil changes.
  static constexpr std::int32_t SpanTableSize = 256;
  PictureKey TableSource;
  std::vector<std::uint8_t> Runs;         // i0, i1 pairs, column by column
  std::vector<std::int32_t> ColumnRuns;   // column x's pairs: ColumnRuns[x] to ColumnRuns[x + 1]
  std::vector<std::uint8_t> RunRows;      // span s, stencil row i at s * (n + 1) + i

  void Prepare(CWindow* window, CDisplay* display);
  bool Run(CWindow* window, CDisplay* display, std::int32_t seconds);
  // One frame body for the given frame counter (1 for the first frame).
  void DrawFrame(CDisplay& display, double frameCounter);
  void DrawSpan(CDisplay& display, std::int32_t column, std::int32_t top, std::int32_t bottom,
                std::uint32_t colour);

 private:
  void BuildTables(const CSurface& stencil, const PictureKey& source);
};
