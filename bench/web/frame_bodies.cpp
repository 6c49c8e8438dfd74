// Frame bodies of every scene over the whole run on the headless host, timed
// on the machine's clock from one present to the next (the pump step and the
// headless present, a few microseconds, are inside). Built natively and for
// WebAssembly under Node from this one source; frame_bodies.sh runs both.
//   frame_bodies DEPTH     prints "scene frames microseconds-per-frame" lines
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "driver/_demo.h"
#include "headless_host.h"
#include "presentation/_ddraw.h"

namespace {

bool IsBlack(const host::Picture& p) {
  const std::size_t rowBytes = static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.bitsPerPixel / 8);
  for (int y = 0; y < p.height; ++y) {
    const auto* row = static_cast<const unsigned char*>(p.pixels) + static_cast<std::ptrdiff_t>(y) * p.pitch;
    for (std::size_t i = 0; i < rowBytes; ++i)
      if (row[i] != 0) return false;
  }
  return true;
}

struct Scene {
  int frames = 0;
  double seconds = 0;
};

}  // namespace

int main(int argc, char** argv) {
  headless::Config config;
  config.screen.bitsPerPixel = argc > 1 ? std::atoi(argv[1]) : 32;
  // Every tick read a new millisecond (the default): a paced scene's wait is
  // some fifteen reads, not a spin that would be timed with the frame.
  headless::Reset(config);
  using Clock = std::chrono::steady_clock;
  std::vector<Scene> scenes(1);
  Clock::time_point last{};
  bool afterBlack = true;  // the first present of a scene follows its preparation
  headless::ObservePresents([&](const host::Picture& picture, int) {
    const Clock::time_point now = Clock::now();
    const bool black = IsBlack(picture);
    // The black frame ends a scene; its interval and the next scene's first
    // (which holds the preparation) are left out.
    if (!afterBlack && !black) {
      scenes.back().frames += 1;
      scenes.back().seconds += std::chrono::duration<double>(now - last).count();
    }
    if (black && scenes.back().frames > 0) scenes.emplace_back();
    afterBlack = black;
    last = now;
  });
  LoadDirectDraw();
  RunDemo();
  FreeDirectDraw();
  const char* names[] = {"bump", "bars", "blobs", "torus", "tunnel"};
  for (std::size_t i = 0; i < scenes.size() && i < 5; ++i)
    if (scenes[i].frames > 0)
      std::printf("%s %d %.1f\n", names[i], scenes[i].frames, 1e6 * scenes[i].seconds / scenes[i].frames);
  return 0;
}
