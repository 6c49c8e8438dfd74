// Frame bodies of every scene, each scene's per-frame drawing called in a loop
// on the program's prepared display of the headless host, with no present,
// pump step or pacing between frames: the work that differs between native
// code and WebAssembly, timed on the machine's clock. Each frame steps the
// scene's state as its Run does. Built natively and for WebAssembly under
// Node from this one source; frame_bodies.sh runs both.
//   frame_bodies DEPTH     prints "scene frames microseconds-per-frame" lines
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>

#include "driver/_chain.h"
#include "driver/_demo.h"
#include "headless_host.h"
#include "presentation/_ddraw.h"
#include "presentation/_display.h"

namespace {

// A scene's 17 s at 60 frames a second, about: the bump's light goes round
// five times, the tunnel's text crosses the screen. The frames are timed in
// rounds and the fastest round counts, so that another process taking the
// machine for a moment, or WebAssembly code not yet at its optimising tier,
// does not show as the scene's cost.
constexpr int Rounds = 20;
constexpr int FramesPerRound = 50;

// Scene's frame number `frame` (from 0), its state stepped as its Run steps it.
template <typename Scene>
void DrawOne(Scene& scene, CDisplay& display, int frame) {
  if constexpr (std::is_same_v<Scene, CBump>) {
    scene.DrawFrame(display);
  } else if constexpr (std::is_same_v<Scene, CBar>) {
    display.Back->Fill(0);  // the bars' frame loop clears first
    scene.DrawFrame(display, frame + 1.0);
  } else if constexpr (std::is_same_v<Scene, CBlobs>) {
    scene.DrawFrame(display, 2 * (frame + 1));
  } else if constexpr (std::is_same_v<Scene, CTorus>) {
    scene.DrawFrame(display, CTorus::FirstTime + frame * CTorus::TimeStep);
  } else {
    scene.DrawFrame(display, frame);
  }
}

}  // namespace

int main(int argc, char** argv) {
  headless::Config config;
  config.screen.bitsPerPixel = argc > 1 ? std::atoi(argv[1]) : 32;
  headless::Reset(config);
  LoadDirectDraw();
  const DemoStage stage = OpenStage();
  {
    CSceneChain chain;
    chain.VisitInOrder([&](std::size_t index, auto& scene) {
      using Clock = std::chrono::steady_clock;
      scene.Prepare(stage.Window, stage.Display);
      // The first frame is left out: the bump builds its tables there.
      DrawOne(scene, *stage.Display, 0);
      int frame = 1;
      double fastest = 0;
      for (int round = 0; round < Rounds; ++round) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < FramesPerRound; ++i) DrawOne(scene, *stage.Display, frame++);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (round == 0 || seconds < fastest) fastest = seconds;
      }
      std::printf("%s %d %.1f\n", std::string(CSceneChain::Names[index]).c_str(), frame - 1,
                  1e6 * fastest / FramesPerRound);
      return true;
    });
  }
  CloseStage(stage);
  FreeDirectDraw();
  return 0;
}
