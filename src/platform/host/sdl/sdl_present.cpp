// The SDL host's present: the picture stretched into the window, through
// shared-memory row copies where the X server allows them, buffers of our
// own on Wayland, otherwise through the window surface.
#include <SDL.h>

#include "sdl_state.h"

namespace sdlhost {

namespace {

// The SDL format of a picture of the program's depth.
Uint32 PictureFormat(int bitsPerPixel) {
  return bitsPerPixel == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888;
}

bool SameLayout(Uint32 picture, Uint32 surface) {
  return picture == surface || (picture == SDL_PIXELFORMAT_RGB888 && surface == SDL_PIXELFORMAT_ARGB8888);
}

}  // namespace

void Repaint() {
  State& s = S();
  if (s.window == nullptr || !s.visible || !s.painted) return;
  if (s.rows.Attached())
    s.rows.Repaint();
  else if (s.buffers.Attached())
    s.buffers.Repaint();
  else
    SDL_UpdateWindowSurface(s.window);
}

}  // namespace sdlhost

namespace host {

void Present(const Picture& picture, Rect dest, int clientWidth, int clientHeight) {
  sdlhost::State& s = sdlhost::S();
  (void)clientWidth;  // the window's own surface is the client area, however the program sized it
  (void)clientHeight;
  sdlhost::Ensure();
  sdlhost::PlaceIfDue();
  // While the manager carries out a placement the window's size is not yet
  // the one the program drew for: the last picture stays until it is done.
  if (s.window == nullptr || !s.visible || s.placing) return;
  if (s.rowsTriedBits != picture.bitsPerPixel) {
    s.rowsTriedBits = picture.bitsPerPixel;
    if (!s.rows.Attach(s.window, picture.bitsPerPixel)) s.buffers.Attach(s.window, picture.bitsPerPixel);
  }
  // At most one of them is attached: the buffers are tried only where the rows are not had.
  if (s.rows.Attached() || s.buffers.Attached()) {
    int width = 0, height = 0;
    SDL_GetWindowSize(s.window, &width, &height);
    const bool shown = s.rows.Attached() ? s.rows.Present(picture, dest, width, height)
                                         : s.buffers.Present(picture, dest, width, height);
    if (shown) {
      s.painted = true;
      return;
    }
  }
  SDL_Surface* surface = SDL_GetWindowSurface(s.window);
  if (surface == nullptr) return;
  const int bytes = surface->format->BytesPerPixel;
  const Uint32 format = sdlhost::PictureFormat(picture.bitsPerPixel);
  Picture source = picture;
  if (!sdlhost::SameLayout(format, surface->format->format) && (bytes == 2 || bytes == 4) &&
      picture.width > 0 && picture.height > 0) {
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
    s.stretcher.Run(source, dest,
                    stretch::Target{surface->pixels, surface->w, surface->h, surface->pitch, bytes});
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  } else {
    // Three-byte screens: SDL's own stretch, which may round a column differently.
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    SDL_FillRect(surface, nullptr, 0);
    SDL_Surface* from =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<void*>(picture.pixels), picture.width, picture.height,
                                           picture.bitsPerPixel, picture.pitch, format);
    if (from != nullptr) {
      SDL_Rect to{dest.x, dest.y, dest.width, dest.height};
      SDL_BlitScaled(from, nullptr, surface, &to);
      SDL_FreeSurface(from);
    }
  }
  SDL_UpdateWindowSurface(s.window);
  s.painted = true;
}

}  // namespace host
