// Test fixture: the program's window and display, set up on the headless host
// as the driver sets them up, at a chosen screen depth.
#pragma once

#include <cstdint>

#include "headless_host.h"
#include "presentation/_display.h"
#include "presentation/_surface.h"
#include "presentation/_window.h"

namespace harness {

// Resets the headless host (screen depth `depth`, other settings from
// `config`), clears injected faults and the window state, then creates the
// window (640 x client height for the screen) and an initialised display of
// 320 x 200. The back buffer starts black. Destroys both on scope exit.
class Stage {
 public:
  explicit Stage(int depth = 32, headless::Config config = {});
  ~Stage();
  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;

  CWindow* window = nullptr;
  CDisplay* display = nullptr;
};

// Makes a zero-filled scene, as the driver does, prepares it and runs it
// with no time limit, so only Escape or the quit request ends it; returns
// what Run returned (false when it was stopped).
template <typename Scene>
bool PrepareAndRunUntilStopped(Stage& stage) {
  auto* scene = new Scene();
  scene->Prepare(stage.window, stage.display);
  const bool result = scene->Run(stage.window, stage.display, 0);
  delete scene;
  return result;
}

// Starts the program's state afresh, as a new process would have it: the
// headless host with `config`, no faults, no windows or classes, the window
// unit's input state and the generator at their start values.
void ResetProgram(const headless::Config& config);

// Back-buffer pixel (x, y) unpacked through the back buffer's own format.
RGBTriple BackPixel(const CDisplay& display, int x, int y);

// Sets the shared generator back to its start-of-program state.
void ResetRandom();

}  // namespace harness
