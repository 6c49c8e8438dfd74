// CTunnel: a plasma-textured tunnel through distance and angle tables, with a
// tall text picture scrolling up over it.
#pragma once

#include <cstdint>

#include "../presentation/_display.h"
#include "../presentation/_sprite.h"
#include "../presentation/_window.h"

class CTunnel {
 public:
  CSprite* Sprite;
  std::uint8_t Texture[256][256];
  std::int32_t Distance[320][200];
  std::int32_t Angle[320][200];

  void Prepare(CWindow* window, CDisplay* display);
  bool Run(CWindow* window, CDisplay* display, std::int32_t seconds);
  void Subdivide(std::int32_t s1, std::int32_t t1, std::int32_t s2, std::int32_t t2);
  void BuildTables(const CDisplay& display);
  std::uint32_t RampColor(const CDisplay& display, std::uint8_t value) const;
  // One frame body with the given texture offset.
  void DrawFrame(CDisplay& display, std::int32_t offset);
};
