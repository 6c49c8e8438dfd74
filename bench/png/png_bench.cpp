// One frame of each scene written as PNG, as demo-render writes it: the
// 320 x 200 back buffer, and the picture stretched to 640 x 400.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "harness.h"
#include "png/png.h"
#include "scenes/TBar.h"
#include "scenes/TBlobs.h"
#include "scenes/TBump.h"
#include "scenes/TTunnel.h"
#include "torus/TTorus.h"

namespace {

struct Frame {
  int width;
  int height;
  std::vector<std::uint8_t> rgb;
};

// The back buffer as RGB, each pixel repeated `scale` times in both directions.
Frame Capture(const CDisplay& display, int scale) {
  const CSurface& back = *display.Back;
  Frame f{back.Width * scale, back.Height * scale, {}};
  f.rgb.resize(std::size_t(f.width) * f.height * 3);
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) {
      RGBTriple t{0, 0, 0};
      back.ColorToRGB(back.GetPixel(x / scale, y / scale), t);
      std::uint8_t* p = &f.rgb[(std::size_t(y) * f.width + x) * 3];
      p[0] = t.R;
      p[1] = t.G;
      p[2] = t.B;
    }
  return f;
}

// Frame `frames` of the scene numbered `scene` (chain order), at depth 32.
Frame SceneFrame(int scene, int scale) {
  harness::Stage stage(32);
  CDisplay& d = *stage.display;
  harness::ResetRandom();
  auto torus = std::make_unique<CTorus>();
  torus->Prepare(stage.window, stage.display);
  switch (scene) {
    case 0: {
      CBump bump{};
      bump.Prepare(stage.window, stage.display);
      for (int k = 0; k < 60; ++k) bump.DrawFrame(d);
      break;
    }
    case 1: {
      CBar bar{};
      d.Back->Fill(0);
      bar.DrawFrame(d, 60);
      break;
    }
    case 2: {
      auto blobs = std::make_unique<CBlobs>();
      blobs->Prepare(stage.window, stage.display);
      blobs->DrawFrame(d, 120);
      break;
    }
    case 3:
      torus->DrawFrame(d, CTorus::FirstTime + 60 * CTorus::TimeStep);
      break;
    default: {
      std::unique_ptr<CTunnel> tunnel(new CTunnel());
      tunnel->Prepare(stage.window, stage.display);
      tunnel->Sprite->Y = 20;
      tunnel->DrawFrame(d, 300);
      break;
    }
  }
  return Capture(d, scale);
}

void PngFrame(benchmark::State& state) {
  const Frame f = SceneFrame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::vector<std::uint8_t> file = png::EncodeRgb(f.width, f.height, f.rgb);
    bytes = file.size();
    benchmark::DoNotOptimize(file.data());
  }
  state.counters["file_kB"] = double(bytes) / 1000;
}
// Scenes in chain order (bump, bars, blobs, torus, tunnel), at 1 x and 2 x.
BENCHMARK(PngFrame)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {1, 2}})
    ->ArgNames({"scene", "scale"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
