/*
 * Times the torus scene as a whole and in parts: its preparation, a full frame at two depths, and
 * the background and transform on their own. The frame benchmarks prepare the torus once, outside
 * the timed loop, and reset the random numbers before that, so runs start from the same state.
 */
#include <benchmark/benchmark.h>

#include <memory>

#include "harness.h"
#include "torus/TTorus.h"

namespace {

void BM_TorusPrepare(benchmark::State& state) {
  for (auto _ : state) {
    harness::ResetRandom();
    auto torus = std::make_unique<CTorus>();
    torus->Prepare(nullptr, nullptr);
    // Using one element of the result keeps the compiler from discarding the preparation.
    benchmark::DoNotOptimize(torus->Background[199][319]);
  }
}
BENCHMARK(BM_TorusPrepare)->Unit(benchmark::kMillisecond);

// One frame body (background, transform, faces) at the given depth, cycling
// through the scene's first 1020 animation steps, about its 17 seconds.
void BM_TorusFrame(benchmark::State& state) {
  harness::Stage stage(static_cast<int>(state.range(0)));
  harness::ResetRandom();
  auto torus = std::make_unique<CTorus>();
  torus->Prepare(stage.window, stage.display);
  int frame = 0;
  for (auto _ : state) {
    torus->DrawFrame(*stage.display, CTorus::FirstTime + frame * CTorus::TimeStep);
    // After step 1019 the counter returns to 0, so the time never passes FirstTime + 1019 *
    // TimeStep, however many iterations run.
    frame = (frame + 1) % 1020;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TorusFrame)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);

// The parts of a frame, at 32 bits.
void BM_TorusBackground(benchmark::State& state) {
  harness::Stage stage(32);
  harness::ResetRandom();
  auto torus = std::make_unique<CTorus>();
  torus->Prepare(stage.window, stage.display);
  for (auto _ : state) {
    torus->DrawBackground(*stage.display);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TorusBackground)->Unit(benchmark::kMicrosecond);

// Needs no stage: Transform takes only a time and draws to no display.
void BM_TorusTransform(benchmark::State& state) {
  harness::ResetRandom();
  auto torus = std::make_unique<CTorus>();
  torus->Prepare(nullptr, nullptr);
  int frame = 0;
  for (auto _ : state) {
    torus->Transform(CTorus::FirstTime + frame * CTorus::TimeStep);
    frame = (frame + 1) % 1020;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TorusTransform)->Unit(benchmark::kMicrosecond);

}  // namespace
