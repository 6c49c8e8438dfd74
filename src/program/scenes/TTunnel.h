// CTunnel: a plasma-textured tunnel through distance and angle tables, with a
// tall text picture scrolling up over it.
#pragma once

#include <cstdint>

#include "presentation/_display.h"
#include "presentation/_sprite.h"
#include "presentation/_window.h"

// Angle of the point (x, y) in radians, -pi to pi: the two-argument
// arctangent, y first.
long double PolarAngle(long double y, long double x);

constexpr std::int32_t TunnelWidth = 320;
constexpr std::int32_t TunnelHeight = 200;

class CTunnel {
 public:
  // No member initialisers: `new CTunnel()` zero-fills every field, and the
  // texture relies on starting at 0 (a texel of 0 is one not yet generated).
  CTunnel() = default;
  CTunnel(const CTunnel&) = delete;
  CTunnel& operator=(const CTunnel&) = delete;
  // The tunnel owns its sprite.
  ~CTunnel();

  CSprite* Sprite;
  std::uint8_t Texture[256][256];
  std::int32_t Distance[TunnelWidth][TunnelHeight];
  std::int32_t Angle[TunnelWidth][TunnelHeight];
  // The same two tables row by row, as the frame visits the pixels.
  std::int16_t RowDistance[TunnelHeight][TunnelWidth];
  std::int16_t RowAngle[TunnelHeight][TunnelWidth];

  void Prepare(CWindow* window, CDisplay* display);
  bool Run(CWindow* window, CDisplay* display, std::int32_t seconds);
  // Fills the texture over the square from (s1, t1) to (s2, t2) by midpoint
  // displacement, one draw of the shared generator per texel it sets.
  void Subdivide(std::int32_t s1, std::int32_t t1, std::int32_t s2, std::int32_t t2);
  void BuildTables(const CDisplay& display);
  std::uint32_t RampColor(const CDisplay& display, std::uint8_t value) const;
  // One frame body with the given texture offset: the tunnel, then the text
  // picture, which then moves up one row.
  void DrawFrame(CDisplay& display, std::int32_t offset);
};
