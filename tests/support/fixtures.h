// Small fixtures for the scene tests: surfaces in plain memory (with guard
// bytes around them), a display made of them, frame capture on the headless
// host, and a scene's run until Escape compared frame by frame.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "harness.h"
#include "headless_host.h"
#include "presentation/_display.h"
#include "presentation/_surface.h"
#include "scenes/TTunnel.h"

namespace fixtures {

// A CSurface over memory of our own, rows padded beyond the width and fenced
// by guard bytes before the first and after the last row.
class MemorySurface {
 public:
  MemorySurface(int width, int height, int depth);
  MemorySurface(const MemorySurface&) = delete;
  MemorySurface& operator=(const MemorySurface&) = delete;

  CSurface surface;

  void Fill(std::uint32_t raw);
  // The guard bytes and the padding at the end of every row are untouched.
  bool Untouched() const;
  // Packs and writes one pixel through the surface's own format.
  void Put(int x, int y, BYTE r, BYTE g, BYTE b);

 private:
  std::vector<std::uint8_t> bytes_;
  std::vector<std::uint16_t*> rows16_;
  std::vector<std::uint32_t*> rows32_;
  int pitch_;
  int pixelSize_;
};

// A display of memory surfaces with the sizes of the program's: 320 x 200
// back buffer, height map, text picture, stencil, light map, colour picture.
class MemoryDisplay {
 public:
  explicit MemoryDisplay(int depth);

  MemorySurface back;
  MemorySurface heights;
  MemorySurface text;
  MemorySurface stencil;
  MemorySurface light;
  MemorySurface colours;
  CDisplay display;

  bool Untouched() const;
};

// Raw back-buffer pixels, row by row.
std::vector<std::uint32_t> Snapshot(const CSurface& surface);

// Fills `surface` with pixels from a fixed pseudo-random sequence.
void Scramble(CSurface& surface, std::uint32_t seed, bool grey);

// Brings the shared generator to where the program has it when the tunnel
// prepares: from the start, through the torus background's draws.
void RandomBeforeTunnel();
// Number of generator steps from seed `from` to seed `to` (up to `limit`, -1 beyond).
long long StepsBetween(std::uint32_t from, std::uint32_t to, long long limit);

// Records the back buffer at every present from now on.
class Capture {
 public:
  Capture();
  ~Capture();
  std::vector<std::vector<std::uint32_t>> frames;
};

// Runs `scene` under its frame loop with Escape pressed at the `frames`th
// present from now, and compares present k (from 0) with expected(k), a
// frame as fixtures::Snapshot gives it. Run must report that it was
// stopped. Messages queued before the key may cost a frame each, so there
// may be more presents than `frames`; returns their number.
template <typename Scene, typename Expected>
std::size_t ExpectFramesUntilEscape(harness::Stage& stage, Scene& scene, int frames, Expected expected) {
  Capture capture;
  headless::AtPresent(headless::PresentCount() + frames, headless::Key(VK_ESCAPE, true));
  EXPECT_FALSE(scene.Run(stage.window, stage.display, 17)) << "Run was not stopped by Escape";
  if (capture.frames.size() < std::size_t(frames)) {
    ADD_FAILURE() << capture.frames.size() << " presents before Escape, not " << frames;
    return capture.frames.size();
  }
  for (int k = 0; k < frames; ++k) {
    SCOPED_TRACE(testing::Message() << "frame " << k + 1);
    EXPECT_EQ(capture.frames[std::size_t(k)], expected(k));
  }
  return capture.frames.size();
}

// Makes the next GetTickCount reading return `tick`.
void SetNextTick(std::uint32_t tick, std::uint32_t tick0 = 0);

}  // namespace fixtures
