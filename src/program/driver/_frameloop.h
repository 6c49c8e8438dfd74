// The frame loop every scene's Run carries out: one pump step, the Escape
// test, one frame, optional 15 ms pacing, one present after the vertical
// blank, then the time test. Scenes differ only in the style flags and in
// what one frame draws.
#pragma once

#include <cstdint>

#include "platform/win32_api.h"
#include "presentation/_display.h"
#include "presentation/_window.h"

struct FrameStyle {
  bool paced = false;       // at least 15 ms per frame, by polling the tick count
  bool clearFirst = false;  // black back buffer before every frame
};

// The styles the scenes use.
constexpr FrameStyle UnpacedFrames{};             // torus, bump, tunnel: as the refresh allows
constexpr FrameStyle PacedFrames{.paced = true};  // blobs
constexpr FrameStyle PacedClearedFrames{.paced = true, .clearFirst = true};  // bars: faces over black

constexpr std::int32_t MinFrameMilliseconds = 15;

// Signed 32-bit difference of two GetTickCount readings, taken modulo 2^32,
// so that the frame loop's times hold across the count's wrap.
inline std::int32_t TickDelta(std::uint32_t later, std::uint32_t earlier) {
  return static_cast<std::int32_t>(later - earlier);
}

// Runs frames until `seconds` have passed (true, after one black frame) or
// the user stopped the demonstration (false). `seconds` = 0 never ends by
// time. drawFrame(display) draws one frame into display.Back; it is skipped
// while the display has no surfaces, which only happens after a set-up
// failure whose quit request ends the loop at the next pump step.
template <typename DrawFrame>
bool RunFrameLoop(CWindow& window, CDisplay& display, std::int32_t seconds, FrameStyle style,
                  DrawFrame&& drawFrame) {
  const std::uint32_t startTick = GetTickCount();
  for (;;) {
    if (!window.ProcessMessages()) return false;
    if (KeyState[VK_ESCAPE] != 0) return false;

    std::uint32_t frameTick = 0;
    if (style.paced) frameTick = GetTickCount();
    if (display.Ready()) {
      if (style.clearFirst) display.Back->Fill(0);
      drawFrame(display);
    }
    if (style.paced) {
      while (TickDelta(GetTickCount(), frameTick) < MinFrameMilliseconds) {
      }
    }
    display.Flip(WaitForVerticalBlank);

    if (seconds != 0 && TickDelta(GetTickCount(), startTick) > seconds * 1000) break;
  }
  if (display.Back != nullptr) display.Back->Fill(0);
  display.Flip(WaitForVerticalBlank);
  return true;
}
