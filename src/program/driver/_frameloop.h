// The frame loop every scene's Run carries out: one pump step, the Escape
// test, one frame, optional 15 ms pacing, one present after the vertical
// blank, then the time test. Scenes differ only in the style flags and in
// what one frame draws.
#pragma once

#include <cstdint>

#include "platform/win32_api.h"
#include "presentation/_display.h"
#include "presentation/_window.h"
#include "runtime/_round.h"

struct FrameStyle {
  bool paced = false;       // at least 15 ms per frame, by polling the tick count
  bool clearFirst = false;  // black back buffer before every frame
};

constexpr std::int32_t MinFrameMilliseconds = 15;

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
    display.Flip(true);

    if (seconds != 0 && TickDelta(GetTickCount(), startTick) > seconds * 1000) break;
  }
  if (display.Back != nullptr) display.Back->Fill(0);
  display.Flip(true);
  return true;
}
