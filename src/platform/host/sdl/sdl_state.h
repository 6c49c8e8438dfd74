// What the SDL host's parts share: the program's one window, its placement,
// the event queue the program reads and the present's resources. Everything
// here runs on the program's thread (Wake only pushes an SDL event).
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <vector>

#include "host.h"
#include "sdl_wayland.h"
#include "sdl_xshm.h"
#include "stretch.h"

namespace sdlhost {

struct State {
  std::atomic<bool> ready{false};
  Uint32 wakeType = 0;
  host::ScreenMode screen{};
  bool frameKnown = false;
  host::FrameMetrics frame{};
  bool manager = false;  // a window manager decorates windows

  SDL_Window* window = nullptr;
  Uint32 windowId = 0;
  bool visible = false;
  bool everShown = false;
  bool framed = true;      // the window's decoration as last set
  bool wantFramed = true;  // as the program asked
  host::Rect want{};       // client rectangle the program asked for, screen coordinates
  bool placeDue = false;   // `want` not applied yet
  host::Rect known{};      // client rectangle last agreed with the program
  bool placing = false;    // a placement is being followed: geometry and focus news are our own doing
  Uint32 placeStart = 0;   // SDL ticks when it was asked for
  Uint32 lastAsked = 0;    // SDL ticks of the last request or geometry news
  bool geometryAsked = false;  // the rectangle was asked for (after the frame, when that changed)
  bool geometryNews = false;
  bool focused = false;  // as last reported to the program
  int focusSeen = -1;    // focus change seen while placing

  std::deque<host::Event> queue;
  bool woken = false;

  // Where the window system can copy rows itself, the present goes that
  // way; otherwise through the window surface.
  XShmPresenter rows;
  WaylandPresenter buffers;  // on Wayland
  int rowsTriedBits = 0;     // the depth the row and buffer presents were tried for (0: not yet)
  stretch::Stretcher stretcher;
  std::vector<std::uint8_t> converted;
  bool painted = false;  // the window holds a presented frame
};

State& S();

// sdl_startup.cpp: starts SDL's video on the first call, or ends the process
// when there is no display.
void Ensure();
host::ScreenMode ReadScreen();

// sdl_placement.cpp
host::Rect ClientOf(host::Rect outer, bool framed);
host::Rect OuterOf(host::Rect client, bool framed);
bool Same(const host::Rect& a, const host::Rect& b);
host::Rect Actual();
// Starts the placement the program asked for, if any, and follows the one
// under way; called at every pump.
void PlaceIfDue();
void FollowPlacement();

// sdl_events.cpp
void Push(host::EventKind kind, int virtualKey = 0, bool alt = false, bool repeat = false,
          host::Rect rect = {});
void ReportFocus(bool focused);
void PumpFor(Uint32 ms);
// Reads the screen again; a change of size or depth is the program's screen lost.
void CheckScreen();

// sdl_present.cpp: shows the last present again after an expose.
void Repaint();

}  // namespace sdlhost
