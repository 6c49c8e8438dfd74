// One bars frame body at both depths, with the clear before it.
#include <benchmark/benchmark.h>

#include "harness.h"
#include "scenes/TBar.h"

namespace {

// The frame loop clears before every bars frame; the clear is measured with it.
void BarFrame(benchmark::State& state) {
  harness::Stage stage(static_cast<int>(state.range(0)));
  CBar bar{};
  double frame = 0;
  for (auto _ : state) {
    frame += 1;
    stage.display->Back->Fill(0);
    bar.DrawFrame(*stage.display, frame);
    benchmark::DoNotOptimize(stage.display->Back->GetPixel(160, 100));
  }
}
BENCHMARK(BarFrame)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace
