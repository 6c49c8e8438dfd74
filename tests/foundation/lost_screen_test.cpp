// Every scene through lost screens: the screen is lost every 100 presents,
// alternately reported by the host and found by the present itself. Each
// frame shown afterwards must be the very frame a run without losses shows
// at the same moment, drawn into the current back buffer, and every loss
// must leave exactly one set of DirectDraw objects behind.
//
// DEMO_LOST_SCREEN_FRAMES sets the run's length (default 1000; the soak
// suite runs 10000).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <tuple>

#include "ddraw_objects.h"
#include "driver/_demo.h"
#include "faults.h"
#include "harness.h"
#include "scenes/TBar.h"
#include "scenes/TBlobs.h"
#include "scenes/TBump.h"
#include "scenes/TTunnel.h"
#include "torus/TTorus.h"

namespace {

constexpr int LossEvery = 100;

int RunFrames() {
  const char* text = std::getenv("DEMO_LOST_SCREEN_FRAMES");
  const int frames = text != nullptr ? std::atoi(text) : 0;
  return frames >= 2 * LossEvery ? frames : 1000;
}

// A hash of the picture's pixels (rows are whole 8-byte words at 320 pixels).
std::uint64_t Hash(const host::Picture& p) {
  std::uint64_t h = 1469598103934665603ull;
  const int words = p.width * p.bitsPerPixel / 64;
  for (int y = 0; y < p.height; ++y) {
    const auto* row = static_cast<const std::uint8_t*>(p.pixels) + static_cast<std::ptrdiff_t>(y) * p.pitch;
    for (int i = 0; i < words; ++i) {
      std::uint64_t w;
      std::memcpy(&w, row + i * 8, 8);
      h = (h ^ w) * 0x100000001B3ull;
      h ^= h >> 29;
    }
  }
  return h;
}

// Runs a scene until Escape.
template <typename Scene>
void RunScene(harness::Stage& stage) {
  EXPECT_FALSE(harness::PrepareAndRunUntilStopped<Scene>(stage));
}

struct SceneCase {
  const char* name;
  void (*run)(harness::Stage&);
  int depth;
};

void PrintTo(const SceneCase& c, std::ostream* os) { *os << c.name << " at depth " << c.depth; }

class LostScreen : public ::testing::TestWithParam<SceneCase> {};

TEST_P(LostScreen, EveryHundredthPresentIsFollowedIntoTheNewSurfaces) {
  const SceneCase& c = GetParam();
  const int frames = RunFrames();

  // Without losses: the picture shown at each moment of the virtual clock.
  std::map<std::uint64_t, std::uint64_t> clean;
  {
    harness::Stage stage(c.depth);
    headless::ObservePresents([&](const host::Picture& p, int) { clean[headless::NowMicros()] = Hash(p); });
    headless::AtPresent(frames + frames / LossEvery + 2, headless::Key(VK_ESCAPE, true));
    c.run(stage);
    headless::ObservePresents(nullptr);
  }

  harness::Stage stage(c.depth);
  int losses = 0;
  int compared = 0;
  int stale = 0;
  int wrong = 0;
  portable::DirectDrawCensus worst{};
  headless::ObservePresents([&](const host::Picture& p, int index) {
    if (p.pixels != stage.display->Back->Desc.lpSurface) ++stale;
    const auto it = clean.find(headless::NowMicros());
    if (it == clean.end() || it->second != Hash(p)) ++wrong;
    ++compared;
    const portable::DirectDrawCensus live = portable::LiveDirectDrawObjects();
    worst.directDraws = std::max(worst.directDraws, live.directDraws);
    worst.surfaces = std::max(worst.surfaces, live.surfaces);
    worst.clippers = std::max(worst.clippers, live.clippers);
    const int shown = index + 1;
    if (shown % LossEvery != 0 || shown >= frames) return;
    ++losses;
    // The next present finds the screen lost: the host says so before the
    // next pump step, or the blit itself reports it.
    if ((shown / LossEvery) % 2 == 1)
      headless::AtPresent(shown, headless::Simple(host::EventKind::ScreenLost));
    else
      portable::FailCall("Blt.lost", portable::CallCount("Blt.lost") + 1);
  });
  headless::AtPresent(frames, headless::Key(VK_ESCAPE, true));
  c.run(stage);
  headless::ObservePresents(nullptr);

  EXPECT_EQ(compared, frames);
  EXPECT_EQ(losses, frames / LossEvery - 1);
  EXPECT_EQ(portable::CallCount("CreateSurface.primary"), 1 + losses) << "one new set per loss";
  EXPECT_EQ(stale, 0) << "presents made from a back buffer the display no longer holds";
  EXPECT_EQ(wrong, 0) << "frames that differ from the run without losses";
  // Primary, back buffer and five bitmaps: an old set never outlives its loss.
  EXPECT_EQ(worst.directDraws, 1);
  EXPECT_EQ(worst.surfaces, 7);
  EXPECT_EQ(worst.clippers, 1);
  const portable::GdiCensus gdi = portable::LiveGdiObjects();
  EXPECT_EQ(gdi.bitmaps + gdi.deviceContexts, 0);
  EXPECT_TRUE(headless::MessageBoxes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, LostScreen,
    ::testing::Values(SceneCase{"bump", RunScene<CBump>, 16}, SceneCase{"bump", RunScene<CBump>, 32},
                      SceneCase{"bars", RunScene<CBar>, 16}, SceneCase{"bars", RunScene<CBar>, 32},
                      SceneCase{"blobs", RunScene<CBlobs>, 16}, SceneCase{"blobs", RunScene<CBlobs>, 32},
                      SceneCase{"torus", RunScene<CTorus>, 16}, SceneCase{"torus", RunScene<CTorus>, 32},
                      SceneCase{"tunnel", RunScene<CTunnel>, 16}, SceneCase{"tunnel", RunScene<CTunnel>, 32}),
    [](const ::testing::TestParamInfo<SceneCase>& p) {
      return std::string(p.param.name) + std::to_string(p.param.depth);
    });


// ---- setting the display up again fails -------------------------------------------

struct Step {
  const char* call;
  int nth;  // which call of that name within one set-up
  const char* text;
};

void PrintTo(const Step& s, std::ostream* os) { *os << s.call << " call " << s.nth; }

const Step SetUpSteps[] = {
    {"DirectDrawCreate", 1, "Couldn`t create directdraw"},
    {"SetCooperativeLevel", 1, "Couldn`t set cooperative level"},
    {"CreateSurface.primary", 1, "Couldn`t create primary surface"},
    {"Lock.primary", 1, "Couldn`t lock primary surface"},
    {"Unlock.primary", 1, "Couldn`t unlock primary surface"},
    {"CreateSurface", 1, "Couldn`t create secondary surface"},
    {"Lock", 1, "Couldn`t lock surface"},
    {"Unlock", 1, "Couldn`t unlock surface"},
    {"LoadImageA", 1, "Unable to open bitmap file"},
    {"LoadImageA", 2, "Unable to open bitmap file"},
    {"LoadImageA", 3, "Unable to open bitmap file"},
    {"LoadImageA", 4, "Unable to open bitmap file"},
    {"LoadImageA", 5, "Unable to open bitmap file"},
    {"CreateSurface", 2, "Unable to create Bitmap"},
    {"CreateSurface", 6, "Unable to create Bitmap"},
    {"GetDC", 1, "Couldn`t get Bitmap DC"},
    {"ReleaseDC", 5, "Couldn`t release Bitmap DC"},
    {"Lock", 6, "Couldn`t lock surface"},
    {"CreateClipper", 1, "Couldn`t create clipper for primary surface"},
    {"SetHWnd", 1, "Couldn`t set HWnd for primary surface"},
    {"SetClipper", 1, "Couldn`t set clipper primary surface"},
};

const SceneCase Scenes[] = {{"bump", RunScene<CBump>, 32},   {"bars", RunScene<CBar>, 32},
                            {"blobs", RunScene<CBlobs>, 32}, {"torus", RunScene<CTorus>, 32},
                            {"tunnel", RunScene<CTunnel>, 16}};

class FailedReinit : public ::testing::TestWithParam<std::tuple<SceneCase, Step>> {};

// The fourth present finds the screen lost and one step of the new set-up
// fails: it is reported once, the scene ends at its next pump step without
// drawing through what is missing, and nothing of either set is left.
TEST_P(FailedReinit, IsReportedOnceAndEndsTheScene) {
  // Not a structured binding: the lambda below captures them.
  const SceneCase& scene = std::get<0>(GetParam());
  const Step& step = std::get<1>(GetParam());
  {
    harness::Stage stage(scene.depth);
    headless::ObservePresents([&](const host::Picture&, int index) {
      if (index != 2) return;
      portable::FailCall("Blt.lost", portable::CallCount("Blt.lost") + 1);
      portable::FailCall(step.call, portable::CallCount(step.call) + step.nth);
    });
    headless::AtPresent(50, headless::Key(VK_ESCAPE, true));
    scene.run(stage);
    headless::ObservePresents(nullptr);
    EXPECT_EQ(headless::PresentCount(), 3) << "no present after the failed set-up";
    ASSERT_EQ(headless::MessageBoxes().size(), 1u);
    EXPECT_EQ(headless::MessageBoxes()[0].caption, "DirectDraw Error");
    EXPECT_EQ(headless::MessageBoxes()[0].text, step.text);
    EXPECT_EQ(portable::CallCount("CreateSurface.primary"), step.call == std::string("DirectDrawCreate") ? 1 : 2);
  }
  const portable::DirectDrawCensus left = portable::LiveDirectDrawObjects();
  EXPECT_EQ(left.directDraws + left.surfaces + left.clippers, 0);
  const portable::GdiCensus gdi = portable::LiveGdiObjects();
  EXPECT_EQ(gdi.bitmaps + gdi.deviceContexts, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, FailedReinit, ::testing::Combine(::testing::ValuesIn(Scenes), ::testing::ValuesIn(SetUpSteps)),
    [](const ::testing::TestParamInfo<std::tuple<SceneCase, Step>>& p) {
      std::string name = std::string(std::get<0>(p.param).name) + "_" + std::get<1>(p.param).call + "_" +
                         std::to_string(std::get<1>(p.param).nth);
      for (char& ch : name)
        if (ch == '.') ch = '_';
      return name;
    });

// ---- a picture that does not load at start-up -------------------------------------

class MissingBitmap : public ::testing::TestWithParam<int> {};

// Bitmap `i` (0 to 4) fails to load in the program's first set-up: the
// report, the other four pictures still loaded, the first scene prepared
// over the gap and ended by the quit request before it draws.
TEST_P(MissingBitmap, IsReportedAndTheRunEndsCleanly) {
  const int i = GetParam();
  harness::ResetProgram({});
  portable::FailCall("LoadImageA", i + 1);
  EXPECT_EQ(DemoMain(), 0);
  ASSERT_EQ(headless::MessageBoxes().size(), 1u);
  EXPECT_EQ(headless::MessageBoxes()[0].text, "Unable to open bitmap file");
  EXPECT_EQ(portable::CallCount("LoadImageA"), 5) << "the other pictures are still loaded";
  EXPECT_EQ(portable::CallCount("CreateSurface"), 1 + 4) << "the back buffer and the four pictures that loaded";
  EXPECT_EQ(headless::PresentCount(), 0);
  EXPECT_FALSE(headless::Window().open);
  const portable::DirectDrawCensus left = portable::LiveDirectDrawObjects();
  EXPECT_EQ(left.directDraws + left.surfaces + left.clippers, 0);
  const portable::GdiCensus gdi = portable::LiveGdiObjects();
  EXPECT_EQ(gdi.bitmaps + gdi.deviceContexts, 0);
}

INSTANTIATE_TEST_SUITE_P(Pictures, MissingBitmap, ::testing::Range(0, 5));

}  // namespace
