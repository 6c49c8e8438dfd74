/*
 * Drives the demonstration from loading DirectDraw through window, display, music and scenes, then
 * releases them all in the reverse order.
 */
#include "_demo.h"

#include "_chain.h"
#include "music/_midi.h"
#include "presentation/_ddraw.h"
#include "presentation/_display.h"
#include "presentation/_window.h"
#include "runtime/_round.h"

std::int32_t ClientHeightFor(std::int32_t cx, std::int32_t cy) {
  // A 1366 by 768 screen gives 491520 / 1366 = 359.8, rounded to 360; cx must not be zero.
  return RoundInt32(static_cast<long double>(cy * ClientWidth) / static_cast<long double>(cx));
}

DemoStage OpenStage() {
  const std::int32_t cy = GetSystemMetrics(SM_CYSCREEN);
  const std::int32_t cx = GetSystemMetrics(SM_CXSCREEN);
  CWindow* window = CWindow::Create(DemoTitle, ClientWidth, ClientHeightFor(cx, cy));
  CDisplay* display = CDisplay::Create(window, BackWidth, BackHeight);
  display->Init();
  return DemoStage{window, display};
}

void CloseStage(const DemoStage& stage) {
  stage.Display->Destroy();
  stage.Window->Destroy();
}

int RunDemo() {
  const DemoStage stage = OpenStage();
  PlayMidi(MusicFile, stage.Window->Handle);
  {
    // The inner block frees the scenes while the window and display still exist.
    CSceneChain chain;
    chain.VisitInOrder([&](std::size_t, auto& scene) {
      scene.Prepare(stage.Window, stage.Display);
      // A false result stops the chain, so later scenes are neither prepared nor run.
      return scene.Run(stage.Window, stage.Display, SceneSeconds);
    });
  }
  StopMidi();
  CloseStage(stage);
  return 0;
}

int DemoMain() {
  LoadDirectDraw();
  const int code = RunDemo();
  FreeDirectDraw();
  return code;
}
