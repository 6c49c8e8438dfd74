// The SDL host's clock: ticks, sleeping and the vertical-blank pacing.
#include <SDL.h>

#include <chrono>
#include <thread>

#include "sdl_state.h"

namespace host {

// The window surface has no vertical-blank signal: sleep to the next boundary
// of the refresh period, counted from the first wait.
void WaitVerticalBlank() {
  using Clock = std::chrono::steady_clock;
  static const Clock::time_point origin = Clock::now();
  const int hz = sdlhost::S().screen.refreshHz > 0 ? sdlhost::S().screen.refreshHz : 60;
  const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - origin).count();
  const long long next = elapsed * hz / 1000000000LL + 1;
  std::this_thread::sleep_until(origin + std::chrono::nanoseconds(next * 1000000000LL / hz));
}

std::uint32_t Ticks() { return SDL_GetTicks(); }

void Sleep(std::uint32_t milliseconds) { SDL_Delay(milliseconds); }

}  // namespace host
