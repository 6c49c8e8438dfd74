#include "harness.h"

#include <algorithm>
#include <iterator>

#include "driver/_demo.h"
#include "faults.h"
#include "internal.h"
#include "music/_midi.h"
#include "presentation/_ddraw.h"
#include "runtime/_random.h"

namespace harness {

namespace {

// The window unit's input state lives for the whole program; a test run
// starts it from zero as a new program would.
void ResetWindowState() {
  std::fill(std::begin(KeyState), std::end(KeyState), BYTE{0});
  AppActive = 0;
  FullScreen = 0;
  Accelerators = nullptr;
  SavedWindowRect = RECT{};
}

}  // namespace

void ResetProgram(const headless::Config& config) {
  // A sequencer left open by an earlier run would hold the host's one audio stream.
  StopMidi();
  headless::Reset(config);
  portable::ClearFaults();
  portable::ResetUser();
  ResetWindowState();
  SetRandomSeed(0);
}

Stage::Stage(int depth, headless::Config config) {
  config.screen.bitsPerPixel = depth;
  ResetProgram(config);
  LoadDirectDraw();
  const DemoStage stage = OpenStage();
  window = stage.Window;
  display = stage.Display;
  if (display->Back != nullptr) display->Back->Fill(0);
}

Stage::~Stage() {
  CloseStage(DemoStage{window, display});
  FreeDirectDraw();
}

RGBTriple BackPixel(const CDisplay& display, int x, int y) {
  RGBTriple t{0, 0, 0};
  display.Back->ColorToRGB(display.Back->GetPixel(x, y), t);
  return t;
}

void ResetRandom() { SetRandomSeed(0); }

}  // namespace harness
