// Each scene's frame body, as the program runs it, against its plain twin,
// pixel for pixel: every frame of a whole scene at both depths, with the
// screen lost halfway, so that every table made from the pictures is made
// again from the new ones.
#include <gtest/gtest.h>

#include <cstdlib>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "faults.h"
#include "fixtures.h"
#include "harness.h"
#include "plain.h"
#include "runtime/_random.h"
#include "runtime/_round.h"
#include "scenes/TBar.h"
#include "scenes/TBlobs.h"
#include "scenes/TBump.h"
#include "scenes/TTunnel.h"
#include "torus/TTorus.h"

namespace {

// 17 seconds at 60 frames a second; the sanitizer build compares one frame
// in 17 (and those around the lost screen), drawing every one.
constexpr int SceneFrames = 1020;
constexpr int LostAt = 510;
#ifdef NDEBUG
constexpr int CompareEveryByDefault = 1;
#else
constexpr int CompareEveryByDefault = 17;
#endif
// DEMO_TWIN_COMPARE_EVERY overrides it: the memcheck run, where the plain
// frames cost most, compares one frame in 17 too.
const int CompareEvery = [] {
  const char* text = std::getenv("DEMO_TWIN_COMPARE_EVERY");
  const int every = text != nullptr ? std::atoi(text) : 0;
  return every > 0 ? every : CompareEveryByDefault;
}();

using FrameForm = std::function<void(CDisplay& display, int frame)>;

struct Forms {
  FrameForm before;  // on the program's back buffer, before the frame (the bars' clear)
  FrameForm fast;    // the frame as the program draws it
  FrameForm plain;   // the plain twin, on a copy of the back buffer
};

// A surface of the display's own kind holding a copy of its back buffer,
// and a display that draws into it with the display's pictures.
class Copy {
 public:
  explicit Copy(const CDisplay& display)
      : surface_(CSurface::Create(display.DirectDraw, display.Back->Width, display.Back->Height,
                                  display.Back->BitsPerPixel)),
        display_(display) {
    const CSurface& back = *display.Back;
    const std::size_t bytes = std::size_t(back.Width) * (back.BitsPerPixel / 8);
    for (int y = 0; y < back.Height; ++y) {
      if (back.BitsPerPixel == 16) std::memcpy(surface_->Rows16[y], back.Rows16[y], bytes);
      if (back.BitsPerPixel == 32) std::memcpy(surface_->Rows32[y], back.Rows32[y], bytes);
    }
    display_.Back = surface_;
  }
  ~Copy() { surface_->Destroy(); }
  Copy(const Copy&) = delete;
  Copy& operator=(const Copy&) = delete;

  CDisplay& display() { return display_; }

 private:
  CSurface* surface_;
  CDisplay display_;
};

// The first pixel where two frames differ, or -1.
long FirstDifference(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  if (a.size() != b.size()) return 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return long(i);
  return -1;
}

void CompareOverAScene(harness::Stage& stage, const Forms& forms) {
  CDisplay& display = *stage.display;
  ASSERT_TRUE(display.Ready());
  portable::FailCall("Blt.lost", portable::CallCount("Blt.lost") + LostAt);
  const CSurface* firstBack = display.Back;
  for (int frame = 1; frame <= SceneFrames; ++frame) {
    if (forms.before) forms.before(display, frame);
    const bool compare = frame % CompareEvery == 0 || std::abs(frame - LostAt) <= 2;
    std::unique_ptr<Copy> plain;
    if (compare) {
      plain = std::make_unique<Copy>(display);
      forms.plain(plain->display(), frame);
    }
    forms.fast(display, frame);
    if (compare) {
      const auto fast = fixtures::Snapshot(*display.Back);
      ASSERT_EQ(FirstDifference(fast, fixtures::Snapshot(*plain->display().Back)), -1)
          << "frame " << frame << ": the program's loops and the plain twin";
    }
    display.Flip(WaitForVerticalBlank);
    if (frame == LostAt) {
      ASSERT_NE(display.Back, firstBack) << "the screen was lost and set up again";
    }
  }
}

class Twins : public ::testing::TestWithParam<int> {};

TEST_P(Twins, Bump) {
  harness::Stage stage(GetParam());
  CBump bump{};
  bump.Prepare(stage.window, stage.display);
  auto angle = [](int frame) { return (90 + 2 * (frame - 1)) % 360; };
  CompareOverAScene(stage, {nullptr, [&](CDisplay& d, int) { bump.DrawFrame(d); },
                            [&](CDisplay& d, int frame) {
                              plain::BumpFrame(d, angle(frame));
                            }});
}

TEST_P(Twins, Bars) {
  harness::Stage stage(GetParam());
  CBar bar{};
  bar.Prepare(stage.window, stage.display);
  CompareOverAScene(stage, {[](CDisplay& d, int) { d.Back->Fill(0); },
                            [&](CDisplay& d, int frame) { bar.DrawFrame(d, frame); },
                            [](CDisplay& d, int frame) { plain::BarFrame(d, frame); }});
}

TEST_P(Twins, Blobs) {
  harness::Stage stage(GetParam());
  auto blobs = std::make_unique<CBlobs>();
  blobs->Prepare(stage.window, stage.display);
  CompareOverAScene(stage, {nullptr,
                            [&](CDisplay& d, int frame) { blobs->DrawFrame(d, 2 * frame); },
                            [&](CDisplay& d, int frame) { plain::BlobsFrame(*blobs, d, 2 * frame); }});
}

TEST_P(Twins, Torus) {
  harness::Stage stage(GetParam());
  auto prepared = [] {
    harness::ResetRandom();
    auto torus = std::make_unique<CTorus>();
    torus->Prepare(nullptr, nullptr);
    return torus;
  };
  auto torus = prepared(), plainTorus = prepared();
  auto time = [](int frame) { return CTorus::FirstTime + (frame - 1) * CTorus::TimeStep; };
  CompareOverAScene(stage, {nullptr,
                            [&](CDisplay& d, int frame) {
                              torus->DrawFrame(d, time(frame));
                              // The draw list as SortFaces leaves it, with every normal.
                              for (int k = 1; k <= CTorus::FaceCount; ++k) {
                                const TorusFace& f = torus->DrawList[k];
                                const TorusFace& p = plainTorus->DrawList[k];
                                if (frame % CompareEvery != 0) break;
                                ASSERT_EQ(std::memcmp(f.Corner, p.Corner, sizeof f.Corner), 0)
                                    << "frame " << frame << " entry " << k;
                                ASSERT_EQ(std::memcmp(&f.Centre, &p.Centre, sizeof f.Centre), 0);
                                ASSERT_EQ(std::memcmp(&f.Normal, &p.Normal, sizeof f.Normal), 0);
                              }
                            },
                            [&](CDisplay& d, int frame) {
                              plain::TorusFrame(*plainTorus, d, time(frame));
                            }});
}

TEST_P(Twins, Tunnel) {
  harness::Stage stage(GetParam());
  fixtures::RandomBeforeTunnel();
  std::unique_ptr<CTunnel> tunnel(new CTunnel());
  tunnel->Prepare(stage.window, stage.display);
  // The animation clock from 0: offsets 0 to 522, through the mirrored
  // angles below 128 and past several wraps of 256.
  std::vector<std::int32_t> offsets;
  double clock = 0;
  for (int frame = 0; frame <= SceneFrames; ++frame) {
    offsets.push_back(RoundInt32(static_cast<long double>(clock) * 51.2L));
    clock = static_cast<double>(static_cast<long double>(clock) + 0.01L);
  }
  auto offset = [&](int frame) { return offsets[std::size_t(frame - 1)]; };
  CompareOverAScene(stage, {nullptr,
                            [&](CDisplay& d, int frame) { tunnel->DrawFrame(d, offset(frame)); },
                            [&](CDisplay& d, int frame) {
                              plain::TunnelFrame(*tunnel, d, offset(frame));
                              plain::Text(d, tunnel->Sprite->Y);
                            }});
}

INSTANTIATE_TEST_SUITE_P(Depths, Twins, ::testing::Values(16, 32),
                         [](const ::testing::TestParamInfo<int>& depth) {
                           return std::to_string(depth.param);
                         });

// The scalar loops beside the vector ones draw what a row's lanes leave:
// narrower back buffers give every scene with such a tail a longer one, up
// to rows too short for any lane.
TEST(TwinTails, NarrowFramesMatchThePlainTwins) {
  for (int depth : {16, 32}) {
    for (int width : {317, 305, 9}) {
      SCOPED_TRACE(testing::Message() << "depth " << depth << ", width " << width);
      fixtures::MemoryDisplay m(depth), r(depth);
      for (fixtures::MemoryDisplay* d : {&m, &r}) {
        fixtures::Scramble(d->heights.surface, 41, true);
        fixtures::Scramble(d->light.surface, 42, true);
        fixtures::Scramble(d->colours.surface, 43, false);
        d->display.Width = width;
      }
      auto same = [&](const char* scene) {
        EXPECT_EQ(FirstDifference(fixtures::Snapshot(m.back.surface), fixtures::Snapshot(r.back.surface)), -1)
            << scene;
        m.back.Fill(0);
        r.back.Fill(0);
      };
      CBump bump{};
      bump.LightAngle = 130;
      bump.DrawFrame(m.display);
      plain::BumpFrame(r.display, 130);
      same("bump");

      CBlobs blobs{};
      blobs.Prepare(nullptr, nullptr);
      blobs.DrawFrame(m.display, 77);
      plain::BlobsFrame(blobs, r.display, 77);
      same("blobs");

      fixtures::RandomBeforeTunnel();
      std::unique_ptr<CTunnel> tunnel(new CTunnel());
      tunnel->Subdivide(0, 0, 256, 256);
      tunnel->BuildTables(m.display);
      tunnel->DrawFrame(m.display, 300);
      plain::TunnelFrame(*tunnel, r.display, 300);
      same("tunnel");
    }
  }
}

// The tables made from the pictures follow the pictures: one bump and one
// bar object drawing alternately on two displays with different pictures.
TEST(TwinTables, FollowThePicturesTheyWereMadeFrom) {
  for (int depth : {16, 32}) {
    SCOPED_TRACE(depth);
    fixtures::MemoryDisplay a(depth), b(depth), ra(depth), rb(depth);
    for (fixtures::MemoryDisplay* d : {&a, &ra}) {
      fixtures::Scramble(d->heights.surface, 21, true);
      fixtures::Scramble(d->light.surface, 22, true);
      fixtures::Scramble(d->colours.surface, 23, false);
      fixtures::Scramble(d->stencil.surface, 24, true);
    }
    for (fixtures::MemoryDisplay* d : {&b, &rb}) {
      fixtures::Scramble(d->heights.surface, 31, true);
      fixtures::Scramble(d->light.surface, 32, true);
      fixtures::Scramble(d->colours.surface, 33, false);
      for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 320; ++x) d->stencil.surface.PutPixel(x, y, (x / 7 + y / 5) % 2);
    }
    CBump bump{};
    CBar bar{};
    for (int round = 0; round < 4; ++round) {
      fixtures::MemoryDisplay& m = round % 2 == 0 ? a : b;
      fixtures::MemoryDisplay& r = round % 2 == 0 ? ra : rb;
      bump.LightAngle = 40 * round;
      bump.DrawFrame(m.display);
      plain::BumpFrame(r.display, 40 * round);
      EXPECT_EQ(FirstDifference(fixtures::Snapshot(m.back.surface), fixtures::Snapshot(r.back.surface)), -1)
          << "bump, round " << round;
      m.back.Fill(0);
      r.back.Fill(0);
      bar.DrawFrame(m.display, 10.0 * round + 1);
      plain::BarFrame(r.display, 10.0 * round + 1);
      EXPECT_EQ(FirstDifference(fixtures::Snapshot(m.back.surface), fixtures::Snapshot(r.back.surface)), -1)
          << "bars, round " << round;
    }
  }
}

}  // namespace
