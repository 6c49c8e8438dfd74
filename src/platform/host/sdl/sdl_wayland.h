// Presents pictures in a Wayland window through shared-memory buffers of our
// own, attached to SDL's surface. SDL's window surface on Wayland needs a
// GL renderer (the host turns that off, as it would recreate the window),
// so without this the surface is never given a buffer and the window never
// appears. The buffers are in the window's physical pixels, at the scale of
// the output it is on, so that on a high-density screen every picture pixel
// is a crisp block drawn by our stretch and the compositor scales nothing.
#pragma once

#include <SDL.h>

#include "host.h"
#include "stretch.h"

namespace sdlhost {

class WaylandPresenter {
 public:
  WaylandPresenter() = default;
  WaylandPresenter(const WaylandPresenter&) = delete;
  WaylandPresenter& operator=(const WaylandPresenter&) = delete;
  ~WaylandPresenter() { Detach(); }

  // Takes `window` if it is a Wayland window whose compositor shares memory
  // in the program's pixels of `bitsPerPixel` (0x00RRGGBB in 32 bits, 5-6-5
  // in 16). False: present through the window surface.
  bool Attach(SDL_Window* window, int bitsPerPixel);
  // Lets the buffers go; before SDL closes its connection.
  void Detach();
  bool Attached() const { return impl_ != nullptr; }

  // Shows `picture` stretched into `dest` of the client area (`width` x
  // `height` in the desktop's units, as the program sees it), everything
  // else black. False when no buffer can be had for it.
  bool Present(const host::Picture& picture, host::Rect dest, int width, int height);
  // Shows the last present again.
  void Repaint();

  struct Impl;  // the Wayland side, kept out of this header

 private:
  Impl* impl_ = nullptr;
  stretch::Stretcher stretcher_;
};

}  // namespace sdlhost
