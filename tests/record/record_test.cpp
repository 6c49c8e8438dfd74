// The recorded run, in process: how many frames the timing rules give, the
// frames against demo-render --scene, and the music against the sequencer.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "driver/_demo.h"
#include "harness.h"
#include "headless_host.h"
#include "music/_midi.h"
#include "png_read.h"
#include "ffmpeg/encoder.h"
#include "record.h"

namespace {

namespace fs = std::filesystem;

// Keeps the chosen frames' client images and whether some frames are black.
class KeepingSink : public render::FrameSink {
 public:
  std::vector<int> blackAt;  // frames whose blackness is asked
  std::map<int, bool> black;
  std::map<int, headless::Presented> kept;
  std::vector<int> keep;
  int frames = 0;
  int lastFrame = -1;

  bool Frame(int frame, const headless::Presented& image, const render::AudioTrack&) override {
    EXPECT_EQ(frame, frames + 1) << "frames arrive in order, each once";
    ++frames;
    if (std::find(blackAt.begin(), blackAt.end(), frame) != blackAt.end())
      black[frame] = std::all_of(image.rgb.begin(), image.rgb.end(), [](std::uint8_t v) { return v == 0; });
    if (std::find(keep.begin(), keep.end(), frame) != keep.end()) kept[frame] = image;
    return true;
  }
  bool Finish(int last, const render::AudioTrack&) override {
    lastFrame = last;
    return true;
  }
};

render::Options AllOptions(int depth) {
  render::Options options;
  options.mode = render::Mode::All;
  options.depth = depth;
  return options;
}

// Runs demo-render in `dir`; true on exit code 0.
bool Render(const std::string& arguments) {
  return std::system((std::string(DEMO_RENDER) + " " + arguments + " 2>/dev/null").c_str()) == 0;
}

// On the recording clock each frame fits one refresh. Refresh k lies at
// b(k) = ceil(k * 1000 / 60) ms. A scene started at b(j) presents a frame at
// every following boundary until one lies more than 17000 ms after b(j);
// b(j + 1020) - b(j) is exactly 17000 (1020 refreshes are 17 s), so its last
// frame is at b(j + 1021) and its black frame at b(j + 1022), where the next
// scene starts. Five scenes: 5 x 1022 = 5110 presents, the last at
// b(5110) = 85167 ms.
constexpr int PresentsPerScene = 1022;
constexpr int WholeRun = 5 * PresentsPerScene;

// Scene s's frame k is present s x 1022 + k; the tunnel's starts at tick b(4088).
struct Chosen {
  const char* scene;
  int frame;
  int present;
  std::uint32_t tick0;
};
constexpr Chosen ChosenFrames[] = {{"bump", 1, 1, 0},       {"bump", 700, 700, 0},
                                   {"bars", 300, 1322, 0},  {"blobs", 17, 2061, 0},
                                   {"torus", 1000, 4066, 0}, {"tunnel", 1021, 5109, 68134}};

TEST(Recording, TheWholeRunPresentsWhatTheTimingRulesGiveAndEachSceneItsFrames) {
  EXPECT_EQ(render::WholeRunPresents(), WholeRun);
  const fs::path dir = fs::temp_directory_path() / ("record-test-scenes-" + std::to_string(::getpid()));
  for (int depth : {16, 32}) {
    harness::ResetProgram({});
    KeepingSink sink;
    for (int s = 1; s <= 5; ++s) sink.blackAt.insert(sink.blackAt.end(), {s * PresentsPerScene - 1, s * PresentsPerScene});
    for (const Chosen& c : ChosenFrames) sink.keep.push_back(c.present);
    const render::RecordOutcome outcome = render::Record(AllOptions(depth), sink, nullptr, {}, {});
    EXPECT_EQ(outcome.presents, WholeRun) << depth;
    EXPECT_EQ(sink.frames, WholeRun);
    EXPECT_EQ(sink.lastFrame, WholeRun);
    EXPECT_FALSE(outcome.interrupted || outcome.failed);
    EXPECT_EQ(headless::Now(), 85167u) << "the last black frame is presented at refresh 5110";
    for (int s = 1; s <= 5; ++s) {
      EXPECT_FALSE(sink.black[s * PresentsPerScene - 1]) << "scene " << s << "'s last frame, depth " << depth;
      EXPECT_TRUE(sink.black[s * PresentsPerScene]) << "scene " << s << " ends with its black frame, depth " << depth;
    }

    // The same frames from --scene, stretched 2x nearest: 320 x 200 into 640 x 400.
    fs::remove_all(dir);
    for (const Chosen& c : ChosenFrames) {
      ASSERT_TRUE(Render(std::string("--scene ") + c.scene + " --frames " + std::to_string(c.frame) + " --depth " +
                         std::to_string(depth) + " --tick0 " + std::to_string(c.tick0) + " --out " + dir.string()));
      int w = 0;
      int h = 0;
      const std::vector<std::uint8_t> back =
          ReadPng(dir / (std::string(c.scene) + "-" + std::to_string(c.frame) + ".png"), w, h);
      ASSERT_EQ(w * h, 320 * 200);
      const headless::Presented& client = sink.kept[c.present];
      ASSERT_EQ(client.clientWidth, 640);
      ASSERT_EQ(client.clientHeight, 400);
      int differing = 0;
      for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x)
          for (int i = 0; i < 3; ++i)
            differing += client.rgb[(static_cast<std::size_t>(y) * 640 + x) * 3 + i] !=
                         back[(static_cast<std::size_t>(y / 2) * 320 + x / 2) * 3 + i];
      EXPECT_EQ(differing, 0) << c.scene << " frame " << c.frame << ", depth " << depth;
    }
  }
  fs::remove_all(dir);
}

// The music in a recording is what the sequencer hands the host's audio
// stream, sample for sample, with the stream opened where PlayMidi opens it.
TEST(Recording, TheMusicIsTheSequencersOwnSamplesFromPlayMidiOn) {
  const fs::path old = fs::current_path();
  const fs::path dir = fs::temp_directory_path() / ("record-test-music-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(MUSIC_MID, dir / MusicFile);
  fs::current_path(dir);

  harness::ResetProgram({});
  render::Options options = AllOptions(32);
  constexpr int Frames = 600;  // 10 s
  options.frames = render::FrameList::Range(1, Frames);
  KeepingSink sink;
  render::AudioTrack track;
  const render::RecordOutcome outcome = render::Record(options, sink, &track, {}, {});
  ASSERT_EQ(outcome.presents, Frames);
  // The run stops at Escape after the last frame, and teardown closes the
  // stream there: the track reaches that far.
  EXPECT_GE(track.Frames(), std::uint64_t{Frames} * render::SamplesPerRefresh);

  // The same sequencer on the host, opened as the program opens it (no tick
  // is read before PlayMidi, so at the run's first sample), pulled in blocks
  // of another size.
  harness::ResetProgram({});
  PlayMidi(MusicFile, nullptr);
  ASSERT_TRUE(headless::AudioIsOpen());
  const std::vector<float> recorded = track.Samples();
  while (headless::Audio().size() < recorded.size()) headless::PumpAudio(333);
  StopMidi();
  fs::current_path(old);
  fs::remove_all(dir);

  const std::vector<float>& direct = headless::Audio();
  std::size_t differing = 0;
  double energy = 0;
  for (std::size_t i = 0; i < recorded.size(); ++i) {
    differing += recorded[i] != direct[i];
    energy += double{recorded[i]} * recorded[i];
  }
  EXPECT_EQ(differing, 0u);
  EXPECT_GT(std::sqrt(energy / static_cast<double>(recorded.size())), 1e-3) << "ten seconds of the piece sound";
}

}  // namespace

namespace {

// Videos go to the encoder as BT.709 4:2:0 in limited range, made here.
TEST(Recording, VideoFramesAreBt709InLimitedRangeWithOddEdgesPaddedBlack) {
  const struct {
    std::uint8_t r, g, b;
    int y, cb, cr;
  } colours[] = {{0, 0, 0, 16, 128, 128},       {255, 255, 255, 235, 128, 128}, {255, 0, 0, 63, 102, 240},
                 {0, 255, 0, 173, 42, 26},      {0, 0, 255, 32, 240, 118},      {128, 128, 128, 126, 128, 128}};
  for (const auto& c : colours) {
    std::vector<std::uint8_t> rgb;
    for (int i = 0; i < 4; ++i) rgb.insert(rgb.end(), {c.r, c.g, c.b});
    std::vector<std::uint8_t> yuv;
    render::ToYuv420(rgb, 2, 2, yuv);
    ASSERT_EQ(yuv.size(), 6u);
    EXPECT_EQ((std::vector<int>{yuv[0], yuv[3], yuv[4], yuv[5]}), (std::vector<int>{c.y, c.y, c.cb, c.cr}))
        << int{c.r} << "," << int{c.g} << "," << int{c.b};
  }
  // 3 x 3 white: 4 x 4 luma, the fourth row and column black; the corner
  // chroma sample is the mean of one white pixel and three black ones.
  std::vector<std::uint8_t> yuv;
  render::ToYuv420(std::vector<std::uint8_t>(27, 255), 3, 3, yuv);
  ASSERT_EQ(yuv.size(), 24u);
  EXPECT_EQ(yuv[0], 235);
  EXPECT_EQ(yuv[3], 16);
  EXPECT_EQ(yuv[12], 16);
  EXPECT_EQ(yuv[10], 235);
  EXPECT_EQ(yuv[16 + 3], 128);
}

}  // namespace
