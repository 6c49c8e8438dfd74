/*
 * Runs the demo from start to finish: one window and one display are created, the music starts,
 * and five scenes run in turn on that shared pair. A scene is prepared only when its turn comes,
 * so one that is not reached costs no preparation. The display goes before the window it was
 * created from.
 */
#include "_demo.h"

#include "../music/_midi.h"
#include "../presentation/_display.h"
#include "../presentation/_window.h"
#include "../runtime/_round.h"
#include "../scenes/TBar.h"
#include "../scenes/TBlobs.h"
#include "../scenes/TBump.h"
#include "../scenes/TTunnel.h"
#include "../torus/TTorus.h"

namespace {

template <typename Scene>
bool PrepareAndRun(Scene& scene, CWindow* window, CDisplay* display) {
  scene.Prepare(window, display);
  return scene.Run(window, display, SceneSeconds);
}

}  // namespace

// Scales the screen's height to the client width, keeping its shape: at a width of 640, 1920 x
// 1080 gives 1080 * 640 / 1920 = 360. cx must not be zero.
std::int32_t ClientHeightFor(std::int32_t cx, std::int32_t cy) {
  return RoundInt32(static_cast<long double>(cy * ClientWidth) / static_cast<long double>(cx));
}

int RunDemo() {
  const std::int32_t cy = GetSystemMetrics(SM_CYSCREEN);
  const std::int32_t cx = GetSystemMetrics(SM_CXSCREEN);

  CWindow* window = CWindow::Create(DemoTitle, ClientWidth, ClientHeightFor(cx, cy));
  CDisplay* display = CDisplay::Create(window, BackWidth, BackHeight);
  display->Init();
  PlayMidi(MusicFile, window->Handle);

  // Value-initialised: every field of a new scene is zero.
  auto* bump = new CBump();
  auto* bar = new CBar();
  auto* blobs = new CBlobs();
  auto* torus = new CTorus();
  auto* tunnel = new CTunnel();

  // The first false ends the chain.
  (void)(PrepareAndRun(*bump, window, display) && PrepareAndRun(*bar, window, display) &&
         PrepareAndRun(*blobs, window, display) && PrepareAndRun(*torus, window, display) &&
         PrepareAndRun(*tunnel, window, display));

  delete bump;
  delete bar;
  delete blobs;
  delete torus;
  delete tunnel;
  StopMidi();
  display->Destroy();
  window->Destroy();
  return 0;
}
