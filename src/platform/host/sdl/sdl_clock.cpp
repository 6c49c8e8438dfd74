// The SDL host's clock: ticks, sleeping and the vertical-blank pacing, all
// counted from one origin on the steady clock.
#include <SDL.h>

#include <chrono>
#include <thread>

#include "sdl_state.h"

namespace {

using Clock = std::chrono::steady_clock;

// The first reading of the clock or the first vertical-blank wait.
Clock::time_point Origin() {
  static const Clock::time_point origin = Clock::now();
  return origin;
}

// Whole milliseconds since the origin; never wraps.
long long ElapsedMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - Origin()).count();
}

}  // namespace

namespace host {

// The window surface has no vertical-blank signal: sleep to the next boundary
// of the refresh period.
void WaitVerticalBlank() {
  const int hz = sdlhost::S().screen.refreshHz > 0 ? sdlhost::S().screen.refreshHz : 60;
  const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - Origin()).count();
  const long long next = elapsed * hz / 1000000000LL + 1;
  std::this_thread::sleep_until(Origin() + std::chrono::nanoseconds(next * 1000000000LL / hz));
}

std::uint32_t Ticks() { return static_cast<std::uint32_t>(ElapsedMs()); }

// Sleeps to the start of the next millisecond: one wake-up a millisecond at
// most, where polling would spin.
std::uint32_t TicksAfter(std::uint32_t tick) {
  const long long ms = ElapsedMs();
  if (static_cast<std::uint32_t>(ms) == tick) std::this_thread::sleep_until(Origin() + std::chrono::milliseconds(ms + 1));
  return Ticks();
}

void Sleep(std::uint32_t milliseconds) { SDL_Delay(milliseconds); }

}  // namespace host
