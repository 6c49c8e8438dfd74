// Presents pictures in an X window through the shared-memory extension
// instead of the window surface. Each picture row the window shows is
// stretched once into a shared strip and the X server copies it to every
// target row that shows it, so an enlarged picture is written once, by the
// server, instead of by us into a window-sized image and then again by the
// server from it. The requests go over a connection of our own and nothing
// waits for them: the server draws one frame while the program prepares
// the next into a second strip.
#pragma once

#include <SDL.h>

#include <vector>

#include "host.h"
#include "stretch.h"

namespace sdlhost {

class XShmPresenter {
 public:
  XShmPresenter() = default;
  XShmPresenter(const XShmPresenter&) = delete;
  XShmPresenter& operator=(const XShmPresenter&) = delete;
  ~XShmPresenter() { Detach(); }

  // Takes `window` if it can be shown this way: an X11 window on a server
  // with the shared-memory extension that can see our memory (a local one)
  // and a visual whose pixels are the program's of `bitsPerPixel` (5-6-5, or
  // 0x00RRGGBB in 32 bits). False: present through the window surface.
  bool Attach(SDL_Window* window, int bitsPerPixel);
  // Waits for the server to be done with our memory and lets it go.
  void Detach();
  bool Attached() const { return impl_ != nullptr; }

  // Shows `picture` stretched into `dest` of the client area
  // (`width` x `height`), everything else black. Returns once the requests
  // are on their way; false (and detached) when the server does not finish
  // frames or memory for a strip cannot be had.
  bool Present(const host::Picture& picture, host::Rect dest, int width, int height);

  // Draws the last present again (after an expose): its strip is kept.
  void Repaint();

  struct Impl;  // the X side, kept out of this header

 private:
  void Send(int strip);

  Impl* impl_ = nullptr;
  stretch::Stretcher stretcher_;
  std::vector<stretch::RowCopy> copies_;  // of the last present
  stretch::Stretcher::Columns columns_{0, 0};
  int width_ = 0, height_ = 0;
  int last_ = -1;  // the strip that holds the last present
};

}  // namespace sdlhost
