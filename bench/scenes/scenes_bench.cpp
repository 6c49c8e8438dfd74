// The floor every scene's frame is measured against. Each scene's frame
// bodies, at depths 16 and 32 on the headless host's display, are in its own
// file beside this one: bump_bench.cpp, bar_bench.cpp, blobs_bench.cpp,
// tunnel_bench.cpp (the torus has its own program, bench/torus).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The floor: one plain fill of a 320 x 200 frame of 4-byte pixels, held in
// the cache, as no scene can be faster than writing its pixels once.
void FrameFill(benchmark::State& state) {
  std::vector<std::uint8_t> frame(320 * 200 * 4);
  int value = 0;
  for (auto _ : state) {
    std::memset(frame.data(), value++ & 255, frame.size());
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(FrameFill)->Unit(benchmark::kMicrosecond);

}  // namespace
