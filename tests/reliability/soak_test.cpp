// Long runs of each scene on the headless host with flat memory: the heap in
// use and the DirectDraw and GDI objects alive are the same at the end of a
// run as after its first frames.
//
// DEMO_SOAK_SCALE scales the runs: 1 is a million tunnel frames and 250000 of
// each other scene (several minutes, by hand); the test command runs 0.02.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "ddraw_objects.h"
#include "harness.h"
#include "scenes/TBar.h"
#include "scenes/TBlobs.h"
#include "scenes/TBump.h"
#include "scenes/TTunnel.h"
#include "torus/TTorus.h"

namespace {

double Scale() {
  const char* text = std::getenv("DEMO_SOAK_SCALE");
  const double scale = text != nullptr ? std::atof(text) : 0.0;
  return scale > 0 ? scale : 0.02;
}

// Bytes the allocator has handed out and not had back.
std::size_t HeapInUse() { return mallinfo2().uordblks; }

// Resident set size in KiB.
long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

template <typename Scene>
void RunScene(harness::Stage& stage) {
  EXPECT_FALSE(harness::PrepareAndRunUntilStopped<Scene>(stage));
}

struct Soak {
  const char* name;
  void (*run)(harness::Stage&);
  int fullFrames;
};

class FlatMemory : public ::testing::TestWithParam<Soak> {};

TEST_P(FlatMemory, HeapAndObjectsStayAsAfterTheFirstFrames) {
  const Soak& soak = GetParam();
  const int frames = static_cast<int>(soak.fullFrames * Scale());
  const int warm = std::max(100, frames / 20);
  ASSERT_GT(frames, warm);

  harness::Stage stage(32);
  std::size_t heapWarm = 0;
  std::size_t heapEnd = 0;
  long rssWarm = 0;
  long rssEnd = 0;
  portable::DirectDrawCensus objectsWarm{};
  portable::DirectDrawCensus objectsEnd{};
  headless::ObservePresents([&](const host::Picture&, int index) {
    if (index + 1 == warm) {
      heapWarm = HeapInUse();
      rssWarm = ResidentKiB();
      objectsWarm = portable::LiveDirectDrawObjects();
    } else if (index + 1 == frames) {
      heapEnd = HeapInUse();
      rssEnd = ResidentKiB();
      objectsEnd = portable::LiveDirectDrawObjects();
    }
  });
  headless::AtPresent(frames, headless::Key(VK_ESCAPE, true));
  soak.run(stage);
  headless::ObservePresents(nullptr);

  ASSERT_EQ(headless::PresentCount(), frames);
  std::printf("%s: %d frames, heap in use %zu -> %zu bytes, resident %ld -> %ld KiB\n", soak.name, frames,
              heapWarm, heapEnd, rssWarm, rssEnd);
  // Fewer bytes than frames: even one byte kept per frame would show.
  const std::size_t slack = static_cast<std::size_t>(frames - warm) / 2;
  EXPECT_LE(heapEnd, heapWarm + slack) << "the heap grew by " << (heapEnd - heapWarm) << " bytes";
  EXPECT_EQ(objectsEnd.directDraws, objectsWarm.directDraws);
  EXPECT_EQ(objectsEnd.surfaces, objectsWarm.surfaces);
  EXPECT_EQ(objectsEnd.clippers, objectsWarm.clippers);
  const portable::GdiCensus gdi = portable::LiveGdiObjects();
  EXPECT_EQ(gdi.bitmaps + gdi.deviceContexts, 0);
}

INSTANTIATE_TEST_SUITE_P(Scenes, FlatMemory,
                         ::testing::Values(Soak{"bump", RunScene<CBump>, 250000}, Soak{"bars", RunScene<CBar>, 250000},
                                           Soak{"blobs", RunScene<CBlobs>, 250000},
                                           Soak{"torus", RunScene<CTorus>, 250000},
                                           Soak{"tunnel", RunScene<CTunnel>, 1000000}),
                         [](const ::testing::TestParamInfo<Soak>& p) { return std::string(p.param.name); });

}  // namespace
