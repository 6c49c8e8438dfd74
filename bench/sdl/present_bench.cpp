// The present of the SDL host: the whole present into a real window as the
// host does it, and for comparison a streaming texture drawn by each SDL
// renderer (the stretch alone is in bench/stretch). Window benchmarks need a display and are
// skipped without one:
//   xvfb-run -s "-screen 0 1920x1080x24" build/release/bench/sdl/sdl_bench
// On a server with shared memory the host sends row copies out of a strip;
// without it (Xvfb's -extension MIT-SHM) it uses the window surface:
//   xvfb-run -s "-screen 0 1920x1080x24 -extension MIT-SHM" build/release/bench/sdl/sdl_bench
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host.h"

namespace {

// A 320 x 200 back buffer with something in every pixel.
struct BackBuffer {
  explicit BackBuffer(int depth) : bits(depth), pitch(320 * depth / 8), pixels(static_cast<std::size_t>(pitch) * 200) {
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        const std::uint32_t v = bits == 16 ? static_cast<std::uint32_t>((x * 31 / 319) << 11 | (y * 63 / 199) << 5)
                                           : static_cast<std::uint32_t>(x * 255 / 319) << 16 |
                                                 static_cast<std::uint32_t>(y * 255 / 199) << 8 | 0x40u;
        if (bits == 16)
          reinterpret_cast<std::uint16_t*>(&pixels[static_cast<std::size_t>(y) * pitch])[x] =
              static_cast<std::uint16_t>(v);
        else
          reinterpret_cast<std::uint32_t*>(&pixels[static_cast<std::size_t>(y) * pitch])[x] = v;
      }
  }
  host::Picture Picture() const { return host::Picture{pixels.data(), 320, 200, pitch, bits}; }
  int bits;
  int pitch;
  std::vector<std::uint8_t> pixels;
};

// The host ends the process without a display, so look first.
bool HaveDisplay() {
  static const bool have = [] {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    if ((x == nullptr || *x == '\0') && (w == nullptr || *w == '\0')) return false;
    return SDL_Init(SDL_INIT_VIDEO) == 0;
  }();
  return have;
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({640, 360})->Args({1920, 1080});
}

// The host's whole present, in a borderless window of the client size. Each
// present waits until the server has finished the one before the last, so
// back to back they measure what the server and we manage together.
void BM_HostPresent(benchmark::State& state) {
  if (!HaveDisplay()) {
    state.SkipWithError("no display (run under xvfb-run)");
    return;
  }
  const int w = static_cast<int>(state.range(0));
  const int h = static_cast<int>(state.range(1));
  const host::ScreenMode screen = host::Screen();
  const BackBuffer back(screen.bitsPerPixel);
  host::WindowOpen("present benchmark", host::Rect{0, 0, w, h}, false);
  host::WindowShow(true);
  host::Event e;
  while (host::PollEvent(e)) {
  }
  for (auto _ : state) host::Present(back.Picture(), host::Rect{0, 0, w, h}, w, h);
  host::WindowClose();
  state.SetLabel(std::to_string(screen.bitsPerPixel) + "-bit screen");
}
BENCHMARK(BM_HostPresent)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

// The alternative: a streaming texture of the back buffer, drawn stretched
// by an SDL renderer (nearest-neighbour), without vsync.
void BM_RendererPresent(benchmark::State& state, const char* driver) {
  if (!HaveDisplay()) {
    state.SkipWithError("no display (run under xvfb-run)");
    return;
  }
  const int w = static_cast<int>(state.range(0));
  const int h = static_cast<int>(state.range(1));
  const BackBuffer back(32);
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, driver);
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  SDL_Window* window = SDL_CreateWindow("renderer benchmark", 0, 0, w, h, SDL_WINDOW_BORDERLESS);
  SDL_Renderer* renderer = window != nullptr ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  SDL_Texture* texture = renderer != nullptr ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888,
                                                                 SDL_TEXTUREACCESS_STREAMING, 320, 200)
                                             : nullptr;
  if (texture == nullptr) {
    state.SkipWithError((std::string("renderer unavailable: ") + SDL_GetError()).c_str());
  } else {
    const SDL_Rect dest{0, 0, w, h};
    for (auto _ : state) {
      SDL_UpdateTexture(texture, nullptr, back.pixels.data(), back.pitch);
      SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
      SDL_RenderClear(renderer);
      SDL_RenderCopy(renderer, texture, nullptr, &dest);
      SDL_RenderPresent(renderer);
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    state.SetLabel(std::string("renderer ") + info.name);
  }
  if (texture != nullptr) SDL_DestroyTexture(texture);
  if (renderer != nullptr) SDL_DestroyRenderer(renderer);
  if (window != nullptr) SDL_DestroyWindow(window);
}
BENCHMARK_CAPTURE(BM_RendererPresent, software, "software")->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RendererPresent, opengl, "opengl")->Apply(Sizes)->Unit(benchmark::kMicrosecond);

}  // namespace
