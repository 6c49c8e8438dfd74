// CBar: a long square bar twisting along its length, its faces cut by a
// stencil word.
#pragma once

#include <cstdint>

#include "../presentation/_display.h"
#include "../presentation/_window.h"

class CBar {
 public:
  void Prepare(CWindow* window, CDisplay* display);
  bool Run(CWindow* window, CDisplay* display, std::int32_t seconds);
  // One frame body for the given frame counter (1 for the first frame).
  void DrawFrame(CDisplay& display, double frameCounter);
  void DrawSpan(CDisplay& display, std::int32_t column, std::int32_t top, std::int32_t bottom,
                std::uint32_t colour);
};
