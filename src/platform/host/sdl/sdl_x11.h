// What the X window manager will put around a window, asked before the window
// is shown, so that the frame metrics are known before any window exists.
#pragma once

#include <SDL.h>

namespace sdlhost {

struct WindowManagerFrame {
  bool known;    // false: no answer (not X11, or a manager that cannot tell)
  bool manager;  // a window manager runs (without one, windows have no frame)
  int left, right, top, bottom;
};

// Asks for the frame extents that `window` (hidden, never shown yet) will get
// when it is mapped, waiting at most `timeoutMs` for the answer.
WindowManagerFrame AskFrame(SDL_Window* window, int timeoutMs);

// Whether a window manager still runs on `window`'s display (true off X11,
// where the question does not arise). A manager that was killed leaves a
// stale check on the root window, which counts as none.
bool ManagerRunning(SDL_Window* window);

// The size of the screen's primary monitor (else its first) as the X server
// has it at this moment, asked on `window`'s connection. SDL reads the mode
// once and does not follow a mode changed with xrandr. False when it cannot
// tell (not X11, no RandR 1.5): then SDL's answer stands.
bool AskScreenSize(SDL_Window* window, int& width, int& height);

// Names `window` with `title` (ASCII) in both X properties directly, needing
// no locale: SDL's conversions read locale files and fail, leaving the window
// unnamed, when the process has no file descriptor left.
void SetTitle(SDL_Window* window, const char* title);

// From now on a lost connection to the X server, on any of the program's
// connections, ends the process at once: one line on standard error, exit
// code 1, no exit handler run (they would talk to the dead server again).
void EndOnLostServer();

}  // namespace sdlhost
