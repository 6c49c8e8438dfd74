// The headless host's client image, the frames tests and recordings look
// at: inside the destination the stretched picture in RGB, black around it
// on every side. One image is painted again and again, as a run does, so
// what an earlier frame left in its buffers must never show.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "headless_host.h"

namespace {

struct Frame {
  const char* name;
  host::Rect dest;
  int clientWidth, clientHeight;
};

// Pixels 0x00RRGGBB that differ from their neighbours and are never black.
std::vector<std::uint32_t> MakePicture(int w, int h, std::uint32_t seed) {
  std::vector<std::uint32_t> p(static_cast<std::size_t>(w) * h);
  for (std::size_t i = 0; i < p.size(); ++i) p[i] = ((0x00402010u + static_cast<std::uint32_t>(i) * seed) & 0xFFFFFFu) | 0x010101u;
  return p;
}

TEST(ClientImage, ShowsThePictureInsideAndBlackOnEverySide) {
  const Frame frames[] = {
      {"the whole client", {0, 0, 64, 40}, 64, 40},
      {"pillarboxed", {12, 0, 64, 40}, 88, 40},
      {"letterboxed", {0, 9, 64, 40}, 64, 58},
      {"boxed on all sides", {5, 3, 40, 25}, 51, 33},
      {"overhanging left and top", {-7, -4, 64, 40}, 50, 30},
      {"outside the client", {60, 0, 32, 20}, 50, 30},
      {"the whole client again", {0, 0, 64, 40}, 64, 40},
  };
  headless::ClientImage image;  // kept from frame to frame
  constexpr int W = 32, H = 20;
  std::uint32_t seed = 7919;
  for (const Frame& f : frames) {
    const std::vector<std::uint32_t> pixels = MakePicture(W, H, seed += 104729);
    const headless::Presented& shown = image.Paint(host::Picture{pixels.data(), W, H, W * 4, 32}, f.dest,
                                                   f.clientWidth, f.clientHeight);
    ASSERT_EQ(shown.rgb.size(), static_cast<std::size_t>(f.clientWidth) * f.clientHeight * 3) << f.name;
    int wrong = 0;
    for (int y = 0; y < f.clientHeight; ++y)
      for (int x = 0; x < f.clientWidth; ++x) {
        std::uint32_t want = 0;
        if (x >= f.dest.x && x < f.dest.x + f.dest.width && y >= f.dest.y && y < f.dest.y + f.dest.height)
          want = pixels[static_cast<std::size_t>((y - f.dest.y) * H / f.dest.height) * W +
                        static_cast<std::size_t>((x - f.dest.x) * W / f.dest.width)];
        const std::uint8_t* got = &shown.rgb[(static_cast<std::size_t>(y) * f.clientWidth + x) * 3];
        const std::uint32_t seen = std::uint32_t{got[0]} << 16 | std::uint32_t{got[1]} << 8 | got[2];
        if (seen != want) ++wrong;
      }
    EXPECT_EQ(wrong, 0) << f.name;
  }
}

}  // namespace
