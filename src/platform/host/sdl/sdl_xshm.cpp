#include "sdl_xshm.h"

#if defined(DEMO_HOST_XSHM)

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>

#include "pixel_format.h"

namespace sdlhost {

namespace {

constexpr Uint32 DrawnMs = 1000;  // longest wait for the server to finish a frame

struct Strip {
  XImage* image = nullptr;
  XShmSegmentInfo segment{};
  int pending = 0;  // frames sent from it that the server has not finished
};

// X errors arrive asynchronously; while a trap is set they are counted
// instead of ending the program (Xlib's default).
int trapped = 0;

int CountError(Display*, XErrorEvent*) {
  ++trapped;
  return 0;
}

// True if the server handled every request so far without an error.
bool SyncTrapped(Display* display) {
  XSync(display, False);  // earlier requests' errors are not ours to count
  trapped = 0;
  auto* previous = XSetErrorHandler(CountError);
  XSync(display, False);
  XSetErrorHandler(previous);
  return trapped == 0;
}

bool VisualMatches(const Visual* visual, int depth, int bits) {
  // SDL gives its windows a direct-colour visual where there is one, with an
  // identity colour map: its pixels mean what true colour's do.
  if (visual == nullptr || (visual->c_class != TrueColor && visual->c_class != DirectColor)) return false;
  const host::ColourMasks& masks = bits == 16 ? host::Masks565 : host::MasksXRGB;
  const bool depthFits = bits == 16 ? depth == 16 : depth == 24 || depth == 32;
  return depthFits && visual->red_mask == masks.red && visual->green_mask == masks.green &&
         visual->blue_mask == masks.blue;
}

}  // namespace

struct XShmPresenter::Impl {
  Display* display = nullptr;  // our own connection
  Window window = 0;
  Visual* visual = nullptr;
  int depth = 0;
  int bits = 0;
  int completion = 0;  // the extension's completion event type
  GC gc = nullptr;
  Strip strips[2];
  int next = 0;  // the strip the next present goes into

  // Handles the server's completion news until strip `s` is free, at most
  // DrawnMs; false if the server stays silent.
  bool AwaitFree(Strip& s) {
    const Uint32 start = SDL_GetTicks();
    while (s.pending > 0) {
      while (XPending(display) > 0) {
        XEvent e;
        XNextEvent(display, &e);
        if (e.type != completion) continue;
        const auto& done = reinterpret_cast<const XShmCompletionEvent&>(e);
        for (Strip& each : strips)
          if (each.image != nullptr && each.segment.shmseg == done.shmseg && each.pending > 0) --each.pending;
      }
      if (s.pending == 0) break;
      const Uint32 spent = SDL_GetTicks() - start;
      if (spent >= DrawnMs) return false;
      pollfd fd{ConnectionNumber(display), POLLIN, 0};
      poll(&fd, 1, static_cast<int>(DrawnMs - spent));
    }
    return true;
  }

  void Free(Strip& s) {
    if (s.image == nullptr) return;
    XShmDetach(display, &s.segment);
    XSync(display, False);
    s.image->data = nullptr;  // the segment is ours to release, not Xlib's
    XDestroyImage(s.image);
    shmdt(s.segment.shmaddr);
    s = Strip{};
  }

  // A shared strip of `width` x `height` pixels in the program's own layout.
  bool Make(Strip& s, int width, int height) {
    Free(s);
    XImage* image = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &s.segment,
                                    static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (image == nullptr) return false;
    const bool layout =
        image->bits_per_pixel == bits && image->byte_order == LSBFirst && std::endian::native == std::endian::little;
    const int id =
        layout ? shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * height, IPC_CREAT | 0600) : -1;
    void* memory = id >= 0 ? shmat(id, nullptr, 0) : reinterpret_cast<void*>(-1);
    if (memory == reinterpret_cast<void*>(-1)) {
      if (id >= 0) shmctl(id, IPC_RMID, nullptr);
      XDestroyImage(image);
      s = Strip{};
      return false;
    }
    s.segment.shmid = id;
    s.segment.shmaddr = image->data = static_cast<char*>(memory);
    s.segment.readOnly = True;
    // A server on another machine cannot see our memory and refuses here.
    const bool attached = XShmAttach(display, &s.segment) != 0 && SyncTrapped(display);
    // Both sides hold it now (or the server never will): it goes when the last lets go.
    shmctl(id, IPC_RMID, nullptr);
    if (!attached) {
      image->data = nullptr;
      XDestroyImage(image);
      shmdt(memory);
      s = Strip{};
      return false;
    }
    s.image = image;
    return true;
  }
};

bool XShmPresenter::Attach(SDL_Window* window, int bitsPerPixel) {
  Detach();
  if (window == nullptr || (bitsPerPixel != 16 && bitsPerPixel != 32)) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  // SDL's connection carries its events and waits on its own requests; ours
  // carries only the frames, so waiting for one frame never waits for SDL.
  Display* display = XOpenDisplay(DisplayString(info.info.x11.display));
  if (display == nullptr) return false;
  impl_ = new Impl;
  impl_->display = display;
  impl_->window = info.info.x11.window;
  impl_->bits = bitsPerPixel;
  XWindowAttributes attributes{};
  if (XShmQueryExtension(display) == False || XGetWindowAttributes(display, impl_->window, &attributes) == 0 ||
      !VisualMatches(attributes.visual, attributes.depth, bitsPerPixel)) {
    Detach();
    return false;
  }
  impl_->visual = attributes.visual;
  impl_->depth = attributes.depth;
  impl_->completion = XShmGetEventBase(display) + ShmCompletion;
  // Try the memory now, so that a server that cannot share it is known
  // before the first frame.
  if (!impl_->Make(impl_->strips[0], 1, 1)) {
    Detach();
    return false;
  }
  XGCValues values{};
  values.foreground = 0;  // black in both layouts
  values.graphics_exposures = False;
  impl_->gc = XCreateGC(display, impl_->window, GCForeground | GCGraphicsExposures, &values);
  last_ = -1;
  return true;
}

void XShmPresenter::Detach() {
  if (impl_ != nullptr) {
    for (Strip& s : impl_->strips) {
      impl_->AwaitFree(s);
      impl_->Free(s);
    }
    if (impl_->gc != nullptr) XFreeGC(impl_->display, impl_->gc);
    XCloseDisplay(impl_->display);
    delete impl_;
    impl_ = nullptr;
  }
  last_ = -1;
}

bool XShmPresenter::Present(const host::Picture& picture, host::Rect dest, int width, int height) {
  if (impl_ == nullptr || picture.bitsPerPixel != impl_->bits) return false;
  const int index = impl_->next;
  Strip& strip = impl_->strips[index];
  if (!impl_->AwaitFree(strip)) {
    Detach();
    return false;
  }
  const int stripHeight = std::max(picture.height, 1);
  if (strip.image == nullptr || strip.image->width < width || strip.image->height != stripHeight) {
    const int oldWidth = strip.image != nullptr ? strip.image->width : 0;
    if (!impl_->Make(strip, std::max({width, oldWidth, 1}), stripHeight)) {
      Detach();
      return false;
    }
  }
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  columns_ = stretcher_.StretchRows(
      picture, dest, width_, height_,
      stretch::Target{strip.image->data, strip.image->width, strip.image->height, strip.image->bytes_per_line, impl_->bits / 8},
      copies_);
  last_ = index;
  impl_->next = 1 - index;
  Send(index);
  return true;
}

void XShmPresenter::Repaint() {
  if (impl_ != nullptr && last_ >= 0) Send(last_);
}

void XShmPresenter::Send(int index) {
  Display* display = impl_->display;
  Strip& strip = impl_->strips[index];
  const auto [x0, x1] = columns_;
  const int top = copies_.empty() ? height_ : copies_.front().targetY;
  const int bottom = copies_.empty() ? height_ : copies_.back().targetY + 1;
  XRectangle black[4];
  int count = 0;
  const auto add = [&](int x, int y, int w, int h) {
    if (w > 0 && h > 0)
      black[count++] = XRectangle{static_cast<short>(x), static_cast<short>(y), static_cast<unsigned short>(w),
                                  static_cast<unsigned short>(h)};
  };
  add(0, 0, width_, top);
  add(0, bottom, width_, height_ - bottom);
  add(0, top, x0, bottom - top);
  add(x1, top, width_ - x1, bottom - top);
  if (count > 0) XFillRectangles(display, impl_->window, impl_->gc, black, count);
  for (std::size_t i = 0; i < copies_.size(); ++i) {
    // Requests are handled in order: news of the last row means the whole
    // frame is drawn and the strip free again.
    const bool last = i + 1 == copies_.size();
    XShmPutImage(display, impl_->window, impl_->gc, strip.image, 0, copies_[i].stripRow, x0, copies_[i].targetY,
                 static_cast<unsigned>(x1 - x0), 1, last ? True : False);
  }
  if (!copies_.empty()) ++strip.pending;
  XFlush(display);
}

}  // namespace sdlhost

#else

namespace sdlhost {

struct XShmPresenter::Impl {};

// Built without X11's shared-memory extension: always the window surface.
bool XShmPresenter::Attach(SDL_Window*, int) { return false; }
void XShmPresenter::Detach() {}
bool XShmPresenter::Present(const host::Picture&, host::Rect, int, int) { return false; }
void XShmPresenter::Repaint() {}
void XShmPresenter::Send(int) {}

}  // namespace sdlhost

#endif
