/*
 * Talks to the X server behind an SDL window, over SDL's own connection, for things SDL is not
 * asked here: whether a window manager runs, how wide its frame is, the primary monitor's size,
 * the title and what happens when the connection breaks. The questions about a window go through
 * DisplayOf, which gives null off X11, and then fall back to a fixed answer. Property reads share
 * ReadLongs, and requests that may hit a vanished window run under CountXErrors. Built without
 * X11, the same functions return those fallbacks.
 */
#include "sdl_x11.h"

#if defined(DEMO_HOST_X11)

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#if defined(DEMO_HOST_XRANDR)
#include <X11/extensions/Xrandr.h>
#endif

#include <atomic>
#include <cstdio>
#include <cstring>

namespace sdlhost {

namespace {

// Errors of the requests made while one is alive are counted, not fatal:
// Xlib's default handler would end the process on a BadWindow.
class CountXErrors {
 public:
  explicit CountXErrors(Display* display) : display_(display) {
    // Errors arrive later than the requests that caused them, so earlier requests are settled
    // first and their errors still reach the previous handler.
    XSync(display_, False);
    errors_ = 0;
    previous_ = XSetErrorHandler(&CountXErrors::Count);
  }
  ~CountXErrors() {
    // Drains errors still on their way while the counting handler is in place; after the restore
    // they could end the process.
    XSync(display_, False);
    XSetErrorHandler(previous_);
  }
  CountXErrors(const CountXErrors&) = delete;
  CountXErrors& operator=(const CountXErrors&) = delete;

  // Whether any request so far failed.
  bool Failed() {
    XSync(display_, False);
    return errors_ != 0;
  }

 private:
  static int Count(Display*, XErrorEvent*) {
    ++errors_;
    return 0;
  }
  // Static because Xlib passes its handler no user data. The constructor resets it, so two of
  // these must not be alive at once.
  static inline int errors_ = 0;
  Display* display_;
  int (*previous_)(Display*, XErrorEvent*);
};

// Reads `count` CARDINALs or WINDOWs of a property; false if it is absent.
bool ReadLongs(Display* display, Window window, Atom property, Atom type, long* out, unsigned long count) {
  Atom actualType = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, window, property, 0, static_cast<long>(count), False, type,
                                        &actualType, &format, &items, &after, &data);
  // A property shorter than `count` is refused; a longer one passes with its first `count` items.
  // Xlib hands out format 32 items as C longs, even where a long has 64 bits, hence the cast to
  // long below.
  const bool ok = status == Success && actualType == type && format == 32 && items == count;
  if (ok)
    for (unsigned long i = 0; i < count; ++i) out[i] = reinterpret_cast<long*>(data)[i];
  if (data != nullptr) XFree(data);
  return ok;
}

// Whether a window manager announces itself (EWMH's check window). The
// check window of a manager that was killed is gone: reading it fails, and
// that is no manager.
bool ManagerRuns(Display* display, Window root) {
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  long child = 0;
  if (!ReadLongs(display, root, check, XA_WINDOW, &child, 1) || child == 0) return false;
  CountXErrors errors(display);
  long self = 0;
  const bool answered = ReadLongs(display, static_cast<Window>(child), check, XA_WINDOW, &self, 1);
  // The named window must name itself too, so an id left on the root by a dead manager and since
  // reused by another window does not pass.
  return !errors.Failed() && answered && self == child;
}

std::atomic<bool> serverLost{false};

// Xlib calls this once per connection that breaks; returning would exit(),
// which runs the exit handlers, which use the dead connection again.
int OnLostServer(Display* display) {
  if (!serverLost.exchange(true)) {
    const char* name = display != nullptr ? DisplayString(display) : nullptr;
    char line[256];
    const int n = std::snprintf(line, sizeof line, "demo: the connection to the display %s was lost; the demonstration ends\n",
                                name != nullptr ? name : "(unknown)");
    if (n > 0) {
      // snprintf returns the length it wanted: for 300 it stored 255 characters and a terminator,
      // so 255 bytes are written.
      const ssize_t written = write(STDERR_FILENO, line, static_cast<std::size_t>(n) < sizeof line ? n : sizeof line - 1);
      (void)written;
    }
  }
  // Skips the exit handlers, among them the one Ensure registers, which detaches the presenters
  // and calls SDL_Quit over this connection.
  _exit(1);
}

Display* DisplayOf(SDL_Window* window, Window* xwindow) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  if (xwindow != nullptr) *xwindow = info.info.x11.window;
  return info.info.x11.display;
}

// Looks through at most the first 4096 atoms of the root's list; type and format are checked
// before the data is read as atoms.
bool Supports(Display* display, Window root, Atom feature) {
  const Atom supported = XInternAtom(display, "_NET_SUPPORTED", False);
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(display, root, supported, 0, 4096, False, XA_ATOM, &type, &format, &items, &after,
                         &data) == Success &&
      type == XA_ATOM && format == 32) {
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < items && !found; ++i) found = atoms[i] == feature;
  }
  if (data != nullptr) XFree(data);
  return found;
}

}  // namespace

// Without an X display the answer is true, as in the build without X11.
bool ManagerRunning(SDL_Window* window) {
  Display* display = DisplayOf(window, nullptr);
  return display == nullptr || ManagerRuns(display, DefaultRootWindow(display));
}

void EndOnLostServer() { XSetIOErrorHandler(&OnLostServer); }

void SetTitle(SDL_Window* window, const char* title) {
  Window xwindow = 0;
  Display* display = DisplayOf(window, &xwindow);
  if (display == nullptr) return;
  const auto* bytes = reinterpret_cast<const unsigned char*>(title);
  const int length = static_cast<int>(std::strlen(title));
  XChangeProperty(display, xwindow, XA_WM_NAME, XA_STRING, 8, PropModeReplace, bytes, length);
  XChangeProperty(display, xwindow, XInternAtom(display, "_NET_WM_NAME", False),
                  XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace, bytes, length);
  XFlush(display);
}

// On false, `width` and `height` are left untouched: ReadScreen passes in SDL's own figures and
// keeps them.
bool AskScreenSize(SDL_Window* window, int& width, int& height) {
#if defined(DEMO_HOST_XRANDR)
  Display* display = DisplayOf(window, nullptr);
  if (display == nullptr) return false;
  // Asked once per connection: monitors came with RandR 1.5.
  static Display* checked = nullptr;
  static bool monitors = false;
  if (checked != display) {
    checked = display;
    int event = 0, error = 0, major = 0, minor = 0;
    monitors = XRRQueryExtension(display, &event, &error) && XRRQueryVersion(display, &major, &minor) &&
               (major > 1 || (major == 1 && minor >= 5));
  }
  if (!monitors) return false;
  int count = 0;
  XRRMonitorInfo* list = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
  if (list == nullptr) return false;
  // The first monitor stands in when none is marked primary; with an empty list nothing is chosen
  // and the answer is false.
  const XRRMonitorInfo* chosen = count > 0 ? &list[0] : nullptr;
  for (int i = 0; i < count; ++i)
    if (list[i].primary) chosen = &list[i];
  const bool known = chosen != nullptr && chosen->width > 0 && chosen->height > 0;
  if (known) {
    width = chosen->width;
    height = chosen->height;
  }
  XRRFreeMonitors(list);
  return known;
#else
  (void)window;
  (void)width;
  (void)height;
  return false;
#endif
}

// Three outcomes: no manager gives a known frame of zeros; a manager that cannot be asked or does
// not answer in time gives `manager` without `known`; an answer sets both.
WindowManagerFrame AskFrame(SDL_Window* window, int timeoutMs) {
  WindowManagerFrame frame{false, false, 0, 0, 0, 0};
  Window xwindow = 0;
  Display* display = DisplayOf(window, &xwindow);
  if (display == nullptr) return frame;
  const Window root = DefaultRootWindow(display);

  if (!ManagerRuns(display, root)) {
    frame.known = true;  // nobody decorates windows: the frame is nothing
    return frame;
  }
  frame.manager = true;
  const Atom request = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
  const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
  // Returns at once, since waiting for a manager that does not know the request would only use up
  // the timeout.
  if (!Supports(display, root, request)) return frame;

  // The manager answers by setting _NET_FRAME_EXTENTS on the unmapped window.
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = xwindow;
  event.xclient.message_type = request;
  event.xclient.format = 32;
  // Sent to the root with these masks because the manager listens there; the event's window field
  // says whose frame is meant.
  XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);

  const Uint32 start = SDL_GetTicks();
  for (;;) {
    XSync(display, False);
    long v[4] = {};
    if (ReadLongs(display, xwindow, extents, XA_CARDINAL, v, 4)) {
      frame.known = true;
      frame.left = static_cast<int>(v[0]);
      frame.right = static_cast<int>(v[1]);
      frame.top = static_cast<int>(v[2]);
      frame.bottom = static_cast<int>(v[3]);
      return frame;
    }
    // Checked after the read, so even a timeout of 0 reads once. The unsigned difference survives
    // a wrap of the ticks: from 0xFFFFFFF0 to 0x10 is 32 ms.
    if (SDL_GetTicks() - start >= static_cast<Uint32>(timeoutMs)) return frame;
    SDL_Delay(2);
  }
}

}  // namespace sdlhost

#else

namespace sdlhost {

// Built without X11: no manager to ask, so the frame stays unknown.
WindowManagerFrame AskFrame(SDL_Window*, int) { return WindowManagerFrame{false, false, 0, 0, 0, 0}; }
bool ManagerRunning(SDL_Window*) { return true; }
bool AskScreenSize(SDL_Window*, int&, int&) { return false; }
void SetTitle(SDL_Window*, const char*) {}
void EndOnLostServer() {}

}  // namespace sdlhost

#endif
