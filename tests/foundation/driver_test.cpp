// Whole runs of the demonstration on the headless host: the ways it ends,
// its failure reports and its recovery from a lost screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <filesystem>

#include "ddraw_objects.h"
#include "driver/_demo.h"
#include "faults.h"
#include "harness.h"
#include "music/_midi.h"
#include "offline_runner.h"
#include "scenes/TBlobs.h"

namespace {

// What a run leaves behind for the checks, gathered after FreeDirectDraw so that the present count
// and the boxes cover the whole run.
struct Outcome {
  int code;
  int presents;
  std::vector<headless::Box> boxes;
};

// main() of the program, on a fresh headless host.
Outcome RunProgram() {
  const int code = DemoMain();
  return Outcome{code, headless::PresentCount(), headless::MessageBoxes()};
}

// Reads the state the last run left in the host and the program, so it has to be called before the
// next ResetProgram. The class lookup fails only once the class is no longer registered.
void ExpectCleanTeardown() {
  EXPECT_FALSE(headless::Window().open) << "the window is destroyed";
  WNDCLASSA wc{};
  EXPECT_FALSE(GetClassInfoA(GetModuleHandleA(nullptr), "CWindow", &wc)) << "the class is unregistered";
  EXPECT_EQ(MidiDevice, 0) << "the music is closed";
}

TEST(Driver, EscapeInTheFirstSceneEndsTheRun) {
  harness::ResetProgram({});
  headless::AtPresent(10, headless::Key(VK_ESCAPE, true));
  const Outcome o = RunProgram();
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.presents, 10) << "no black frame after Escape, no later scene";
  EXPECT_TRUE(o.boxes.empty());
  ExpectCleanTeardown();
}

TEST(Driver, EscapeDuringAPreparationStopsTheNextSceneBeforeItDraws) {
  // First find where the first scene ends: its black frame.
  harness::ResetProgram({});
  int blackAt = -1;
  headless::ObservePresents([&](const host::Picture& p, int index) {
    if (blackAt < 0 && offline::IsBlack(p)) blackAt = index;
  });
  headless::AtPresent(1100, headless::Key(VK_ESCAPE, true));
  RunProgram();
  ASSERT_GT(blackAt, 900) << "the first scene runs about 17 s at 60 Hz";

  // Escape pressed and released while the second scene prepares.
  harness::ResetProgram({});
  headless::AtPresent(blackAt + 1, headless::Key(VK_ESCAPE, true));
  headless::AtPresent(blackAt + 1, headless::Key(VK_ESCAPE, false));
  const Outcome o = RunProgram();
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.presents, blackAt + 1) << "the key-down comes first: the second scene draws nothing";
  ExpectCleanTeardown();
}

TEST(Driver, ClosingTheWindowEndsTheRun) {
  harness::ResetProgram({});
  // Due at 0 presents, the close request is waiting before the first frame.
  headless::AtPresent(0, headless::Simple(host::EventKind::Close));
  const Outcome o = RunProgram();
  EXPECT_EQ(o.code, 0);
  // The first pump step closes and destroys the window, so that step's frame
  // reaches no screen; the second fetches the quit.
  EXPECT_EQ(o.presents, 0) << "nothing is shown after the window is gone";
  EXPECT_FALSE(headless::Starved());
  ExpectCleanTeardown();
}

TEST(Driver, RunsAllFiveScenesAndEndsByItself) {
  harness::ResetProgram({});
  std::vector<int> blacks;  // presents that were all black
  headless::ObservePresents([&](const host::Picture& p, int i) {
    if (offline::IsBlack(p)) blacks.push_back(i);
  });
  const Outcome o = RunProgram();
  EXPECT_EQ(o.code, 0);
  EXPECT_TRUE(o.boxes.empty());
  // Each scene shows 17 s of frames, one more at its start and its black
  // frame last. The virtual clock gives the unpaced scenes one refresh a
  // frame (60 a second); the bars and blobs, paced to 15 ms on a clock whose
  // every read costs 1 ms, take two.
  const int frames[] = {17 * 60 + 2, 17 * 30 + 2, 17 * 30 + 2, 17 * 60 + 2, 17 * 60 + 2};
  std::vector<int> wantBlacks;
  int end = 0;
  for (int n : frames) wantBlacks.push_back((end += n) - 1);
  EXPECT_EQ(blacks, wantBlacks) << "one black frame, the last, in each of the five scenes";
  EXPECT_EQ(o.presents, end);
  EXPECT_FALSE(headless::Starved());
  ExpectCleanTeardown();
}

// Runs from the folder that holds music.mid, so the sequencer really opens.
class InMusicFolder {
 public:
  // The old folder is saved in the initialiser, before the body changes it. The current folder
  // belongs to the whole process, so the destructor puts it back even when an ASSERT leaves the
  // test early.
  InMusicFolder() : old_(std::filesystem::current_path()) { std::filesystem::current_path(MUSIC_DIR); }
  ~InMusicFolder() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
};

// The scene ends the runs above are found by: every pixel of the picture is
// 0, at either depth, whatever the padding past a row's last pixel holds.
TEST(Driver, ABlackPictureIsToldApartAtBothDepths) {
  for (const int depth : {16, 32}) {
    const int bytes = depth / 8;
    constexpr int Width = 3, Height = 3, Pitch = 16;  // rows padded past 3 pixels of either size
    std::uint8_t pixels[Pitch * Height] = {};
    const host::Picture picture{pixels, Width, Height, Pitch, depth};
    std::fill(pixels + Width * bytes, pixels + Pitch, std::uint8_t{0xFF});  // the first row's padding
    EXPECT_TRUE(offline::IsBlack(picture)) << depth;
    pixels[Pitch * (Height - 1) + Width * bytes - 1] = 1;  // the last pixel's last byte
    EXPECT_FALSE(offline::IsBlack(picture)) << depth;
  }
}

// Three ways to end a run, each checked by taking a census of live objects at the moment the host
// is told to close the music and the window. The final state alone could not show the order.
TEST(Driver, TeardownStopsTheMusicThenFreesTheDisplayThenTheWindow) {
  const struct {
    const char* name;
    bool userCloses;
    void (*script)();
  } paths[] = {
      {"Escape", false, [] { headless::AtPresent(10, headless::Key(VK_ESCAPE, true)); }},
      {"failed set-up step", false, [] { portable::FailCall("SetHWnd"); }},
      {"window closed", true, [] { headless::AtPresent(3, headless::Simple(host::EventKind::Close)); }},
  };
  for (const auto& path : paths) {
    InMusicFolder here;
    harness::ResetProgram({});
    // The script runs after the reset, so its event or fault applies to the fresh host.
    path.script();
    std::vector<std::string> calls;
    portable::DirectDrawCensus atMusicStop{};
    portable::DirectDrawCensus atWindowClose{};
    bool windowOpenAtMusicStop = false;
    // The observer runs inside the call it reports, so the census shows what was still alive at
    // that point of the teardown.
    headless::ObserveCalls([&](const char* call) {
      const std::string name = call;
      if (name == "AudioClose") {
        atMusicStop = portable::LiveDirectDrawObjects();
        windowOpenAtMusicStop = headless::Window().open;
      }
      if (name == "WindowClose") atWindowClose = portable::LiveDirectDrawObjects();
      calls.push_back(name);
    });
    const Outcome o = RunProgram();
    EXPECT_EQ(o.code, 0) << path.name;
    // Without this check the order would prove nothing: a run whose music never opened has no
    // music to stop.
    ASSERT_NE(std::find(calls.begin(), calls.end(), "AudioOpen"), calls.end()) << path.name << ": the music played";
    ASSERT_NE(std::find(calls.begin(), calls.end(), "AudioClose"), calls.end()) << path.name;
    EXPECT_GT(atMusicStop.directDraws, 0) << path.name << ": the display still exists when the music stops";
    EXPECT_GT(atMusicStop.surfaces, 0) << path.name;
    // When the user closes the window, a pump step destroys it before the teardown starts, so the
    // rule that the window goes last cannot be asked of that path.
    if (!path.userCloses) {
      EXPECT_TRUE(windowOpenAtMusicStop) << path.name;
      EXPECT_EQ(atWindowClose.directDraws + atWindowClose.surfaces + atWindowClose.clippers, 0)
          << path.name << ": every DirectDraw object is gone before the window";
    }
    const portable::DirectDrawCensus left = portable::LiveDirectDrawObjects();
    EXPECT_EQ(left.directDraws + left.surfaces + left.clippers, 0) << path.name;
    const portable::GdiCensus gdi = portable::LiveGdiObjects();
    EXPECT_EQ(gdi.bitmaps + gdi.deviceContexts, 0) << path.name;
    ExpectCleanTeardown();
    // The callback holds references to this iteration's locals, so it is removed before they go
    // out of scope.
    headless::ObserveCalls(nullptr);
  }
}

// One call to make fail, and the first message box it must produce. The count nth is per call name
// from the start of the run, with the primary surface's calls counted under names of their own.
struct FaultCase {
  const char* call;
  int nth;
  const char* caption;
  const char* text;
};

class DriverFault : public ::testing::TestWithParam<FaultCase> {};

// A failed step does not change the exit code. It shows its box, and the run then ends through the
// same quit path as a closed window, before anything is presented.
TEST_P(DriverFault, IsReportedThenTornDownCleanly) {
  const FaultCase& c = GetParam();
  harness::ResetProgram({});
  portable::FailCall(c.call, c.nth);
  const Outcome o = RunProgram();
  EXPECT_EQ(o.code, 0);
  // Fatal, unlike the checks around it, because the next lines index the first box. Later boxes
  // are not checked.
  ASSERT_FALSE(o.boxes.empty());
  EXPECT_EQ(o.boxes[0].caption, c.caption);
  EXPECT_EQ(o.boxes[0].text, c.text);
  EXPECT_EQ(o.presents, 0) << "the quit request ends the first scene at its first pump step";
  ExpectCleanTeardown();
}

// The number picks the object where a name is used more than once: CreateSurface call 1 is the
// back buffer and call 3 the second bitmap, which is why their messages differ.
INSTANTIATE_TEST_SUITE_P(
    Steps, DriverFault,
    ::testing::Values(FaultCase{"RegisterClassA", 1, "Error", "Couldn`t register windows class"},
                      FaultCase{"CreateWindowExA", 1, "Error", "Couldn`t create window"},
                      FaultCase{"LoadLibraryA", 1, "DirectDraw Error", "Couldn`t create directdraw"},
                      FaultCase{"GetProcAddress", 1, "DirectDraw Error", "Couldn`t create directdraw"},
                      FaultCase{"DirectDrawCreate", 1, "DirectDraw Error", "Couldn`t create directdraw"},
                      FaultCase{"SetCooperativeLevel", 1, "DirectDraw Error", "Couldn`t set cooperative level"},
                      FaultCase{"CreateSurface.primary", 1, "DirectDraw Error", "Couldn`t create primary surface"},
                      FaultCase{"Lock.primary", 1, "DirectDraw Error", "Couldn`t lock primary surface"},
                      FaultCase{"Unlock.primary", 1, "DirectDraw Error", "Couldn`t unlock primary surface"},
                      FaultCase{"CreateSurface", 1, "DirectDraw Error", "Couldn`t create secondary surface"},
                      FaultCase{"CreateSurface", 3, "DirectDraw Error", "Unable to create Bitmap"},
                      FaultCase{"LoadImageA", 2, "DirectDraw Error", "Unable to open bitmap file"},
                      FaultCase{"GetDC", 1, "DirectDraw Error", "Couldn`t get Bitmap DC"},
                      FaultCase{"ReleaseDC", 5, "DirectDraw Error", "Couldn`t release Bitmap DC"},
                      FaultCase{"Lock", 1, "DirectDraw Error", "Couldn`t lock surface"},
                      FaultCase{"Unlock", 4, "DirectDraw Error", "Couldn`t unlock surface"},
                      FaultCase{"CreateClipper", 1, "DirectDraw Error", "Couldn`t create clipper for primary surface"},
                      FaultCase{"SetHWnd", 1, "DirectDraw Error", "Couldn`t set HWnd for primary surface"},
                      FaultCase{"SetClipper", 1, "DirectDraw Error", "Couldn`t set clipper primary surface"}),
    [](const ::testing::TestParamInfo<FaultCase>& fault) {
      // Test names may hold only letters, digits and underscores and must be unique. The dot is
      // replaced, so CreateSurface.primary becomes CreateSurface_primary_1, and the number keeps
      // CreateSurface_1 and CreateSurface_3 apart.
      std::string name = std::string(fault.param.call) + "_" + std::to_string(fault.param.nth);
      for (char& ch : name)
        if (ch == '.') ch = '_';
      return name;
    });

TEST(Driver, ScreenChangeReportedByTheHostLosesTheScreenOnce) {
  harness::Stage stage(32);
  CBlobs blobs{};
  blobs.Prepare(stage.window, stage.display);
  headless::AtPresent(2, headless::Simple(host::EventKind::ScreenLost));
  headless::AtPresent(6, headless::Key(VK_ESCAPE, true));
  // False means stopped by Escape. Had the scene run out its 17 seconds, the result would be true.
  EXPECT_FALSE(blobs.Run(stage.window, stage.display, 17));
  // The pump step after present 2 takes the notice; the next present finds
  // the screen lost and the display starts over, once.
  EXPECT_EQ(portable::CallCount("CreateSurface.primary"), 2);
  // Escape falls due at 6 presents, so reaching that count shows the scene went on drawing after
  // the loss at 2.
  EXPECT_EQ(headless::PresentCount(), 6);
  EXPECT_TRUE(headless::MessageBoxes().empty());
}

class DriverDepth : public ::testing::TestWithParam<int> {};

// Checks only that the run starts, draws, reports nothing and ends cleanly at each depth, not what
// the pictures look like. Escape after 30 presents keeps it within the first scene.
TEST_P(DriverDepth, UnusualDepthsRunWithoutCrashing) {
  headless::Config config;
  // The depth must be set before the reset, which starts the host with this screen.
  config.screen.bitsPerPixel = GetParam();
  harness::ResetProgram(config);
  headless::AtPresent(30, headless::Key(VK_ESCAPE, true));
  const Outcome o = RunProgram();
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.presents, 30);
  EXPECT_TRUE(o.boxes.empty());
  ExpectCleanTeardown();
}

INSTANTIATE_TEST_SUITE_P(Depths, DriverDepth, ::testing::Values(15, 16, 24, 32));

// A screen of palette indices shows nothing the program draws: the display
// step fails as the program reports one (its box, then the quit request at
// the next pump step), and the run ends cleanly with exit code 0.
TEST(Driver, PaletteScreenIsAFailedDisplayStep) {
  for (int depth : {1, 4, 8}) {
    SCOPED_TRACE(testing::Message() << depth << "-bit screen");
    headless::Config config;
    config.screen.bitsPerPixel = depth;
    harness::ResetProgram(config);
    headless::AtPresent(30, headless::Key(VK_ESCAPE, true));
    const Outcome o = RunProgram();
    EXPECT_EQ(o.code, 0);
    ASSERT_EQ(o.boxes.size(), 1u);
    EXPECT_EQ(o.boxes[0].caption, "DirectDraw Error");
    EXPECT_EQ(o.boxes[0].text, "Couldn`t create primary surface");
    EXPECT_LE(o.presents, 1);
    ExpectCleanTeardown();
  }
}

}  // namespace
