// One blobs frame body at both depths.
#include <benchmark/benchmark.h>

#include "harness.h"
#include "scenes/TBlobs.h"

namespace {

void BlobsFrame(benchmark::State& state) {
  harness::Stage stage(static_cast<int>(state.range(0)));
  CBlobs blobs{};
  blobs.Prepare(stage.window, stage.display);
  std::int32_t time = 0;
  for (auto _ : state) {
    // Time steps before the draw, so the first timed frame is drawn at 2 and the next at 4.
    time += 2;
    blobs.DrawFrame(*stage.display, time);
    // Makes the compiler keep the pixel writes.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BlobsFrame)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace
