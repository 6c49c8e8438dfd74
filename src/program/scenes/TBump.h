// CBump: a colour picture lit by a circling spot of light, with the relief of
// a height map.
#pragma once

#include <cstdint>
#include <vector>

#include "presentation/_display.h"
#include "presentation/_window.h"
#include "scenes/_picturekey.h"

// The bump tables' sources: both pictures, and the display's size they
// were made for.
struct BumpSource {
  PictureKey heights;
  PictureKey light;
  std::int32_t width;
  std::int32_t height;

  bool operator==(const BumpSource&) const = default;
};

class CBump {
 public:
  std::int32_t LightAngle;

  // Tables of the pictures, unchanged from frame to frame: the light's
  // strength (L x 100) >> 8 at light-map texel v x 256 + u, and for every
  // pixel x, y its light-map coordinates with the light at (0, 0): u = dx -
  // x + 127 and v = dy - y + 127. Made at the first frame after Prepare and
  // again whenever the pictures change.
  BumpSource TableSource;
  std::vector<std::uint8_t> Strength;
  std::vector<std::int16_t> SlopeU;
  std::vector<std::int16_t> SlopeV;

  void Prepare(CWindow* window, CDisplay* display);
  bool Run(CWindow* window, CDisplay* display, std::int32_t seconds);
  // One frame body: draws with the current angle, then advances it.
  void DrawFrame(CDisplay& display);

 private:
  void BuildTables(const CSurface& heights, const CSurface& light, const BumpSource& source);
};
