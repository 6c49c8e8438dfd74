// The Wayland present (sdl_wayland.h): a registry on an event queue of our
// own for the compositor's shared memory, and up to three buffers, each
// reused once the compositor has released it. Everything runs on the
// program's thread; SDL's event pump reads the compositor's messages, and
// the release of our buffers waits on our queue until we dispatch it.
#include "sdl_wayland.h"

#include <SDL_syswm.h>

#ifdef DEMO_HOST_WAYLAND
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#endif

namespace sdlhost {

#ifdef DEMO_HOST_WAYLAND

namespace {

constexpr int MaxBuffers = 3;  // one shown, one on its way, one being drawn

struct Buffer {
  wl_buffer* buffer = nullptr;
  void* pixels = nullptr;
  std::size_t bytes = 0;
  int width = 0, height = 0, pitch = 0;
  bool busy = false;  // the compositor holds it
};

}  // namespace

struct WaylandPresenter::Impl {
  SDL_Window* window = nullptr;
  wl_display* display = nullptr;
  wl_surface* surface = nullptr;
  wl_event_queue* queue = nullptr;
  wl_display* wrapper = nullptr;  // the display, its new objects on our queue
  wl_registry* registry = nullptr;
  wl_shm* shm = nullptr;
  std::uint32_t format = 0;
  bool formatOffered = false;
  int bits = 0;
  std::array<Buffer, MaxBuffers> buffers{};
  int last = -1;  // the buffer of the last present
  int scale = 1;  // the buffer scale last set on the surface

  static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t) {
    auto* impl = static_cast<Impl*>(data);
    if (std::strcmp(interface, wl_shm_interface.name) == 0 && impl->shm == nullptr)
      impl->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  }
  static void GlobalRemove(void*, wl_registry*, std::uint32_t) {}
  static void Format(void* data, wl_shm*, std::uint32_t format) {
    auto* impl = static_cast<Impl*>(data);
    if (format == impl->format) impl->formatOffered = true;
  }
  static void Release(void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; }

  static constexpr wl_registry_listener RegistryListener = {Global, GlobalRemove};
  static constexpr wl_shm_listener ShmListener = {Format};
  static constexpr wl_buffer_listener BufferListener = {Release};

  void Free(Buffer& b) {
    if (b.buffer != nullptr) wl_buffer_destroy(b.buffer);
    if (b.pixels != nullptr) munmap(b.pixels, b.bytes);
    b = Buffer{};
  }

  // A buffer of width x height pixels, in memory shared with the compositor.
  bool Make(Buffer& b, int width, int height) {
    Free(b);
    const int pitch = width * (bits / 8);
    const std::size_t bytes = static_cast<std::size_t>(pitch) * static_cast<std::size_t>(height);
    const int fd = memfd_create("demo-frame", MFD_CLOEXEC);
    if (fd < 0) return false;
    if (ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
      close(fd);
      return false;
    }
    void* pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
      close(fd);
      return false;
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(bytes));
    b.buffer = wl_shm_pool_create_buffer(pool, 0, width, height, pitch, format);
    wl_shm_pool_destroy(pool);
    close(fd);
    b.pixels = pixels;
    b.bytes = bytes;
    b.width = width;
    b.height = height;
    b.pitch = pitch;
    b.busy = false;
    wl_buffer_add_listener(b.buffer, &BufferListener, &b);
    return true;
  }

  // A buffer of that size that the compositor does not hold: a released
  // one, a new one, or, when all are out, one given back after a round
  // trip. -1 when there is none.
  int Take(int width, int height) {
    wl_display_dispatch_queue_pending(display, queue);
    for (int attempt = 0; attempt < 2; ++attempt) {
      for (int i = 0; i < MaxBuffers; ++i) {
        Buffer& b = buffers[i];
        if (b.busy || i == last) continue;
        if (b.buffer == nullptr || b.width != width || b.height != height)
          if (!Make(b, width, height)) return -1;
        return i;
      }
      if (wl_display_roundtrip_queue(display, queue) < 0) return -1;
    }
    return -1;
  }

  void Show(int index) {
    Buffer& b = buffers[index];
    wl_surface_set_buffer_scale(surface, scale);
    wl_surface_attach(surface, b.buffer, 0, 0);
    wl_surface_damage(surface, 0, 0, INT32_MAX, INT32_MAX);
    wl_surface_commit(surface);
    b.busy = true;
    last = index;
    wl_display_flush(display);
  }
};

bool WaylandPresenter::Attach(SDL_Window* window, int bitsPerPixel) {
  Detach();
  if (window == nullptr || (bitsPerPixel != 16 && bitsPerPixel != 32)) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return false;
  impl_ = new Impl;
  Impl& w = *impl_;
  w.window = window;
  w.display = info.info.wl.display;
  w.surface = info.info.wl.surface;
  w.bits = bitsPerPixel;
  w.format = bitsPerPixel == 16 ? WL_SHM_FORMAT_RGB565 : WL_SHM_FORMAT_XRGB8888;
  w.queue = wl_display_create_queue(w.display);
  w.wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(w.display));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(w.wrapper), w.queue);
  w.registry = wl_display_get_registry(w.wrapper);
  wl_registry_add_listener(w.registry, &Impl::RegistryListener, &w);
  // The globals, then the formats the shared memory offers.
  if (wl_display_roundtrip_queue(w.display, w.queue) < 0 || w.shm == nullptr) {
    Detach();
    return false;
  }
  wl_shm_add_listener(w.shm, &Impl::ShmListener, &w);
  // XRGB8888 is always offered, unannounced by some compositors.
  if (wl_display_roundtrip_queue(w.display, w.queue) < 0 ||
      !(w.formatOffered || w.format == WL_SHM_FORMAT_XRGB8888)) {
    Detach();
    return false;
  }
  return true;
}

void WaylandPresenter::Detach() {
  if (impl_ == nullptr) return;
  Impl& w = *impl_;
  for (Buffer& b : w.buffers) w.Free(b);
  if (w.shm != nullptr) wl_shm_destroy(w.shm);
  if (w.registry != nullptr) wl_registry_destroy(w.registry);
  if (w.wrapper != nullptr) wl_proxy_wrapper_destroy(w.wrapper);
  if (w.queue != nullptr) wl_event_queue_destroy(w.queue);
  wl_display_flush(w.display);
  delete impl_;
  impl_ = nullptr;
}

bool WaylandPresenter::Present(const host::Picture& picture, host::Rect dest, int width, int height) {
  if (impl_ == nullptr || width <= 0 || height <= 0 || picture.bitsPerPixel != impl_->bits) return false;
  Impl& w = *impl_;
  // On a high-density output the window's pixels are a whole multiple of
  // its size, and SDL gives the surface that scale.
  int pixelWidth = width, pixelHeight = height;
#if SDL_VERSION_ATLEAST(2, 26, 0)
  SDL_GetWindowSizeInPixels(w.window, &pixelWidth, &pixelHeight);
#endif
  w.scale = pixelWidth % width == 0 && pixelWidth / width >= 1 ? pixelWidth / width : 1;
  pixelWidth = width * w.scale;
  pixelHeight = height * w.scale;
  const int index = w.Take(pixelWidth, pixelHeight);
  if (index < 0) return false;
  Buffer& b = w.buffers[index];
  const host::Rect scaled{dest.x * w.scale, dest.y * w.scale, dest.width * w.scale, dest.height * w.scale};
  stretcher_.Run(picture, scaled, stretch::Target{b.pixels, b.width, b.height, b.pitch, w.bits / 8});
  w.Show(index);
  return true;
}

void WaylandPresenter::Repaint() {
  if (impl_ == nullptr || impl_->last < 0) return;
  Impl& w = *impl_;
  // The compositor keeps what it was given; a new commit of the same buffer
  // would need it released first, so only the damage is sent again.
  wl_surface_damage(w.surface, 0, 0, INT32_MAX, INT32_MAX);
  wl_surface_commit(w.surface);
  wl_display_flush(w.display);
}

#else

bool WaylandPresenter::Attach(SDL_Window*, int) { return false; }
void WaylandPresenter::Detach() {}
bool WaylandPresenter::Present(const host::Picture&, host::Rect, int, int) { return false; }
void WaylandPresenter::Repaint() {}

#endif

}  // namespace sdlhost
