// The SDL host: the real screen, window, keyboard, clock, message boxes and
// sound. Everything runs on the program's thread except Wake and the audio
// callback. Window placement is exact: the window manager gets a few events'
// time after every change and the host checks the result before going on.
#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "host.h"
#include "sdl_keys.h"
#include "sdl_stretch.h"
#include "sdl_x11.h"
#include "sdl_xshm.h"

namespace {

constexpr Uint32 kSettleMs = 300;  // longest wait for the manager to redecorate a window
constexpr Uint32 kPlaceMs = 1500;  // longest attempt at one exact placement
constexpr Uint32 kQuietMs = 40;    // no geometry news for this long: the manager is done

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
  bool placing = false;    // geometry and focus news are our own doing
  bool geometryNews = false;
  bool focused = false;    // as last reported to the program
  int focusSeen = -1;      // focus change seen while placing

  std::deque<host::Event> queue;
  bool woken = false;

  // Where the window system can copy rows itself, the present goes that
  // way; otherwise through the window surface.
  sdlhost::XShmPresenter rows;
  int rowsTriedBits = 0;  // the depth the row present was tried for (0: not yet)
  sdlhost::Stretcher stretcher;
  std::vector<std::uint8_t> converted;
  bool painted = false;  // the window holds a presented frame

  SDL_AudioDeviceID audio = 0;
  host::AudioFill fill = nullptr;
  void* fillUser = nullptr;
};

State& S() {
  static State state;
  return state;
}

const char* OrUnset(const char* value) { return value != nullptr && *value != '\0' ? value : "unset"; }

host::ScreenMode ReadScreen() {
  SDL_DisplayMode mode{};
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return host::ScreenMode{640, 480, 32, 60};
  // The program draws in 5-6-5 or in 0x00RRGGBB; anything up to 16 bits is
  // shown from 5-6-5, anything deeper from 32 bits.
  const int bits = SDL_BITSPERPIXEL(mode.format) <= 16 ? 16 : 32;
  return host::ScreenMode{mode.w, mode.h, bits, mode.refresh_rate > 0 ? mode.refresh_rate : 60};
}

// Starts SDL's video on the first call. Without a display there is nothing a
// window program can do: say so and how to run it without a screen, and end
// the process. This is the one place the host ends the process.
void Ensure() {
  State& s = S();
  if (s.ready) return;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");             // Ctrl+C ends the program as usual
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
  // At the end of the program the server lets go of our frames' memory and
  // SDL gives back what it holds of the desktop (screen saver, cursor, its
  // connection).
  std::atexit([] {
    S().rows.Detach();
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
  host::Rect r{};
  SDL_GetWindowPosition(S().window, &r.x, &r.y);
  SDL_GetWindowSize(S().window, &r.width, &r.height);
  return r;
}

void Push(host::EventKind kind, int virtualKey = 0, bool alt = false, bool repeat = false, host::Rect rect = {}) {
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

void Repaint() {
  State& s = S();
  if (s.window == nullptr || !s.visible || !s.painted) return;
  if (s.rows.Attached())
    s.rows.Repaint();
  else
    SDL_UpdateWindowSurface(s.window);
}

void CheckScreen() {
  State& s = S();
  const host::ScreenMode now = ReadScreen();
  if (now.width == s.screen.width && now.height == s.screen.height && now.bitsPerPixel == s.screen.bitsPerPixel)
    return;
  s.screen = now;
  Push(host::EventKind::ScreenLost);
}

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
      const int vk = sdlhost::VirtualKey(e.key.keysym);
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
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          Push(host::EventKind::Close);
          return;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          ReportFocus(true);
          return;
        case SDL_WINDOWEVENT_FOCUS_LOST:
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

// Handles events until the window's geometry has been quiet for kQuietMs, or
// `until` (in ticks) has come.
void PumpUntilQuiet(Uint32 until) {
  State& s = S();
  for (;;) {
    s.geometryNews = false;
    PumpFor(kQuietMs);
    if (!s.geometryNews) return;
    if (static_cast<Sint32>(SDL_GetTicks() - until) >= 0) return;
  }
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

// Applies the rectangle and frame the program asked for and checks that the
// window manager carried them out. A manager needs a few events after a
// decoration change before it places the window by its new frame, so the
// placement is repeated until the window stands where it was asked to.
void Place() {
  State& s = S();
  s.placeDue = false;
  if (s.window == nullptr) return;
  const host::Rect want = s.want;
  const int width = std::max(want.width, 1);
  const int height = std::max(want.height, 1);
  if (!s.visible) {
    // Unmapped, nothing is decorated yet: the window goes where its frame will.
    if (s.framed != s.wantFramed) SDL_SetWindowBordered(s.window, s.wantFramed ? SDL_TRUE : SDL_FALSE);
    s.framed = s.wantFramed;
    SDL_SetWindowSize(s.window, width, height);
    const host::Rect outer = s.everShown ? want : OuterOf(want, s.framed);
    SDL_SetWindowPosition(s.window, outer.x, outer.y);
    return;
  }

  s.placing = true;
  s.focusSeen = -1;
  const Uint32 start = SDL_GetTicks();
  if (s.framed != s.wantFramed) {
    SDL_SetWindowBordered(s.window, s.wantFramed ? SDL_TRUE : SDL_FALSE);
    s.framed = s.wantFramed;
  }
  while (!BordersSettled() && SDL_GetTicks() - start < kSettleMs) PumpFor(5);
  PumpUntilQuiet(start + kPlaceMs);
  for (;;) {
    const host::Rect now = Actual();
    const bool sized = now.width == width && now.height == height;
    const bool moved = now.x == want.x && now.y == want.y;
    if ((sized && moved) || SDL_GetTicks() - start >= kPlaceMs) break;
    if (!sized) SDL_SetWindowSize(s.window, width, height);
    if (!moved) SDL_SetWindowPosition(s.window, want.x, want.y);
    PumpUntilQuiet(start + kPlaceMs);
  }
  s.placing = false;
  s.painted = false;
  if (s.focusSeen >= 0) ReportFocus(s.focusSeen == 1);
  // Whatever the manager allowed is the truth from now on.
  s.known = Actual();
  if (!Same(s.known, host::Rect{want.x, want.y, width, height})) {
    s.want = s.known;
    Push(host::EventKind::Moved, 0, false, false, OuterOf(s.known, s.framed));
  }
}

void PlaceIfDue() {
  if (S().placeDue) Place();
}

// The SDL format of a picture of the program's depth.
Uint32 PictureFormat(int bitsPerPixel) {
  return bitsPerPixel == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888;
}

bool SameLayout(Uint32 picture, Uint32 surface) {
  return picture == surface || (picture == SDL_PIXELFORMAT_RGB888 && surface == SDL_PIXELFORMAT_ARGB8888);
}

void AudioPull(void* user, Uint8* stream, int bytes) {
  auto* s = static_cast<State*>(user);
  const int frames = bytes / static_cast<int>(2 * sizeof(float));
  s->fill(s->fillUser, reinterpret_cast<float*>(stream), frames);
}

}  // namespace

namespace host {

ScreenMode Screen() {
  Ensure();
  return S().screen;
}

// The frame is asked of the window manager for a window that is never shown,
// before the program's window exists: the program sizes and centres its
// window from these numbers. Managers draw a frame of left, right, top and
// bottom; ours has the sides frameX, the bottom frameY and the top
// frameY + caption.
FrameMetrics Frame() {
  State& s = S();
  Ensure();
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

void WindowOpen(const char* title, Rect outer, bool framed) {
  State& s = S();
  Ensure();
  Frame();
  if (s.window != nullptr) WindowClose();
  const Rect client = ClientOf(outer, framed);
  const Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | (framed ? 0u : static_cast<Uint32>(SDL_WINDOW_BORDERLESS));
  // Before it is mapped a window is placed by its frame's corner.
  s.window = SDL_CreateWindow(title != nullptr ? title : "", outer.x, outer.y, std::max(client.width, 1),
                              std::max(client.height, 1), flags);
  if (s.window == nullptr) return;
  s.windowId = SDL_GetWindowID(s.window);
  s.visible = false;
  s.everShown = false;
  s.framed = s.wantFramed = framed;
  s.want = s.known = client;
  s.placeDue = false;
  s.focused = false;
  s.painted = false;
}

void WindowPlace(Rect outer, bool framed) {
  State& s = S();
  Ensure();
  s.wantFramed = framed;
  s.want = ClientOf(outer, framed);
  // Applied at the next call that shows or pumps: a style change and the
  // move that follows it then reach the manager as one change.
  s.placeDue = true;
  if (!s.visible) Place();
}

void WindowShow(bool visible) {
  State& s = S();
  Ensure();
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
  Place();
}

void WindowClose() {
  State& s = S();
  if (s.window == nullptr) return;
  s.rows.Detach();
  s.rowsTriedBits = 0;
  SDL_DestroyWindow(s.window);
  s.window = nullptr;
  s.windowId = 0;
  s.visible = false;
  s.painted = false;
  s.focused = false;
}

void CursorShow(bool visible) {
  Ensure();
  SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void Present(const Picture& picture, Rect dest, int clientWidth, int clientHeight) {
  State& s = S();
  (void)clientWidth;  // the window's own surface is the client area, however the program sized it
  (void)clientHeight;
  Ensure();
  PlaceIfDue();
  if (s.window == nullptr || !s.visible) return;
  if (s.rowsTriedBits != picture.bitsPerPixel) {
    s.rowsTriedBits = picture.bitsPerPixel;
    s.rows.Attach(s.window, picture.bitsPerPixel);
  }
  if (s.rows.Attached()) {
    int width = 0, height = 0;
    SDL_GetWindowSize(s.window, &width, &height);
    if (s.rows.Present(picture, dest, width, height)) {
      s.painted = true;
      return;
    }
  }
  SDL_Surface* surface = SDL_GetWindowSurface(s.window);
  if (surface == nullptr) return;
  const int bytes = surface->format->BytesPerPixel;
  const Uint32 format = PictureFormat(picture.bitsPerPixel);
  Picture source = picture;
  if (!SameLayout(format, surface->format->format) && (bytes == 2 || bytes == 4) && picture.width > 0 &&
      picture.height > 0) {
    // A screen whose format differs from the program's: convert the small
    // picture once, then stretch as usual.
    const int pitch = picture.width * bytes;
    s.converted.resize(static_cast<std::size_t>(pitch) * static_cast<std::size_t>(picture.height));
    if (SDL_ConvertPixels(picture.width, picture.height, format, picture.pixels, picture.pitch,
                          surface->format->format, s.converted.data(), pitch) != 0)
      return;
    source = Picture{s.converted.data(), picture.width, picture.height, pitch, bytes * 8};
  }
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  if (bytes == 2 || bytes == 4) {
    s.stretcher.Run(source, dest, sdlhost::Target{surface->pixels, surface->w, surface->h, surface->pitch, bytes});
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  } else {
    // Three-byte screens: SDL's own stretch, which may round a column differently.
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    SDL_FillRect(surface, nullptr, 0);
    SDL_Surface* from = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<void*>(picture.pixels), picture.width,
                                                           picture.height, picture.bitsPerPixel, picture.pitch,
                                                           format);
    if (from != nullptr) {
      SDL_Rect to{dest.x, dest.y, dest.width, dest.height};
      SDL_BlitScaled(from, nullptr, surface, &to);
      SDL_FreeSurface(from);
    }
  }
  SDL_UpdateWindowSurface(s.window);
  s.painted = true;
}

// The window surface has no vertical-blank signal: sleep to the next boundary
// of the refresh period, counted from the first wait.
void WaitVerticalBlank() {
  using Clock = std::chrono::steady_clock;
  static const Clock::time_point origin = Clock::now();
  const int hz = S().screen.refreshHz > 0 ? S().screen.refreshHz : 60;
  const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - origin).count();
  const long long next = elapsed * hz / 1000000000LL + 1;
  std::this_thread::sleep_until(origin + std::chrono::nanoseconds(next * 1000000000LL / hz));
}

bool PollEvent(Event& event) {
  State& s = S();
  Ensure();
  PlaceIfDue();
  Pump();
  if (s.queue.empty()) return false;
  event = s.queue.front();
  s.queue.pop_front();
  return true;
}

void WaitEvent() {
  State& s = S();
  Ensure();
  PlaceIfDue();
  Pump();
  // SDL_WaitEvent sleeps in the window system's socket: no processor time.
  while (s.queue.empty() && !s.woken) {
    SDL_Event e;
    if (SDL_WaitEvent(&e) == 0) break;
    Take(e);
  }
  s.woken = false;
}

void Wake() {
  State& s = S();
  if (!s.ready) return;
  SDL_Event e{};
  e.type = s.wakeType;
  SDL_PushEvent(&e);
}

std::uint32_t Ticks() { return SDL_GetTicks(); }

void Sleep(std::uint32_t milliseconds) { SDL_Delay(milliseconds); }

void MessageBox(const char* caption, const char* text) {
  const char* c = caption != nullptr ? caption : "";
  const char* t = text != nullptr ? text : "";
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, c, t, nullptr) != 0) std::fprintf(stderr, "%s: %s\n", c, t);
}

namespace {

// ALSA reports every failed probe of a machine without a sound card on
// standard error, line after line; the open failing is all we need to know.
// SDL loads ALSA itself, so reach its error hook through the same library.
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsa() {
  static bool done = false;
  if (done) return;
  done = true;
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
  if (alsa == nullptr) alsa = dlopen("libasound.so.2", RTLD_NOW);
  if (alsa == nullptr) return;
  using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(ErrorHandler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
    set(IgnoreAlsaError);
}

}  // namespace

bool AudioOpen(int sampleRate, AudioFill fill, void* user) {
  QuietAlsa();
  State& s = S();
  if (fill == nullptr || sampleRate <= 0) return false;
  AudioClose();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  s.fill = fill;
  s.fillUser = user;
  SDL_AudioSpec want{};
  want.freq = sampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = AudioPull;
  want.userdata = &s;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the device plays.
  s.audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (s.audio == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  SDL_PauseAudioDevice(s.audio, 0);
  return true;
}

void AudioClose() {
  State& s = S();
  if (s.audio == 0) return;
  SDL_CloseAudioDevice(s.audio);  // returns once the callback has finished
  s.audio = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace host
