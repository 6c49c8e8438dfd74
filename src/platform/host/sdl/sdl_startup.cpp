// The SDL host's start: SDL's video on the first call, the screen's mode, and
// the one place the host ends the process (no display to open a window on).
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "sdl_state.h"
#include "sdl_x11.h"

namespace sdlhost {

State& S() {
  static State state;
  return state;
}

namespace {

const char* OrUnset(const char* value) { return value != nullptr && *value != '\0' ? value : "unset"; }

}  // namespace

host::ScreenMode ReadScreen() {
  SDL_DisplayMode mode{};
  // A Wayland compositor describes its outputs in events after the
  // connection: until they have come SDL may answer 0 x 0, which the
  // program would divide by. At the start, wait for them a while, then take
  // 640 x 480 as when there is no answer at all; later reads never wait.
  constexpr Uint32 ScreenWaitMs = 2000;
  const Uint32 start = SDL_GetTicks();
  while (!S().ready && SDL_GetDesktopDisplayMode(0, &mode) == 0 && (mode.w <= 0 || mode.h <= 0) &&
         SDL_GetTicks() - start < ScreenWaitMs) {
    SDL_PumpEvents();
    SDL_Delay(10);
  }
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0 || mode.w <= 0 || mode.h <= 0)
    return host::ScreenMode{640, 480, 32, 60};
  // The program draws in 5-6-5 or in 0x00RRGGBB; anything from 15 to 16 bits
  // is shown from 5-6-5, anything deeper from 32 bits. A screen of palette
  // indices is told as it is: nothing the program draws can be shown there.
  const int sdlBits = SDL_BITSPERPIXEL(mode.format);
  const int bits = sdlBits <= 8 ? 8 : sdlBits <= 16 ? 16 : 32;
  host::ScreenMode screen{mode.w, mode.h, bits, mode.refresh_rate > 0 ? mode.refresh_rate : 60};
  // SDL's mode is the one it read at start; the server knows the size now.
  if (S().window != nullptr) AskScreenSize(S().window, screen.width, screen.height);
  return screen;
}

// Without a display there is nothing a window program can do: say so and how
// to run it without a screen, and end the process.
void Ensure() {
  State& s = S();
  if (s.ready) return;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");            // Ctrl+C ends the program as usual
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");  // full screen stays when focus goes
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");     // the close request alone is reported
  // The window surface stays the window system's own image (shared memory on
  // X11): a GL-backed one would recreate the window behind our back.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Only a display the environment names will do: left to itself SDL would
  // fall back to an invisible off-screen driver, and its probing of the
  // others prints their complaints.
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool chosen = std::getenv("SDL_VIDEODRIVER") != nullptr;
  std::string problem;
  if (!chosen) {
    if (x11 != nullptr && *x11 != '\0')
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    else if (wayland != nullptr && *wayland != '\0')
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
    else
      problem = "neither is set";
  }
  if (problem.empty() && SDL_Init(SDL_INIT_VIDEO) != 0) {
    // Copied, since SDL_Quit frees it; after a failed connection some SDL
    // versions leave no readable text at all, so keep printable bytes only.
    for (const char* c = SDL_GetError(); c != nullptr && *c != '\0' && problem.size() < 200; ++c)
      if (*c >= 0x20 && *c < 0x7F) problem += *c;
    if (problem.size() < 4) problem = "cannot connect to it";
  }
  if (!problem.empty()) {
    SDL_Quit();
    std::fprintf(stderr,
                 "demo: no display to open the window on (DISPLAY=%s, WAYLAND_DISPLAY=%s: %s); "
                 "to run without a screen: xvfb-run -s \"-screen 0 1920x1080x24\" ./demo\n",
                 OrUnset(x11), OrUnset(wayland), problem.c_str());
    std::exit(1);
  }
  // Xlib's own answer to a lost server is exit(), which would run the exit
  // handler below against the dead connection.
  EndOnLostServer();
  // At the end of the program the server lets go of our frames' memory and
  // SDL gives back what it holds of the desktop (screen saver, cursor, its
  // connection).
  std::atexit([] {
    S().rows.Detach();
    S().buffers.Detach();
    SDL_Quit();
  });
  // Events the program has no use for would only wake a waiting program.
  for (Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL, SDL_TEXTINPUT,
                      SDL_TEXTEDITING, SDL_KEYMAPCHANGED, SDL_FINGERDOWN, SDL_FINGERUP, SDL_FINGERMOTION,
                      SDL_DROPFILE, SDL_DROPTEXT, SDL_DROPBEGIN, SDL_DROPCOMPLETE, SDL_CLIPBOARDUPDATE})
    SDL_EventState(type, SDL_IGNORE);
  SDL_StopTextInput();
  s.wakeType = SDL_RegisterEvents(1);
  s.screen = ReadScreen();
  s.ready = true;
}

}  // namespace sdlhost

namespace host {

// Read afresh at every question, as GetSystemMetrics answers on Windows: a
// mode changed under the running program (xrandr) need not come with any
// event. A change also loses the screen's surfaces, as it does there.
ScreenMode Screen() {
  sdlhost::Ensure();
  sdlhost::CheckScreen();
  return sdlhost::S().screen;
}

}  // namespace host
