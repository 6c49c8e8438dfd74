// CBump: a colour picture lit by a circling spot of light, with the relief of
// a height map.
#pragma once

#include <cstdint>

#include "../presentation/_display.h"
#include "../presentation/_window.h"

class CBump {
 public:
  std::int32_t LightAngle;

  void Prepare(CWindow* window, CDisplay* display);
  bool Run(CWindow* window, CDisplay* display, std::int32_t seconds);
  // One frame body: draws with the current angle, then advances it.
  void DrawFrame(CDisplay& display);
};
