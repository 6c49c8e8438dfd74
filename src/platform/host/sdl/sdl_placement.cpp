// The SDL host's window and its placement. Placement is exact: the window
// manager gets a few events' time after every change and the host checks the
// result. The program's changes are asked for at once and followed at each
// later pump, so a change costs the program no frame time and the next one
// takes over from it: a burst of toggles ends where the last one asked.
#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "sdl_state.h"
#include "sdl_x11.h"

namespace sdlhost {

namespace {

constexpr Uint32 SettleMs = 300;  // longest wait for the manager to redecorate a window
constexpr Uint32 PlaceMs = 1500;  // longest attempt at one exact placement
constexpr Uint32 QuietMs = 40;    // no geometry news for this long: the manager is done

// Wayland lets no client place its windows or learn where they are: a
// borderless window covering the screen is asked of the compositor as a
// full-screen one, and a window stands where the program put it.
bool OnWayland() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::strcmp(driver, "wayland") == 0;
}

// Whether the decoration the manager draws matches the window's frame state.
bool BordersSettled() {
  State& s = S();
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(s.window, &top, &left, &bottom, &right) != 0) return true;  // cannot tell
  const bool none = top == 0 && left == 0 && bottom == 0 && right == 0;
  if (!s.framed) return none;
  return !s.manager || !none;
}

// The client rectangle the program asked for, as SDL can make it: at least
// one pixel each way.
host::Rect Wanted() {
  const host::Rect& want = S().want;
  return host::Rect{want.x, want.y, std::max(want.width, 1), std::max(want.height, 1)};
}

// The program's size and position for the window, asked of the manager.
void AskGeometry(bool size, bool move) {
  State& s = S();
  const host::Rect want = Wanted();
  if (size) SDL_SetWindowSize(s.window, want.width, want.height);
  if (move) SDL_SetWindowPosition(s.window, want.x, want.y);
}

// Asks for the frame the program asked for and, once the manager has drawn
// it (SDL places the window by the frame it knows), for the rectangle; the
// placement is followed from here. A placement under way is taken over.
void Place() {
  State& s = S();
  s.placeDue = false;
  if (s.window == nullptr) return;
  const host::Rect want = Wanted();
  if (!s.visible) {
    // Unmapped, nothing is decorated yet: the window goes where its frame will.
    if (s.framed != s.wantFramed) SDL_SetWindowBordered(s.window, s.wantFramed ? SDL_TRUE : SDL_FALSE);
    s.framed = s.wantFramed;
    SDL_SetWindowSize(s.window, want.width, want.height);
    const host::Rect outer = s.everShown ? want : OuterOf(want, s.framed);
    SDL_SetWindowPosition(s.window, outer.x, outer.y);
    return;
  }
  if (!s.placing) s.focusSeen = -1;
  s.placing = true;
  s.placeStart = s.lastAsked = SDL_GetTicks();
  s.geometryNews = false;
  s.geometryAsked = s.framed == s.wantFramed;
  if (OnWayland()) {
    const host::ScreenMode screen = host::Screen();
    const bool cover = !s.wantFramed && want.x <= 0 && want.y <= 0 && want.x + want.width >= screen.width &&
                       want.y + want.height >= screen.height;
    const bool full =
        (SDL_GetWindowFlags(s.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (cover != full) SDL_SetWindowFullscreen(s.window, cover ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  }
  if (s.framed != s.wantFramed) {
    SDL_SetWindowBordered(s.window, s.wantFramed ? SDL_TRUE : SDL_FALSE);
    s.framed = s.wantFramed;
  }
  if (s.geometryAsked) AskGeometry(true, true);
}

}  // namespace

// A manager needs a few events after a decoration change before it places
// the window by its new frame, and may have placed it by the old one: once
// the frame is drawn and the geometry has been quiet for QuietMs, what is not
// where it was asked to be is asked for again, until PlaceMs have passed.
void FollowPlacement() {
  State& s = S();
  if (!s.placing) return;
  const Uint32 now = SDL_GetTicks();
  if (s.geometryNews) {
    s.geometryNews = false;
    s.lastAsked = now;
  }
  if (now - s.placeStart < PlaceMs) {
    if (!BordersSettled() && now - s.placeStart < SettleMs) return;
    if (!s.geometryAsked) {
      s.geometryAsked = true;
      AskGeometry(true, true);
      s.lastAsked = SDL_GetTicks();
      return;
    }
    if (now - s.lastAsked < QuietMs) return;
    const host::Rect actual = Actual();
    const host::Rect want = Wanted();
    const bool sized = actual.width == want.width && actual.height == want.height;
    const bool moved = actual.x == want.x && actual.y == want.y;
    if (!sized || !moved) {
      AskGeometry(!sized, !moved);
      s.lastAsked = now;
      return;
    }
  }
  s.placing = false;
  s.painted = false;
  if (s.focusSeen >= 0) ReportFocus(s.focusSeen == 1);
  // Whatever the manager allowed is the truth from now on.
  s.known = Actual();
  if (!Same(s.known, Wanted())) {
    s.want = s.known;
    Push(host::EventKind::Moved, 0, false, false, OuterOf(s.known, s.framed));
  }
}

namespace {

// Places the window and waits until the manager is done with it: for the
// first show, after which the program draws at once.
void PlaceAndWait() {
  Place();
  while (S().placing) {
    PumpFor(5);
    FollowPlacement();
  }
}

}  // namespace

host::Rect ClientOf(host::Rect outer, bool framed) {
  if (!framed) return outer;
  const host::FrameMetrics f = host::Frame();
  return host::Rect{outer.x + f.frameX, outer.y + f.frameY + f.caption, outer.width - 2 * f.frameX,
                    outer.height - 2 * f.frameY - f.caption};
}

host::Rect OuterOf(host::Rect client, bool framed) {
  if (!framed) return client;
  const host::FrameMetrics f = host::Frame();
  return host::Rect{client.x - f.frameX, client.y - f.frameY - f.caption, client.width + 2 * f.frameX,
                    client.height + 2 * f.frameY + f.caption};
}

bool Same(const host::Rect& a, const host::Rect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The window's client rectangle as SDL last heard it from the window system.
host::Rect Actual() {
  host::Rect r{S().want.x, S().want.y, 0, 0};
  if (!OnWayland()) SDL_GetWindowPosition(S().window, &r.x, &r.y);
  SDL_GetWindowSize(S().window, &r.width, &r.height);
  return r;
}

void PlaceIfDue() {
  if (S().placeDue) Place();
  FollowPlacement();
}

}  // namespace sdlhost

namespace host {

// The frame is asked of the window manager for a window that is never shown,
// before the program's window exists: the program sizes and centres its
// window from these numbers. Managers draw a frame of left, right, top and
// bottom; ours has the sides frameX, the bottom frameY and the top
// frameY + caption.
FrameMetrics Frame() {
  sdlhost::State& s = sdlhost::S();
  sdlhost::Ensure();
  if (s.frameKnown) return s.frame;
  s.frameKnown = true;
  s.frame = FrameMetrics{0, 0, 0};
  SDL_Window* probe = SDL_CreateWindow("", 0, 0, 640, 480, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  if (probe == nullptr) return s.frame;
  const sdlhost::WindowManagerFrame f = sdlhost::AskFrame(probe, 250);
  SDL_DestroyWindow(probe);
  s.manager = f.manager || !f.known;
  if (f.known) s.frame = FrameMetrics{f.left, f.bottom, f.top - f.bottom};
  return s.frame;
}

bool WindowOpen(const char* title, Rect outer, bool framed) {
  sdlhost::State& s = sdlhost::S();
  sdlhost::Ensure();
  Frame();
  if (s.window != nullptr) WindowClose();
  const Rect client = sdlhost::ClientOf(outer, framed);
  // High density: on a Wayland output of scale 2 the window keeps its size in
  // the desktop's units and is drawn in its physical pixels (sdl_wayland.h);
  // X11 windows are in physical pixels anyway.
  const Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                       (framed ? 0u : static_cast<Uint32>(SDL_WINDOW_BORDERLESS));
  // Before it is mapped a window is placed by its frame's corner.
  s.window = SDL_CreateWindow(title != nullptr ? title : "", outer.x, outer.y, std::max(client.width, 1),
                              std::max(client.height, 1), flags);
  if (s.window == nullptr) return false;
  // SDL names the window through the locale's conversions, which read files:
  // out of file descriptors the window would have no title.
  sdlhost::SetTitle(s.window, title != nullptr ? title : "");
  s.windowId = SDL_GetWindowID(s.window);
  s.visible = false;
  s.everShown = false;
  s.framed = s.wantFramed = framed;
  s.want = s.known = client;
  s.placeDue = false;
  s.focused = false;
  s.painted = false;
  return true;
}

void WindowPlace(Rect outer, bool framed) {
  sdlhost::State& s = sdlhost::S();
  sdlhost::Ensure();
  s.wantFramed = framed;
  s.want = sdlhost::ClientOf(outer, framed);
  // Applied at the next call that shows or pumps: a style change and the
  // move that follows it then reach the manager as one change.
  s.placeDue = true;
  if (!s.visible) sdlhost::Place();
}

void WindowShow(bool visible) {
  sdlhost::State& s = sdlhost::S();
  sdlhost::Ensure();
  if (s.window == nullptr || visible == s.visible) return;
  if (!visible) {
    SDL_HideWindow(s.window);
    s.visible = false;
    return;
  }
  SDL_ShowWindow(s.window);
  SDL_RaiseWindow(s.window);
  s.visible = true;
  s.everShown = true;
  s.focused = true;  // showing activates the application, as the program assumes
  sdlhost::PlaceAndWait();
}

void WindowClose() {
  sdlhost::State& s = sdlhost::S();
  if (s.window == nullptr) return;
  s.rows.Detach();
  s.buffers.Detach();
  s.rowsTriedBits = 0;
  SDL_DestroyWindow(s.window);
  s.window = nullptr;
  s.windowId = 0;
  s.visible = false;
  s.painted = false;
  s.focused = false;
  s.placing = false;
}

void CursorShow(bool visible) {
  sdlhost::Ensure();
  SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace host
