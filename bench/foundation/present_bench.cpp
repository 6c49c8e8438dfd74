// One present: the back buffer stretched into the client area of the
// headless host (its nearest-neighbour stretch into an RGB image).
#include <benchmark/benchmark.h>

#include "harness.h"

namespace {

void Present(benchmark::State& state) {
  headless::Config config;
  config.keepFrames = true;
  config.keepLastOnly = true;
  config.screen.width = static_cast<int>(state.range(0));
  config.screen.height = static_cast<int>(state.range(1));
  harness::Stage stage(32, config);
  // Full screen, so the client area is the whole screen.
  SendMessageA(stage.window->Handle, WM_COMMAND, FullScreenCommand, 0);
  for (auto _ : state) {
    stage.display->Flip(NoVerticalBlankWait);
    benchmark::DoNotOptimize(headless::Frames().back().rgb.data());
  }
}
// 640 x 360 and 1920 x 1080 client areas.
BENCHMARK(Present)->Args({640, 360})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

}  // namespace
