// CTorus: a flat-shaded torus turning and drifting over a still noise
// background.
#pragma once

#include <cstdint>

#include "../presentation/_display.h"
#include "../presentation/_window.h"

class CTorus {
 public:
  void Prepare(CWindow* window, CDisplay* display);
  bool Run(CWindow* window, CDisplay* display, std::int32_t seconds);
};
