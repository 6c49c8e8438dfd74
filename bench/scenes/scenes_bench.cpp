// One frame body of the bump, bars and tunnel scenes at depths 16 and 32 on
// the display of the headless host, the tunnel's preparation, and the floor
// every frame is measured against.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "harness.h"
#include "runtime/_random.h"
#include "scenes/TBar.h"
#include "scenes/TBump.h"
#include "scenes/TTunnel.h"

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

void BumpFrame(benchmark::State& state) {
  harness::Stage stage(static_cast<int>(state.range(0)));
  CBump bump{};
  bump.Prepare(stage.window, stage.display);
  for (auto _ : state) {
    bump.DrawFrame(*stage.display);
    benchmark::DoNotOptimize(stage.display->Back->GetPixel(160, 100));
  }
}
BENCHMARK(BumpFrame)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);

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
