// One bump frame body at both depths.
#include <benchmark/benchmark.h>

#include "harness.h"
#include "scenes/TBump.h"

namespace {

void BumpFrame(benchmark::State& state) {
  harness::Stage stage(static_cast<int>(state.range(0)));
  CBump bump{};
  bump.Prepare(stage.window, stage.display);
  for (auto _ : state) {
    bump.DrawFrame(*stage.display);
    // Reading back one pixel uses the frame's result, so the compiler can't treat the drawing as
    // dead work; the pixel's value is not checked.
    benchmark::DoNotOptimize(stage.display->Back->GetPixel(160, 100));
  }
}
BENCHMARK(BumpFrame)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace
