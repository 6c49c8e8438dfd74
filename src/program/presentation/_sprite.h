// CSprite: places one frame of a source picture onto a target surface,
// clipped to the target, optionally with one source colour transparent.
#pragma once

#include <cstdint>

#include "_list.h"
#include "_surface.h"

// CSprite::Draw's `transparent`: whether source pixels of the colour key are skipped.
constexpr bool SpriteTransparent = true;
constexpr bool SpriteOpaque = false;

class CSprite : public CListNode {
 public:
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  bool Visible = true;
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::int32_t Frame = 0;
  std::int32_t FrameCount = 1;

  static CSprite* Create();
  void Draw(CSurface* target, CSurface* source, bool transparent, std::uint32_t colorKey);
};
