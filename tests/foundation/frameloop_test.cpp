// The frame loop's rules: pump, Escape, pacing, the present and the time test.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "driver/_frameloop.h"
#include "harness.h"

namespace {

// A vertical blank every millisecond, so the clock is easy to steer.
headless::Config FastScreen(std::uint32_t tick0 = 0) {
  headless::Config config;
  config.screen.refreshHz = 1000;
  config.tick0 = tick0;
  return config;
}

TEST(FrameLoop, ExactlyTheSceneTimeGoesOnAndTheNextPresentEndsIt) {
  harness::Stage stage(32, FastScreen());
  int frames = 0;
  // Unpaced: the start reading leaves the clock at 1; each frame's blank adds
  // 1 and its time reading 1 more. Steer frame 1 to read exactly 17000.
  const bool result = RunFrameLoop(*stage.window, *stage.display, 17, UnpacedFrames, [&](CDisplay& d) {
    ++frames;
    if (frames == 1) headless::Advance(static_cast<std::uint32_t>(17000 - 1 - headless::Now()));
    d.Back->Fill(d.Back->RGBToColor(255, 255, 255));
  });
  EXPECT_TRUE(result);
  EXPECT_EQ(frames, 2) << "elapsed 17000 goes on; 17002 ends";
  EXPECT_EQ(headless::PresentCount(), 3) << "two frames and the black one";
  EXPECT_EQ(harness::BackPixel(*stage.display, 10, 10).R, 0) << "the last present is black";
}

TEST(FrameLoop, TickWrapNeitherEndsNorExtendsTheScene) {
  std::vector<int> counts;
  for (std::uint32_t tick0 : {0u, std::numeric_limits<std::uint32_t>::max() - 500u}) {
    harness::Stage stage(32, FastScreen(tick0));
    int frames = 0;
    EXPECT_TRUE(RunFrameLoop(*stage.window, *stage.display, 1, UnpacedFrames, [&](CDisplay&) { ++frames; }));
    counts.push_back(frames);
  }
  EXPECT_EQ(counts[0], counts[1]);
  EXPECT_EQ(counts[0], 501) << "2 ms a frame, ends once elapsed exceeds 1000";
}

TEST(FrameLoop, ZeroSecondsNeverEndsByTime) {
  harness::Stage stage;
  headless::AtPresent(3000, headless::Key(VK_ESCAPE, true));  // 50 s at 60 Hz
  int frames = 0;
  EXPECT_FALSE(RunFrameLoop(*stage.window, *stage.display, 0, UnpacedFrames, [&](CDisplay&) { ++frames; }));
  EXPECT_EQ(frames, 3000);
  EXPECT_GT(headless::Now(), 17000u * 2);
}

TEST(FrameLoop, EscapeBeforeTheFirstFrameDrawsNothing) {
  harness::Stage stage;
  KeyState[VK_ESCAPE] = 1;
  int frames = 0;
  EXPECT_FALSE(RunFrameLoop(*stage.window, *stage.display, 17, UnpacedFrames, [&](CDisplay&) { ++frames; }));
  EXPECT_EQ(frames, 0);
  EXPECT_EQ(headless::PresentCount(), 0);
}

TEST(FrameLoop, EscapeStopsWithoutABlackFrame) {
  harness::Stage stage;
  headless::AtPresent(5, headless::Key(VK_ESCAPE, true));
  int frames = 0;
  EXPECT_FALSE(RunFrameLoop(*stage.window, *stage.display, 17, UnpacedFrames, [&](CDisplay& d) {
    ++frames;
    d.Back->Fill(d.Back->RGBToColor(0, 0, 255));
  }));
  EXPECT_EQ(frames, 5);
  EXPECT_EQ(headless::PresentCount(), 5);
  EXPECT_EQ(harness::BackPixel(*stage.display, 0, 0).B, 255);
}

TEST(FrameLoop, PacedFramesLastAtLeast15Milliseconds) {
  harness::Stage stage(32, FastScreen());
  headless::AtPresent(20, headless::Key(VK_ESCAPE, true));
  std::vector<std::uint64_t> drawnAt;
  std::vector<std::uint64_t> presentedAt;
  headless::ObservePresents([&](const host::Picture&, int) { presentedAt.push_back(headless::Now()); });
  RunFrameLoop(*stage.window, *stage.display, 0, PacedClearedFrames, [&](CDisplay& d) {
    drawnAt.push_back(headless::Now());
    EXPECT_EQ(d.Back->GetPixel(3, 3), 0u) << "cleared before every frame";
    d.Back->Fill(d.Back->RGBToColor(9, 9, 9));
  });
  ASSERT_EQ(drawnAt.size(), 20u);
  ASSERT_EQ(presentedAt.size(), 20u);
  // FrameTick is read just before drawing (the clock then stands 1 past it).
  for (std::size_t i = 0; i < drawnAt.size(); ++i) EXPECT_GE(presentedAt[i] - (drawnAt[i] - 1), 15u) << i;
}

TEST(FrameLoop, NoSurfacesMeansNoDrawing) {
  headless::Config config;
  harness::Stage stage(32, config);
  stage.display->Release();  // as after a failed set-up: no surfaces at all
  int frames = 0;
  headless::AtPresent(0, headless::Key(VK_ESCAPE, true));
  PostMessageA(stage.window->Handle, WM_USER, 0, 0);  // one step before Escape
  EXPECT_FALSE(
      RunFrameLoop(*stage.window, *stage.display, 17, PacedClearedFrames, [&](CDisplay&) { ++frames; }));
  EXPECT_EQ(frames, 0);
}

}  // namespace
