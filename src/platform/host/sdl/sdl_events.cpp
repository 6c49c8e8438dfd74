// The SDL host's input: SDL events in the program's terms, queued for
// PollEvent and WaitEvent.
#include <SDL.h>

#include "sdl_keys.h"
#include "sdl_state.h"
#include "sdl_x11.h"

namespace sdlhost {

void Push(host::EventKind kind, int virtualKey, bool alt, bool repeat, host::Rect rect) {
  S().queue.push_back(host::Event{kind, virtualKey, alt, repeat, rect});
}

void ReportFocus(bool focused) {
  State& s = S();
  if (s.placing) {
    s.focusSeen = focused ? 1 : 0;
    return;
  }
  if (focused == s.focused) return;
  s.focused = focused;
  Push(focused ? host::EventKind::FocusGained : host::EventKind::FocusLost);
}

namespace {

// The user moved or resized the window: tell the program its new outer rectangle.
void ReportGeometry() {
  State& s = S();
  if (s.window == nullptr) return;
  const host::Rect now = Actual();
  if (Same(now, s.known)) return;
  s.known = now;
  s.want = now;
  Push(host::EventKind::Moved, 0, false, false, OuterOf(now, s.framed));
}

}  // namespace

void CheckScreen() {
  State& s = S();
  const host::ScreenMode now = ReadScreen();
  if (now.width == s.screen.width && now.height == s.screen.height &&
      now.bitsPerPixel == s.screen.bitsPerPixel)
    return;
  s.screen = now;
  Push(host::EventKind::ScreenLost);
}

namespace {

// One SDL event in the program's terms.
void Take(const SDL_Event& e) {
  State& s = S();
  if (e.type == s.wakeType) {
    s.woken = true;
    return;
  }
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (s.window == nullptr || e.key.windowID != s.windowId) return;
      const int vk = VirtualKey(e.key.keysym);
      if (vk == 0) return;
      const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
      Push(e.type == SDL_KEYDOWN ? host::EventKind::KeyDown : host::EventKind::KeyUp, vk, alt,
           e.type == SDL_KEYDOWN && e.key.repeat != 0);
      return;
    }
    case SDL_QUIT:
      if (s.window != nullptr) Push(host::EventKind::Close);
      return;
    case SDL_DISPLAYEVENT:
      CheckScreen();
      return;
    case SDL_WINDOWEVENT:
      if (s.window == nullptr || e.window.windowID != s.windowId) return;
      // A manager that dies while another window has the focus hands our
      // window back to the root window (it moves, it is exposed) and leaves
      // nobody to give the focus back to an inactive program: take it.
      if (!s.focused && !s.placing && s.visible && e.window.event != SDL_WINDOWEVENT_FOCUS_LOST &&
          e.window.event != SDL_WINDOWEVENT_FOCUS_GAINED && !ManagerRunning(s.window))
        SDL_SetWindowInputFocus(s.window);
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          Push(host::EventKind::Close);
          return;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          ReportFocus(true);
          return;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // With no window manager left nobody would ever give the focus
          // back, and an inactive program waits for it: take it back.
          if (!ManagerRunning(s.window)) {
            SDL_SetWindowInputFocus(s.window);
            return;
          }
          ReportFocus(false);
          return;
        case SDL_WINDOWEVENT_MOVED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          if (e.window.event != SDL_WINDOWEVENT_MOVED) s.painted = false;  // the surface is gone
          s.geometryNews = true;
          if (!s.placing) ReportGeometry();
          return;
        case SDL_WINDOWEVENT_EXPOSED:
          Repaint();
          return;
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
          CheckScreen();
          return;
        default:
          return;
      }
    default:
      return;
  }
}

void Pump() {
  SDL_Event e;
  while (SDL_PollEvent(&e) != 0) Take(e);
}

}  // namespace

// Handles events until `ms` have passed.
void PumpFor(Uint32 ms) {
  const Uint32 start = SDL_GetTicks();
  for (;;) {
    const Uint32 spent = SDL_GetTicks() - start;
    if (spent >= ms) return;
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, static_cast<int>(ms - spent)) != 0) {
      Take(e);
      Pump();
    }
  }
}

}  // namespace sdlhost

namespace host {

bool PollEvent(Event& event) {
  sdlhost::State& s = sdlhost::S();
  sdlhost::Ensure();
  sdlhost::PlaceIfDue();
  sdlhost::Pump();
  if (s.queue.empty()) return false;
  event = s.queue.front();
  s.queue.pop_front();
  return true;
}

void WaitEvent() {
  sdlhost::State& s = sdlhost::S();
  sdlhost::Ensure();
  sdlhost::PlaceIfDue();
  sdlhost::Pump();
  // SDL_WaitEvent sleeps in the window system's socket: no processor time.
  // A placement under way is followed meanwhile, so that it ends.
  constexpr int FollowMs = 10;
  while (s.queue.empty() && !s.woken) {
    SDL_Event e;
    if (s.placing) {
      if (SDL_WaitEventTimeout(&e, FollowMs) != 0) sdlhost::Take(e);
      sdlhost::FollowPlacement();
      continue;
    }
    if (SDL_WaitEvent(&e) == 0) break;
    sdlhost::Take(e);
  }
  s.woken = false;
}

void Wake() {
  sdlhost::State& s = sdlhost::S();
  if (!s.ready) return;
  SDL_Event e{};
  e.type = s.wakeType;
  SDL_PushEvent(&e);
}

}  // namespace host
