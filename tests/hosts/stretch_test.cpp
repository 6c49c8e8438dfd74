// The hosts' stretch against its plain definition: every target pixel
// inside the destination shows picture pixel
// ((x - dest.x) * w / dest.width, (y - dest.y) * h / dest.height), every
// other one is black.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "stretch.h"

namespace {

struct Case {
  const char* name;
  int bytes;  // per pixel, picture and target alike
  int pictureW, pictureH;
  host::Rect dest;
  int targetW, targetH;
};

// A picture whose every pixel differs from its neighbours and is never 0.
std::vector<std::uint8_t> MakePicture(int w, int h, int bytes, int pitch) {
  std::vector<std::uint8_t> p(static_cast<std::size_t>(pitch) * h, 0xEE);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint32_t v = 0x00010000u + static_cast<std::uint32_t>(y * 977 + x * 13 + 1);
      std::memcpy(&p[static_cast<std::size_t>(y) * pitch + static_cast<std::size_t>(x) * bytes], &v, bytes);
    }
  return p;
}

std::uint32_t At(const std::uint8_t* base, int pitch, int bytes, int x, int y) {
  std::uint32_t v = 0;
  std::memcpy(&v, base + static_cast<std::ptrdiff_t>(y) * pitch + static_cast<std::ptrdiff_t>(x) * bytes, bytes);
  return v;
}

// How a stretch reaches the target: directly, or as a strip and row copies
// that the test carries out the way the window system would.
enum class Way { Direct, Rows };

void Draw(stretch::Stretcher& stretcher, Way way, const host::Picture& p, host::Rect dest,
          const stretch::Target& target) {
  if (way == Way::Direct) {
    stretcher.Run(p, dest, target);
    return;
  }
  const int bytes = target.bytesPerPixel;
  const int stripPitch = target.width * bytes + 4;
  std::vector<std::uint8_t> strip(static_cast<std::size_t>(stripPitch) * p.height, 0xC3);
  std::vector<stretch::RowCopy> copies{{-1, -1}};  // stale entries must go
  const auto [x0, x1] = stretcher.StretchRows(p, dest, target.width, target.height,
                                              stretch::Target{strip.data(), target.width, p.height, stripPitch, bytes},
                                              copies);
  auto* base = static_cast<std::uint8_t*>(target.pixels);
  for (int y = 0; y < target.height; ++y)
    std::memset(base + static_cast<std::ptrdiff_t>(y) * target.pitch, 0, static_cast<std::size_t>(target.width) * bytes);
  int last = -1;
  for (const stretch::RowCopy& c : copies) {
    ASSERT_GT(c.targetY, last) << "rows in order, each once";
    ASSERT_LT(c.targetY, target.height);
    ASSERT_GE(c.stripRow, 0);
    ASSERT_LT(c.stripRow, p.height);
    last = c.targetY;
    std::memcpy(base + static_cast<std::ptrdiff_t>(c.targetY) * target.pitch + static_cast<std::ptrdiff_t>(x0) * bytes,
                strip.data() + static_cast<std::ptrdiff_t>(c.stripRow) * stripPitch,
                static_cast<std::size_t>(x1 - x0) * bytes);
  }
}

// Draws into a target prefilled with garbage and compares every pixel with
// the definition; returns the number of wrong pixels.
int Check(stretch::Stretcher& stretcher, const Case& c, Way way = Way::Direct, std::uint32_t border = 0) {
  const int picturePitch = c.pictureW * c.bytes + 8;  // rows padded (and aligned), as surfaces may be
  const int targetPitch = c.targetW * c.bytes + 12;
  const std::vector<std::uint8_t> picture = MakePicture(c.pictureW, c.pictureH, c.bytes, picturePitch);
  std::vector<std::uint8_t> target(static_cast<std::size_t>(targetPitch) * c.targetH + 16, 0x5A);
  const host::Picture p{picture.data(), c.pictureW, c.pictureH, picturePitch, c.bytes * 8};
  Draw(stretcher, way, p, c.dest, stretch::Target{target.data(), c.targetW, c.targetH, targetPitch, c.bytes, border});
  int wrong = 0;
  for (int y = 0; y < c.targetH; ++y)
    for (int x = 0; x < c.targetW; ++x) {
      std::uint32_t want = c.bytes == 4 ? border : border & 0xFFFFu;
      const bool inside = c.dest.width > 0 && c.dest.height > 0 && x >= c.dest.x && x < c.dest.x + c.dest.width &&
                          y >= c.dest.y && y < c.dest.y + c.dest.height;
      if (inside) {
        const int sx = static_cast<int>(static_cast<std::int64_t>(x - c.dest.x) * c.pictureW / c.dest.width);
        const int sy = static_cast<int>(static_cast<std::int64_t>(y - c.dest.y) * c.pictureH / c.dest.height);
        want = At(picture.data(), picturePitch, c.bytes, sx, sy);
      }
      if (At(target.data(), targetPitch, c.bytes, x, y) != want) ++wrong;
    }
  // Nothing past the end of the last row is touched.
  for (std::size_t i = static_cast<std::size_t>(targetPitch) * (c.targetH - 1) + static_cast<std::size_t>(c.targetW) * c.bytes;
       i < target.size(); ++i)
    if (target[i] != 0x5A) ++wrong;
  return wrong;
}

const Case Cases[] = {
    {"windowed 4:3, letterboxed", 4, 320, 200, {0, 40, 640, 400}, 640, 480},
    {"windowed 16:9", 4, 320, 200, {0, 0, 640, 360}, 640, 360},
    {"full screen 5:4, letterboxed", 4, 320, 200, {0, 85, 1280, 854}, 1280, 1024},
    {"full screen 1080p", 4, 320, 200, {0, 0, 1920, 1080}, 1920, 1080},
    {"16-bit 4:3", 2, 320, 200, {0, 40, 640, 400}, 640, 480},
    {"16-bit odd sizes", 2, 320, 200, {3, 7, 333, 211}, 350, 230},
    {"shrunk", 4, 320, 200, {5, 5, 100, 60}, 120, 80},
    {"dest overhangs left and top", 4, 320, 200, {-50, -30, 640, 400}, 500, 300},
    {"dest overhangs right and bottom", 2, 320, 200, {100, 90, 640, 400}, 500, 300},
    {"dest outside the target", 4, 320, 200, {600, 0, 100, 100}, 500, 300},
    {"empty dest: all black", 4, 320, 200, {0, 0, 0, 0}, 64, 48},
    {"client smaller than the dest", 4, 320, 200, {0, 40, 640, 400}, 200, 100},
    // Destinations that overhang both sides alike, one thing changed at a time.
    {"overhangs both sides", 4, 320, 200, {-50, 0, 640, 300}, 500, 300},
    {"overhangs both sides, shifted", 4, 320, 200, {-61, 0, 640, 300}, 500, 300},
    {"overhangs both sides, wider", 4, 320, 200, {-61, 0, 700, 300}, 500, 300},
    {"overhangs both sides, narrower picture", 4, 256, 200, {-61, 0, 700, 300}, 500, 300},
    // Each way of enlarging a row: a whole factor (2, 3 to 8) from a whole
    // pixel or from the middle of one, runs of uneven length, and the last
    // run cut by the target's edge.
    {"16-bit 1080p, factor 6", 2, 320, 200, {0, 0, 1920, 1080}, 1920, 1080},
    {"16-bit windowed 16:9", 2, 320, 200, {0, 0, 640, 360}, 640, 360},
    {"full screen 4:3, factor 3.2", 4, 320, 200, {0, 64, 1024, 640}, 1024, 768},
    {"16-bit full screen 4:3, factor 3.2", 2, 320, 200, {0, 64, 1024, 640}, 1024, 768},
    {"factor 2 from half a pixel", 4, 320, 200, {-3, 0, 640, 400}, 639, 400},
    {"16-bit factor 2, odd picture, cut at the right", 2, 321, 201, {0, 0, 642, 402}, 641, 402},
    {"factor 3, odd sizes", 4, 107, 61, {1, 2, 321, 183}, 330, 190},
    {"16-bit factor 5 cut mid-run", 2, 33, 20, {0, 0, 165, 100}, 163, 100},
    {"factor 7 from the middle of a pixel", 4, 31, 9, {-10, 0, 217, 63}, 300, 63},
    {"16-bit factor 8", 2, 40, 25, {0, 0, 320, 200}, 320, 200},
    {"factor 9 as runs", 4, 35, 22, {0, 0, 315, 198}, 315, 198},
    {"16-bit one column", 2, 1, 1, {0, 0, 17, 5}, 17, 5},
    {"16-bit shrunk, odd", 2, 320, 200, {2, 1, 157, 99}, 160, 100},
};

// Every stretcher writes with the widest stores the processor has, unless
// told to keep to SSE2's: both must give the definition's pixels.
constexpr stretch::Stretcher::Stores AllStores[] = {stretch::Stretcher::Stores::Widest,
                                                    stretch::Stretcher::Stores::Sse2};

const char* Named(stretch::Stretcher::Stores stores) {
  return stores == stretch::Stretcher::Stores::Widest ? "widest stores" : "SSE2 stores";
}

TEST(Stretch, MatchesTheDefinition) {
  for (const auto stores : AllStores)
    for (const Way way : {Way::Direct, Way::Rows})
      for (const Case& c : Cases) {
        stretch::Stretcher fresh(stores);
        EXPECT_EQ(Check(fresh, c, way), 0) << c.name << (way == Way::Rows ? ", as row copies, " : ", ") << Named(stores);
      }
}

// Every whole factor at both pixel sizes, from a whole pixel inside the
// picture, with the target's edge cutting into the last group of pixels
// the vector loops write together.
TEST(Stretch, EveryWholeFactorMatchesTheDefinition) {
  // Rows at the picture's height, each stretched rather than copied, the
  // last one the target's, so writing past its end is seen; or at twice it,
  // where two target rows show each picture row and are written together,
  // starting with the first or the second of a pair, and the target's last
  // row cutting the last pair.
  struct Rows {
    int destY, destHeight, targetHeight;
  };
  for (const auto stores : AllStores)
    for (const int bytes : {2, 4})
      for (int k = 2; k <= 8; ++k)
        for (const int cut : {0, 1, 5, 4 * k + 3})
          for (const Rows rows : {Rows{1, 5, 6}, Rows{1, 10, 10}, Rows{-1, 10, 10}}) {
            const Case c{"whole factor", bytes, 37, 5, {-3 * k, rows.destY, 37 * k, rows.destHeight}, 34 * k - cut,
                         rows.targetHeight};
            stretch::Stretcher fresh(stores);
            EXPECT_EQ(Check(fresh, c), 0) << bytes << " bytes, factor " << k << ", " << cut << " pixels cut, rows from "
                                          << rows.destY << " down " << rows.destHeight << ", " << Named(stores);
          }
}

// A target may name its border: every pixel outside the destination takes
// it, in whole rows and beside the picture alike, at both pixel sizes.
TEST(Stretch, BordersTakeTheTargetsValue) {
  for (const Case& c : Cases) {
    stretch::Stretcher fresh;
    EXPECT_EQ(Check(fresh, c, Way::Direct, c.bytes == 4 ? 0xFF000000u : 0x8001u), 0) << c.name;
  }
}

// One stretcher keeps its column map between frames: a change of
// destination or of size, or of the way it draws, must rebuild it.
TEST(Stretch, FollowsChangesBetweenCalls) {
  stretch::Stretcher kept;
  for (int round = 0; round < 2; ++round)
    for (const Case& c : Cases) {
      EXPECT_EQ(Check(kept, c, Way::Direct), 0) << c.name << " after other sizes";
      EXPECT_EQ(Check(kept, c, Way::Rows), 0) << c.name << " as row copies, after other sizes";
    }
}

// A strip too small for the picture is refused whole rather than overrun.
TEST(Stretch, RowsRefuseAStripTooSmall) {
  stretch::Stretcher stretcher;
  const std::vector<std::uint8_t> picture = MakePicture(320, 200, 4, 1280);
  const host::Picture p{picture.data(), 320, 200, 1280, 32};
  struct Strip {
    const char* name;
    int width, height;
  };
  for (const Strip& s : {Strip{"too narrow", 639, 200}, Strip{"too short", 640, 199}}) {
    std::vector<std::uint8_t> strip(static_cast<std::size_t>(s.width) * 4 * s.height + 64, 0x5A);
    std::vector<stretch::RowCopy> copies;
    const auto [x0, x1] = stretcher.StretchRows(p, host::Rect{0, 0, 640, 400}, 640, 400,
                                                stretch::Target{strip.data(), s.width, s.height, s.width * 4, 4}, copies);
    EXPECT_EQ(x0, x1) << s.name;
    EXPECT_TRUE(copies.empty()) << s.name;
    EXPECT_EQ(std::count(strip.begin(), strip.end(), 0x5A), static_cast<std::ptrdiff_t>(strip.size())) << s.name;
  }
}

}  // namespace
