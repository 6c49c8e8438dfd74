// One tunnel frame body (with the text) at both depths, and the tunnel's preparation.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "harness.h"
#include "scenes/TTunnel.h"

namespace {

void TunnelFrame(benchmark::State& state) {
  harness::Stage stage(static_cast<int>(state.range(0)));
  harness::ResetRandom();
  std::unique_ptr<CTunnel> tunnel(new CTunnel());
  tunnel->Prepare(stage.window, stage.display);
  std::int32_t offset = 0;
  for (auto _ : state) {
    // Keeps the text picture in view: its draw is part of every frame.
    tunnel->Sprite->Y = 100;
    tunnel->DrawFrame(*stage.display, offset++);
    benchmark::DoNotOptimize(stage.display->Back->GetPixel(160, 100));
  }
}
BENCHMARK(TunnelFrame)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);

void TunnelPrepare(benchmark::State& state) {
  harness::Stage stage(32);
  std::unique_ptr<CTunnel> tunnel(new CTunnel());
  for (auto _ : state) {
    state.PauseTiming();
    harness::ResetRandom();
    tunnel.reset(new CTunnel());
    state.ResumeTiming();
    tunnel->Prepare(stage.window, stage.display);
    benchmark::DoNotOptimize(tunnel->Texture[1][0]);
  }
}
BENCHMARK(TunnelPrepare)->Unit(benchmark::kMillisecond);

}  // namespace
