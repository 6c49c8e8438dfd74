// The one stretch both hosts present with, 320 x 200 to the whole of a
// target, at both pixel sizes, and a plain memset of the target's bytes:
// the floor a stretch into memory is measured against.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "stretch.h"
#include "web_page.h"

namespace {

struct Sizes {
  int width, height, bytes;
};

Sizes Of(const benchmark::State& state) {
  return {static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
          static_cast<int>(state.range(2))};
}

void StretchWith(benchmark::State& state, stretch::Stretcher::Stores stores) {
  const Sizes s = Of(state);
  std::vector<std::uint8_t> picture(320 * 200 * 4);
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint8_t>(i * 7);
  const host::Picture p{picture.data(), 320, 200, 320 * s.bytes, s.bytes * 8};
  std::vector<std::uint8_t> target(std::size_t(s.width) * s.height * s.bytes);
  const stretch::Target t{target.data(), s.width, s.height, s.width * s.bytes, s.bytes};
  stretch::Stretcher stretcher(stores);
  for (auto _ : state) {
    stretcher.Run(p, host::Rect{0, 0, s.width, s.height}, t);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
}

// With the widest stores the processor has, and with SSE2's alone.
void Stretch(benchmark::State& state) { StretchWith(state, stretch::Stretcher::Stores::Widest); }
void StretchSse2(benchmark::State& state) { StretchWith(state, stretch::Stretcher::Stores::Sse2); }

void Memset(benchmark::State& state) {
  const Sizes s = Of(state);
  std::vector<std::uint8_t> target(std::size_t(s.width) * s.height * s.bytes);
  int value = 0;
  for (auto _ : state) {
    std::memset(target.data(), value++ & 255, target.size());
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
}

// The same memset, one call per target row: the least any stretch that
// writes row after row can take. One long memset can fill the target
// without first reading its lines into the cache; rows are too short for
// that.
void MemsetRows(benchmark::State& state) {
  const Sizes s = Of(state);
  const std::size_t rowBytes = std::size_t(s.width) * s.bytes;
  std::vector<std::uint8_t> target(rowBytes * s.height);
  int value = 0;
  for (auto _ : state) {
    for (int y = 0; y < s.height; ++y) std::memset(target.data() + y * rowBytes, value & 255, rowBytes);
    ++value;
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
}

// The web host's own work for a present: the picture in the canvas's
// bytes, stretched into the client with an opaque black border.
void WebPresent(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  std::vector<std::uint32_t> picture(320 * 200), converted, client(std::size_t(width) * height);
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint32_t>(i * 0x010203u) & 0xFFFFFFu;
  const host::Picture p{picture.data(), 320, 200, 320 * 4, 32};
  stretch::Stretcher stretcher;
  for (auto _ : state) {
    stretcher.Run(webhost::ToCanvasPicture(p, converted), host::Rect{0, 0, width, height},
                  stretch::Target{client.data(), width, height, width * 4, 4, webhost::CanvasBlack});
    benchmark::DoNotOptimize(client.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(WebPresent)->Args({640, 360})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

// The window sizes of the program (640 wide) and a full-HD screen, at both
// pixel sizes.
#define STRETCH_SIZES                                                                         \
  ArgsProduct({{640}, {400, 360}, {4, 2}})->Args({1920, 1080, 4})->Args({1920, 1080, 2})->Unit( \
      benchmark::kMicrosecond)
BENCHMARK(Stretch)->STRETCH_SIZES;
BENCHMARK(StretchSse2)->STRETCH_SIZES;
BENCHMARK(Memset)->STRETCH_SIZES;
BENCHMARK(MemsetRows)->STRETCH_SIZES;

}  // namespace
