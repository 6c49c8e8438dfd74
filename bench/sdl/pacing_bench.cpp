// Frames a second of the paced frame loop in a real window, with the blobs
// frame as its body, alone and with every core kept busy by spinning
// threads: the loop's 15 ms wait sleeps between readings of the tick count,
// and must still catch every vertical blank. Also the processor time of the
// program's thread, as % of one core. Needs a display:
//   xvfb-run -s "-screen 0 1920x1080x24" build/release/bench/sdl/pacing_bench
#include <benchmark/benchmark.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "driver/_demo.h"
#include "driver/_frameloop.h"
#include "presentation/_ddraw.h"
#include "scenes/TBlobs.h"

namespace {

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// state.range(0): spinning threads beside the program's.
void BM_PacedFramesPerSecond(benchmark::State& state) {
  const char* x = std::getenv("DISPLAY");
  if (x == nullptr || *x == '\0') {
    state.SkipWithError("needs a display (run under xvfb-run)");
    return;
  }
  static const DemoStage stage = [] {
    LoadDirectDraw();
    return OpenStage();
  }();
  static CBlobs* blobs = [] {
    auto* b = new CBlobs();
    b->Prepare(stage.Window, stage.Display);
    return b;
  }();
  constexpr int Seconds = 5;
  for (auto _ : state) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> load;
    for (int i = 0; i < state.range(0); ++i)
      load.emplace_back([&stop] {
        volatile std::uint64_t n = 0;
        while (!stop.load(std::memory_order_relaxed)) n = n + 1;
      });
    // A frame starts just after a present, so the time between two starts
    // is a whole number of refresh periods: more than one is a missed blank.
    using Clock = std::chrono::steady_clock;
    std::vector<Clock::time_point> starts;
    starts.reserve(Seconds * 70);
    int frames = 0;
    const double cpu0 = ThreadSeconds();
    RunFrameLoop(*stage.Window, *stage.Display, Seconds, PacedFrames, [&](CDisplay& display) {
      starts.push_back(Clock::now());
      blobs->DrawFrame(display, frames++);
    });
    const double cpu = ThreadSeconds() - cpu0;
    stop = true;
    for (std::thread& t : load) t.join();
    const double period = 1.0 / 60;
    long missed = 0;
    // From the second frame: the first did not start just after a present.
    for (std::size_t i = 2; i < starts.size(); ++i)
      missed += std::lround(std::chrono::duration<double>(starts[i] - starts[i - 1]).count() / period) - 1;
    const double wall = std::chrono::duration<double>(starts.back() - starts[1]).count();
    state.counters["fps"] = static_cast<double>(starts.size() - 2) / wall;
    state.counters["missed"] = static_cast<double>(missed);
    state.counters["thread_cpu_pct"] = 100 * cpu / wall;
  }
}
BENCHMARK(BM_PacedFramesPerSecond)
    ->Arg(0)
    ->Arg(static_cast<int>(std::thread::hardware_concurrency()) / 2)  // half the cores busy
    ->Arg(static_cast<int>(std::thread::hardware_concurrency()) - 1)  // every core but one busy
    ->Arg(static_cast<int>(std::thread::hardware_concurrency()))      // every core busy
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
