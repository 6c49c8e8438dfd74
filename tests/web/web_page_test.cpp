// The web host's decisions that need no browser: keys as the program gets
// them, the canvas's byte order, and the count of missed vertical blanks on
// a scripted train of animation frames.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "stretch.h"
#include "web_page.h"

namespace {

using host::EventKind;

TEST(WebKeys, BrowserKeysBecomeTheProgramsKeys) {
  const struct {
    bool down;
    int keyCode;
    bool altKey, repeat;
    EventKind kind;
    bool alt, repeatOut;
  } cases[] = {
      {true, 27, false, false, EventKind::KeyDown, false, false},  // Escape
      {false, 27, false, false, EventKind::KeyUp, false, false},
      {true, 18, true, false, EventKind::KeyDown, true, false},    // Alt, then Enter with it
      {true, 13, true, false, EventKind::KeyDown, true, false},
      {true, 13, true, true, EventKind::KeyDown, true, true},      // held: repeats
      {false, 13, true, true, EventKind::KeyUp, true, false},      // a release never repeats
      {false, 18, false, false, EventKind::KeyUp, false, false},
      {true, 18, false, false, EventKind::KeyDown, true, false},   // some browsers clear altKey on Alt itself
      {true, 65, false, false, EventKind::KeyDown, false, false},  // A
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "keyCode " << c.keyCode << (c.down ? " down" : " up"));
    const auto e = webhost::KeyEvent(c.down, c.keyCode, c.altKey, c.repeat);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->kind, c.kind);
    EXPECT_EQ(e->virtualKey, c.keyCode);
    EXPECT_EQ(e->alt, c.alt);
    EXPECT_EQ(e->repeat, c.repeatOut);
  }
  // No key at all, or an input method composing.
  for (int code : {0, 229, 255, -1}) EXPECT_FALSE(webhost::KeyEvent(true, code, false, false).has_value()) << code;
}

TEST(WebKeys, TheProgramsKeysAreKeptFromTheBrowser) {
  EXPECT_TRUE(webhost::KeepFromBrowser(27, false));
  EXPECT_TRUE(webhost::KeepFromBrowser(13, true));
  EXPECT_TRUE(webhost::KeepFromBrowser(18, true));
  EXPECT_FALSE(webhost::KeepFromBrowser(13, false)) << "Enter alone";
  EXPECT_FALSE(webhost::KeepFromBrowser(116, false)) << "F5 reloads the page";
  EXPECT_FALSE(webhost::KeepFromBrowser(9, false)) << "Tab moves the focus";
}

// Two rows of a picture whose pitch is wider than its pixels: the padding
// is not copied.
TEST(WebCanvas, PixelsBecomeOpaqueRgbaBytes) {
  const std::uint32_t rows[2][4] = {{0x00123456u, 0x00FF0000u, 0x0000FF00u, 0xDEADBEEFu},
                                    {0x000000FFu, 0u, 0x00FFFFFFu, 0xDEADBEEFu}};
  std::vector<std::uint32_t> kept;
  const host::Picture canvas = webhost::ToCanvasPicture(host::Picture{rows, 3, 2, 16, 32}, kept);
  ASSERT_EQ(canvas.width, 3);
  ASSERT_EQ(canvas.height, 2);
  ASSERT_EQ(canvas.pitch, 12);
  ASSERT_EQ(kept.size(), 6u);
  const std::uint8_t expected[6][4] = {{0x12, 0x34, 0x56, 255}, {255, 0, 0, 255},   {0, 255, 0, 255},
                                       {0, 0, 255, 255},        {0, 0, 0, 255},     {255, 255, 255, 255}};
  for (int i = 0; i < 6; ++i) {
    std::uint8_t bytes[4];
    std::memcpy(bytes, static_cast<const std::uint8_t*>(canvas.pixels) + 4 * i, 4);
    for (int b = 0; b < 4; ++b) EXPECT_EQ(bytes[b], expected[i][b]) << "pixel " << i << " byte " << b;
  }
}

// The client is stretched from the converted picture, its border opaque
// black: the same canvas bytes as converting the stretched client, for
// borders on every side, a destination that overhangs, and none at all.
TEST(WebCanvas, ConvertingThePictureFirstGivesTheSameCanvas) {
  constexpr int W = 7, H = 5, Pitch = W * 4 + 12;  // rows padded, as surfaces may be
  std::vector<std::uint8_t> bytes(Pitch * H, 0xAB);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const std::uint32_t v = 0x00102030u * static_cast<std::uint32_t>(y + 1) + 0x00050301u * static_cast<std::uint32_t>(x);
      std::memcpy(&bytes[y * Pitch + x * 4], &v, 4);
    }
  const host::Picture picture{bytes.data(), W, H, Pitch, 32};
  const host::Rect dests[] = {{0, 0, 14, 10}, {3, 2, 14, 10}, {-4, -3, 30, 20}, {5, 1, 3, 2}, {0, 0, 0, 0}};
  for (const host::Rect& dest : dests) {
    constexpr int CW = 23, CH = 15;
    // Stretched, then the whole client converted; and converted, then stretched.
    std::vector<std::uint32_t> client(CW * CH, 0x11111111u), wholeClient, first(CW * CH, 0x22222222u), kept;
    stretch::Stretcher a, b;
    a.Run(picture, dest, stretch::Target{client.data(), CW, CH, CW * 4, 4});
    webhost::ToCanvasPicture(host::Picture{client.data(), CW, CH, CW * 4, 32}, wholeClient);
    b.Run(webhost::ToCanvasPicture(picture, kept), dest,
          stretch::Target{first.data(), CW, CH, CW * 4, 4, webhost::CanvasBlack});
    EXPECT_EQ(wholeClient, first) << "dest " << dest.x << "," << dest.y << " " << dest.width << "x" << dest.height;
  }
}

TEST(WebCanvas, ThePageScalesOnlyAPictureFillingTheClientAtAWholeFactor) {
  const struct {
    host::Rect dest;
    int clientWidth, clientHeight, factor;
  } cases[] = {
      {{0, 0, 640, 400}, 640, 400, 2},     // the reported screen, windowed
      {{0, 0, 1280, 800}, 1280, 800, 4},   // and in full screen
      {{0, 0, 320, 200}, 320, 200, 1},
      {{0, 0, 640, 360}, 640, 360, 0},     // a 16:9 client: not a whole factor
      {{0, 40, 640, 400}, 640, 480, 0},    // letterboxed: the border is the stretch's
      {{0, 0, 640, 400}, 640, 401, 0},     // the client larger than the picture
      {{0, 0, 960, 400}, 960, 400, 0},     // factors that differ across and down
      {{0, 0, 0, 0}, 0, 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(webhost::WholeFactor(320, 200, c.dest, c.clientWidth, c.clientHeight), c.factor)
        << c.dest.x << "," << c.dest.y << " " << c.dest.width << "x" << c.dest.height << " in " << c.clientWidth << "x"
        << c.clientHeight;
}

// Animation frames every 1000/60 ms; the program presents after some of them.
TEST(WebPacing, MissedVerticalBlanksAreCountedPerScene) {
  webhost::FrameCount count;
  double t = 0;
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) count.AnimationFrame(t += 1000.0 / 60);
  };
  // Scene one: ten presents on consecutive frames, then two late ones (one
  // frame missed before each), then its black frame.
  for (int i = 0; i < 10; ++i) {
    frames(1);
    count.Present(false);
  }
  for (int i = 0; i < 2; ++i) {
    frames(2);
    count.Present(false);
  }
  frames(1);
  count.Present(true);
  // Preparing scene two takes 30 frames: that is not scene two's loss.
  frames(30);
  count.Present(false);
  frames(1);
  count.Present(false);
  frames(1);
  count.Present(true);

  const auto& scenes = count.Scenes();
  ASSERT_EQ(scenes.size(), 2u);
  EXPECT_EQ(scenes[0].presents, 13);
  EXPECT_EQ(scenes[0].missed, 2);
  EXPECT_NEAR(scenes[0].milliseconds, 14 * 1000.0 / 60, 1e-6) << "first to last present: 14 frame intervals";
  EXPECT_EQ(scenes[1].presents, 3);
  EXPECT_EQ(scenes[1].missed, 0);
}

// A browser that cannot keep up runs animation frames on fewer of the
// display's refreshes: a present on every one of them still misses the
// refreshes it skipped. Here every fourth frame comes two refreshes late
// (about 50 presents a second), the times jittered by half a millisecond.
TEST(WebPacing, SkippedRefreshesCountAsMissedEvenWithAPresentOnEveryFrame) {
  const double refresh = 1000.0 / 60;
  webhost::FrameCount count(refresh);
  double t = 0;
  count.AnimationFrame(t);
  count.Present(false);
  for (int i = 1; i <= 40; ++i) {
    t += (i % 4 == 0 ? 2 : 1) * refresh + (i % 2 ? 0.5 : -0.5);
    count.AnimationFrame(t);
    count.Present(i == 40);
  }
  ASSERT_EQ(count.Scenes().size(), 1u);
  EXPECT_EQ(count.Scenes()[0].presents, 41);
  EXPECT_EQ(count.Scenes()[0].missed, 10);
  // The same train against a 120 Hz display's refresh misses more.
  webhost::FrameCount fast(refresh / 2);
  fast.AnimationFrame(0);
  fast.Present(false);
  fast.AnimationFrame(refresh);
  fast.Present(true);
  EXPECT_EQ(fast.Scenes()[0].missed, 1);
}

TEST(WebPacing, ABlackPictureIsToldApart) {
  std::uint32_t pixels[4 * 3] = {};
  host::Picture picture{pixels, 3, 3, 16, 32};  // rows padded by one pixel
  pixels[3] = 0xFFFFFFFFu;                     // padding only
  EXPECT_TRUE(webhost::IsBlack(picture));
  pixels[4 * 2 + 2] = 0x00000001u;
  EXPECT_FALSE(webhost::IsBlack(picture));
}

}  // namespace
