// What a user on a fast monitor sees: the program's own scenes, run in
// order as RunDemo runs them, on the headless host whose screen reports a
// refresh rate of 60, 75, 120 or 144 Hz, on the recording clock (a tick
// read costs 0.1 ms, so a paced frame fits one refresh as on a real
// machine). Every scene steps once per present, so the presents a second
// are its animation's speed; `vs_60Hz` is that speed against a 60 Hz
// screen. The counters are virtual time: the same on every machine. Each
// rate's scenes come from one run, whose real cost shows as the time of
// its first scene.
#include <benchmark/benchmark.h>

#include <array>
#include <map>
#include <utility>

#include "driver/_chain.h"
#include "driver/_demo.h"
#include "harness.h"
#include "headless_host.h"
#include "presentation/_ddraw.h"

namespace {

constexpr std::array RefreshRates = {60, 75, 120, 144};

// Presents a second of each scene in the chain's order at `hz`.
std::array<double, CSceneChain::Names.size()> PresentsPerSecond(int hz) {
  static std::map<int, std::array<double, CSceneChain::Names.size()>> known;
  if (const auto found = known.find(hz); found != known.end()) return found->second;
  headless::Config config;
  config.screen.refreshHz = hz;
  config.tickReadMicros = headless::RecordingTickReadMicros;
  config.audio = false;
  harness::ResetProgram(config);
  std::array<double, CSceneChain::Names.size()> rates{};
  LoadDirectDraw();
  const DemoStage stage = OpenStage();
  {
    CSceneChain chain;
    chain.VisitInOrder([&](std::size_t index, auto& scene) {
      scene.Prepare(stage.Window, stage.Display);
      const int presents = headless::PresentCount();
      const std::uint64_t start = headless::NowMicros();
      const bool more = scene.Run(stage.Window, stage.Display, SceneSeconds);
      const double seconds = static_cast<double>(headless::NowMicros() - start) / 1e6;
      rates[index] = seconds > 0 ? (headless::PresentCount() - presents) / seconds : 0;
      return more;
    });
  }
  CloseStage(stage);
  FreeDirectDraw();
  known[hz] = rates;
  return rates;
}

void SceneAtRefresh(benchmark::State& state, std::size_t scene, int hz) {
  double rate = 0;
  for (auto _ : state) rate = PresentsPerSecond(hz)[scene];
  state.counters["presents_per_s"] = rate;
  state.counters["vs_60Hz"] = rate / PresentsPerSecond(60)[scene];
}

// Registered as refresh/<scene>/<hz>, each rate's run made once.
const bool Registered = [] {
  for (int hz : RefreshRates)
    for (std::size_t scene = 0; scene < CSceneChain::Names.size(); ++scene)
      benchmark::RegisterBenchmark(
          ("refresh/" + std::string(CSceneChain::Names[scene]) + "/" + std::to_string(hz) + "Hz").c_str(),
          [scene, hz](benchmark::State& state) { SceneAtRefresh(state, scene, hz); })
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
