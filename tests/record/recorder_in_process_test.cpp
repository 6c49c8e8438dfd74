// The recorded run, in process: how many frames the timing rules give, the
// frames against demo-render --scene, and the music against the sequencer.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "driver/_demo.h"
#include "harness.h"
#include "headless_host.h"
#include "music/_midi.h"
#include "pixel_format.h"
#include "png_read.h"
#include "plain_yuv.h"
#include "ffmpeg/encoder.h"
#include "options.h"
#include "record.h"
#include "yuv.h"

#include "allocations.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder holding the music, the working folder (where the program
// looks for its music) until it goes: then the one before, and the folder removed.
class MusicFolder {
 public:
  explicit MusicFolder(const std::string& name)
      : old_(fs::current_path()),
        dir_(fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::copy_file(MUSIC_MID, dir_ / MusicFile);
    fs::current_path(dir_);
  }
  ~MusicFolder() {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  const fs::path& Path() const { return dir_; }

 private:
  fs::path old_;
  fs::path dir_;
};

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

TEST(RecorderInProcess, TheWholeRunPresentsWhatTheTimingRulesGiveAndEachSceneItsFrames) {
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
TEST(RecorderInProcess, TheMusicIsTheSequencersOwnSamplesFromPlayMidiOn) {
  const MusicFolder music("record-test-music");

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
TEST(RecorderInProcess, VideoFramesAreBt709InLimitedRangeWithOddEdgesPaddedBlack) {
  const struct {
    std::uint8_t r, g, b;
    int y, cb, cr;
  } colours[] = {{0, 0, 0, 16, 128, 128},       {255, 255, 255, 235, 128, 128}, {255, 0, 0, 63, 102, 240},
                 {0, 255, 0, 173, 42, 26},      {0, 0, 255, 32, 240, 118},      {128, 128, 128, 126, 128, 128}};
  for (const auto& c : colours) {
    std::vector<std::uint8_t> rgb;
    for (int i = 0; i < 4; ++i) rgb.insert(rgb.end(), {c.r, c.g, c.b});
    for (render::Loops loops : {render::Loops::Vector, render::Loops::Scalar}) {
      std::vector<std::uint8_t> yuv(render::Yuv420Bytes(2, 2));
      render::ToYuv420(rgb.data(), 2, 2, yuv.data(), loops);
      ASSERT_EQ(yuv.size(), 6u);
      EXPECT_EQ((std::vector<int>{yuv[0], yuv[3], yuv[4], yuv[5]}), (std::vector<int>{c.y, c.y, c.cb, c.cr}))
          << int{c.r} << "," << int{c.g} << "," << int{c.b};
    }
    // 4:4:4 gives each pixel what 4:2:0 gives a block of four such pixels.
    std::vector<std::uint8_t> yuv(3);
    render::ToYuv444(rgb.data(), 1, 1, yuv.data());
    EXPECT_EQ((std::vector<int>{yuv[0], yuv[1], yuv[2]}), (std::vector<int>{c.y, c.cb, c.cr}));
  }
  // 3 x 3 white: 4 x 4 luma, the fourth row and column black; the corner
  // chroma sample is the mean of one white pixel and three black ones.
  std::vector<std::uint8_t> yuv(render::Yuv420Bytes(3, 3));
  ASSERT_EQ(yuv.size(), 24u);
  render::ToYuv420(std::vector<std::uint8_t>(27, 255).data(), 3, 3, yuv.data());
  EXPECT_EQ(yuv[0], 235);
  EXPECT_EQ(yuv[3], 16);
  EXPECT_EQ(yuv[12], 16);
  EXPECT_EQ(yuv[10], 235);
  EXPECT_EQ(yuv[16 + 3], 128);
}

// The fast conversion against the plain one: the vector and the scalar loops
// give its bytes. `what` names the frame; `plainOut`, when given, gets the
// plain conversion's bytes.
void ExpectConversionsEqual(const std::vector<std::uint8_t>& rgb, int width, int height, const std::string& what,
                            std::vector<std::uint8_t>* plainOut = nullptr) {
  std::vector<std::uint8_t> expected;
  plain::ToYuv420(rgb, width, height, expected);
  if (plainOut != nullptr) *plainOut = expected;
  for (render::Loops loops : {render::Loops::Vector, render::Loops::Scalar}) {
    // Filled with a value no sample takes, so that a byte left unwritten shows.
    std::vector<std::uint8_t> yuv(render::Yuv420Bytes(width, height), 7);
    render::ToYuv420(rgb.data(), width, height, yuv.data(), loops);
    ASSERT_EQ(yuv.size(), expected.size()) << what;
    const auto [got, want] = std::mismatch(yuv.begin(), yuv.end(), expected.begin());
    ASSERT_TRUE(got == yuv.end()) << what << (loops == render::Loops::Vector ? " (vector)" : " (scalar)") << ": byte "
                                  << (got - yuv.begin()) << " is " << int{*got} << ", not " << int{*want};
  }
  // 4:4:4 of the frame is 4:2:0 of the frame doubled, every pixel a 2 x 2
  // block: its full luma rows and its chroma planes whole.
  if (width * height > 64 * 64) return;  // the doubled frame is for small fixtures
  std::vector<std::uint8_t> doubled(static_cast<std::size_t>(width) * height * 12);
  for (int y = 0; y < 2 * height; ++y)
    for (int x = 0; x < 2 * width; ++x)
      for (int c = 0; c < 3; ++c)
        doubled[(static_cast<std::size_t>(y) * 2 * width + x) * 3 + c] =
            rgb[(static_cast<std::size_t>(y / 2) * width + x / 2) * 3 + c];
  plain::ToYuv420(doubled, 2 * width, 2 * height, expected);
  std::vector<std::uint8_t> full(static_cast<std::size_t>(width) * height * 3);
  render::ToYuv444(rgb.data(), width, height, full.data());
  const std::size_t n = static_cast<std::size_t>(width) * height;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t x = i % width, y = i / width;
    ASSERT_EQ(full[i], expected[(2 * y) * 2 * width + 2 * x]) << what << " 4:4:4 luma " << i;
    ASSERT_EQ(full[n + i], expected[4 * n + i]) << what << " 4:4:4 Cb " << i;
    ASSERT_EQ(full[2 * n + i], expected[5 * n + i]) << what << " 4:4:4 Cr " << i;
  }
}

// Every mix of components 0, 1, 2, 15, 16, 127, 128, 129, 200, 253, 254 and
// 255 (1728 colours, 3 bytes each): the ends and the middle of a byte, and
// the values next to the limits of the video range.
std::vector<std::uint8_t> EdgePalette() {
  const std::uint8_t levels[] = {0, 1, 2, 15, 16, 127, 128, 129, 200, 253, 254, 255};
  std::vector<std::uint8_t> palette;
  for (std::uint8_t r : levels)
    for (std::uint8_t g : levels)
      for (std::uint8_t b : levels) palette.insert(palette.end(), {r, g, b});
  return palette;
}

// Edge colours in every place of a vector block: each of the 1728 colours
// with components 0, 1, 2, 15, 16, 127, 128, 129, 200, 253, 254, 255 mixed
// in 2 x 2 blocks, at widths that end on, before and after a 32-pixel
// block, and odd heights.
TEST(RecorderInProcess, TheFastConversionGivesThePlainOnesBytesOnEdgeColoursAndSizes) {
  const std::vector<std::uint8_t> palette = EdgePalette();
  const std::size_t colours = palette.size() / 3;
  for (const auto& [width, height] : std::vector<std::pair<int, int>>{
           {1, 1}, {2, 2}, {31, 3}, {32, 2}, {33, 5}, {63, 7}, {64, 64}, {65, 9}, {97, 33}, {640, 401}}) {
    for (std::size_t shift : {std::size_t{0}, std::size_t{1}, std::size_t{1000}}) {
      std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
      for (std::size_t i = 0; i < rgb.size() / 3; ++i) {
        // Neighbours in a row and a column take different colours.
        const std::size_t k = (i * 37 + (i / width) * 11 + shift) % colours;
        std::copy_n(&palette[3 * k], 3, &rgb[3 * i]);
      }
      ExpectConversionsEqual(rgb, width, height, std::to_string(width) + " x " + std::to_string(height));
    }
  }
}

// The conversion from one pixel a block against the plain one on the
// whole image (`known`: its bytes, when made already), in both of its loops.
void ExpectBlocksEqual(const std::vector<std::uint8_t>& rgb, int width, int height, const render::BlockLayout& layout,
                       const std::string& what, const std::vector<std::uint8_t>* known = nullptr) {
  ASSERT_TRUE(render::ConvertsAsBlocks(layout, width, height)) << what;
  std::vector<std::uint8_t> made;
  if (known == nullptr) plain::ToYuv420(rgb, width, height, made);
  const std::vector<std::uint8_t>& expected = known != nullptr ? *known : made;
  for (render::BlockLoops loops : {render::BlockLoops::Widest, render::BlockLoops::Portable}) {
    std::vector<std::uint8_t> yuv(render::Yuv420Bytes(width, height), 7);
    render::BlocksToYuv420(rgb.data(), width, height, layout, yuv.data(), loops);
    const auto [got, want] = std::mismatch(yuv.begin(), yuv.end(), expected.begin());
    ASSERT_TRUE(got == yuv.end()) << what << (loops == render::BlockLoops::Widest ? " (widest)" : " (portable)")
                                  << ": byte " << (got - yuv.begin()) << " is " << int{*got} << ", not " << int{*want};
  }
}

// Edge colours as blocks: a picture of the 1728 mixes of components 0, 1,
// 2, 15, 16, 127, 128, 129, 200, 253, 254, 255 at whole multiples, with and
// without black bands, at widths that end on, before and after a vector's
// 16 and 32 blocks.
TEST(RecorderInProcess, BlocksConvertToThePlainConversionsBytesOnEdgeColours) {
  const std::vector<std::uint8_t> palette = EdgePalette();
  const std::size_t colours = palette.size() / 3;
  const struct {
    int width, height;
    render::BlockLayout layout;
  } cases[] = {
      {640, 400, {0, 0, 2, 320, 200}},     // the default window
      {3840, 2160, {320, 80, 10, 320, 200}},  // --upscale 3840x2160
      {1304, 800, {12, 0, 4, 320, 200}},   // bands beside only
      {70, 40, {2, 4, 2, 33, 17}},         // one block past 32
      {36, 10, {2, 0, 2, 16, 5}},          // 16 blocks exactly
      {32, 4, {0, 0, 2, 15, 2}},           // less than 16, a black column right
      {200, 80, {4, 6, 6, 31, 12}},        // 6x, one block short of 32
      {420, 240, {0, 0, 20, 21, 12}},      // 20x, runs longer than two words
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(c.width) * c.height * 3, 0);
    const render::BlockLayout& b = c.layout;
    for (int row = 0; row < b.rows; ++row)
      for (int column = 0; column < b.columns; ++column) {
        const std::size_t k = (static_cast<std::size_t>(row) * b.columns * 37 + column * 11 + row) % colours;
        for (int dy = 0; dy < b.multiple; ++dy)
          for (int dx = 0; dx < b.multiple; ++dx)
            std::copy_n(&palette[3 * k], 3,
                        &rgb[(static_cast<std::size_t>(b.top + row * b.multiple + dy) * c.width + b.left +
                              column * b.multiple + dx) * 3]);
      }
    ExpectBlocksEqual(rgb, c.width, c.height, b,
                      std::to_string(c.width) + " x " + std::to_string(c.height) + " at " + std::to_string(b.multiple));
  }
}

// The block loops' arithmetic (the green coefficient split in two, the
// chroma at a quarter of the 2 x 2 sums' scale) over every colour: 256
// pictures of 256 x 256 blocks, green down and blue across, one red each,
// as 2 x 2 blocks; every 17th red as 4 x 4 blocks too.
TEST(RecorderInProcess, BlocksConvertEveryColourToThePlainConversionsBytes) {
  for (int red = 0; red < 256; ++red) {
    for (int k : {2, 4}) {
      if (k == 4 && red % 17 != 0) continue;
      const int side = 256 * k;
      std::vector<std::uint8_t> rgb(static_cast<std::size_t>(side) * side * 3);
      for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
          std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * side + x) * 3];
          p[0] = static_cast<std::uint8_t>(red), p[1] = static_cast<std::uint8_t>(y / k),
          p[2] = static_cast<std::uint8_t>(x / k);
        }
      ExpectBlocksEqual(rgb, side, side, {0, 0, k, 256, 256}, "red " + std::to_string(red) + " at " + std::to_string(k));
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

// The conversion straight from the back buffer against the plain one on the
// client image the hosts' stretch paints of it (`known`: those bytes, when
// made already), in both of its loops.
void ExpectBackBufferEqual(const host::Picture& picture, int width, int height, const render::BlockLayout& layout,
                           const std::string& what, const std::vector<std::uint8_t>* known = nullptr) {
  ASSERT_TRUE(render::ConvertsAsBlocks(layout, width, height) && render::TakesBackBuffer(picture, layout)) << what;
  std::vector<std::uint8_t> made;
  if (known == nullptr) {
    headless::ClientImage client;
    const host::Rect dest{layout.left, layout.top, layout.columns * layout.multiple, layout.rows * layout.multiple};
    plain::ToYuv420(client.Paint(picture, dest, width, height).rgb, width, height, made);
  }
  const std::vector<std::uint8_t>& expected = known != nullptr ? *known : made;
  for (render::BlockLoops loops : {render::BlockLoops::Widest, render::BlockLoops::Portable}) {
    std::vector<std::uint8_t> yuv(render::Yuv420Bytes(width, height), 7);
    render::BackBufferToYuv420(picture, width, height, layout, yuv.data(), loops);
    ASSERT_EQ(yuv.size(), expected.size()) << what;
    const auto [got, want] = std::mismatch(yuv.begin(), yuv.end(), expected.begin());
    ASSERT_TRUE(got == yuv.end()) << what << (loops == render::BlockLoops::Widest ? " (widest)" : " (portable)")
                                  << ": byte " << (got - yuv.begin()) << " is " << int{*got} << ", not " << int{*want};
  }
}

// The back buffer's own pixels as blocks: every 5-6-5 value, and at 32 bits
// the mixes of edge components with the unused top byte set, at widths
// around the loops' 16 and 32 pixels, with bands, padded rows and multiples
// from 2 to 20.
TEST(RecorderInProcess, TheBackBufferConvertsToThePlainConversionOfItsClientImage) {
  const std::uint8_t levels[] = {0, 1, 2, 7, 8, 15, 16, 127, 128, 129, 200, 247, 248, 253, 254, 255};
  std::vector<std::uint32_t> deep;  // 0x00RRGGBB under a top byte the hosts ignore
  for (std::uint8_t r : levels)
    for (std::uint8_t g : levels)
      for (std::uint8_t b : levels) deep.push_back((deep.size() % 3 == 0 ? 0xFF000000u : 0u) | host::ToXRGB(r, g, b));
  const struct {
    int width, height;
    render::BlockLayout layout;
    int padding;  // pixels past each picture row
  } cases[] = {
      {640, 400, {0, 0, 2, 320, 200}, 0},       // the default window
      {3840, 2160, {320, 80, 10, 320, 200}, 0}, // --upscale 3840x2160
      {1304, 800, {12, 0, 4, 320, 200}, 0},     // bands beside only
      {512, 512, {0, 0, 2, 256, 256}, 0},       // every 5-6-5 value once at 16 bits
      {70, 40, {2, 4, 2, 33, 17}, 3},           // one past 32
      {36, 10, {2, 0, 2, 16, 5}, 1},            // 16 exactly
      {36, 10, {2, 0, 2, 17, 5}, 0},            // one past 16
      {32, 4, {0, 0, 2, 15, 2}, 0},             // less than 16, a black column right
      {66, 6, {2, 2, 2, 31, 2}, 0},             // one short of 32
      {6, 6, {2, 2, 2, 1, 1}, 0},               // one pixel
      {200, 80, {4, 6, 6, 31, 12}, 2},          // 6x, one short of 32
      {420, 240, {0, 0, 20, 21, 12}, 0},        // 20x
  };
  for (int depth : {16, 32}) {
    for (const auto& c : cases) {
      const render::BlockLayout& b = c.layout;
      const int pitchPixels = b.columns + c.padding;
      std::vector<std::uint16_t> shallow(static_cast<std::size_t>(pitchPixels) * b.rows, 0xA5A5);
      std::vector<std::uint32_t> wide(shallow.size(), 0xDEADBEEF);  // padding never read
      for (int row = 0; row < b.rows; ++row)
        for (int column = 0; column < b.columns; ++column) {
          const std::size_t i = static_cast<std::size_t>(row) * b.columns + column;
          const std::size_t at = static_cast<std::size_t>(row) * pitchPixels + column;
          shallow[at] = static_cast<std::uint16_t>(i * 40503u);  // every value once in 65536
          wide[at] = deep[(i * 37 + row) % deep.size()];
        }
      const host::Picture picture =
          depth == 16 ? host::Picture{shallow.data(), b.columns, b.rows, pitchPixels * 2, 16}
                      : host::Picture{wide.data(), b.columns, b.rows, pitchPixels * 4, 32};
      ExpectBackBufferEqual(picture, c.width, c.height, b,
                            std::to_string(c.width) + " x " + std::to_string(c.height) + " at " +
                                std::to_string(b.multiple) + ", depth " + std::to_string(depth));
    }
  }
  // Another size or depth than the layout's is not taken.
  std::vector<std::uint32_t> pixels(320 * 200);
  const render::BlockLayout window{0, 0, 2, 320, 200};
  EXPECT_TRUE(render::TakesBackBuffer(host::Picture{pixels.data(), 320, 200, 1280, 32}, window));
  EXPECT_FALSE(render::TakesBackBuffer(host::Picture{pixels.data(), 320, 199, 1280, 32}, window));
  EXPECT_FALSE(render::TakesBackBuffer(host::Picture{pixels.data(), 321, 200, 1284, 32}, window));
  EXPECT_FALSE(render::TakesBackBuffer(host::Picture{pixels.data(), 320, 200, 320, 8}, window));
}

// What the converter sees of a run, converted both ways: every frame, or in
// an unoptimised build (the sanitizers', where the plain conversion of two
// whole runs would take minutes) every `sparse`-th; the release build
// converts them all.
#ifdef __OPTIMIZE__
constexpr int Sparse = 1;
#else
constexpr int Sparse = 10;
#endif
class ConvertingSink : public render::FrameSink {
 public:
  int frames = 0;
  int blockFrames = 0;  // converted from one pixel a block, as the encoder does
  int sparse = 1;
  int backBufferFrames = 0;  // of those, taken from the back buffer
  std::vector<std::uint8_t> plainBytes;  // the frame's plain conversion, its buffer kept
  bool TakePresent(int frame, const render::Present& present, const render::AudioTrack&) override {
    const std::optional<render::BlockLayout> layout =
        render::BlocksOf(present.dest, present.clientWidth, present.clientHeight);
    blockFrames += layout.has_value();
    const bool fromBack = layout && render::TakesBackBuffer(present.picture, *layout);
    backBufferFrames += fromBack;
    if (frames++ % sparse != 0) return true;
    const std::string what = "frame " + std::to_string(frame);
    const headless::Presented& image = present.Client();
    ExpectConversionsEqual(image.rgb, image.clientWidth, image.clientHeight, what, &plainBytes);
    if (layout && !testing::Test::HasFatalFailure())
      ExpectBlocksEqual(image.rgb, image.clientWidth, image.clientHeight, *layout, what + " as blocks", &plainBytes);
    if (fromBack && !testing::Test::HasFatalFailure())
      ExpectBackBufferEqual(present.picture, image.clientWidth, image.clientHeight, *layout,
                            what + " from the back buffer", &plainBytes);
    return !testing::Test::HasFatalFailure();
  }
  bool Frame(int, const headless::Presented&, const render::AudioTrack&) override { return false; }
  bool Finish(int, const render::AudioTrack&) override { return true; }
};

// Every frame of the run at both depths (left out under memcheck with the
// other whole runs), as the window's 2 x 2 blocks too, and frames of an odd
// client (640 x 375), the full screen and upscales: an odd multiple, which
// takes the general conversion, and even ones, which take blocks.
TEST(RecorderInProcess, TheWholeRunAndOddClientsConvertToThePlainConversionsBytes) {
  struct Case {
    int depth;
    const char* frames;
    std::function<void(render::Options&)> set;
    bool blocks;  // the encoder converts it from one pixel a block
  };
  const Case cases[] = {
      {32, "", [](render::Options&) {}, true},
      {16, "", [](render::Options&) {}, true},
      {32, "1318-1330", [](render::Options& o) { o.screenWidth = 1024, o.screenHeight = 600; }, false},
      {16, "2050-2055", [](render::Options& o) { o.fullscreen = true, o.screenWidth = 1366, o.screenHeight = 768; },
       false},
      {32, "4080-4083", [](render::Options& o) { o.upscale = render::UpscaleInto(1000, 700); }, false},
      {16, "3100-3103", [](render::Options& o) { o.upscale = render::UpscaleInto(3840, 2160); }, true},
      {32, "1322-1325", [](render::Options& o) { o.upscale = render::UpscaleInto(1304, 800); }, true},
  };
  for (const Case& c : cases) {
    harness::ResetProgram({});
    render::Options options = AllOptions(c.depth);
    if (*c.frames != '\0') options.frames = render::FrameList::Parse(c.frames);
    c.set(options);
    ConvertingSink sink;
    sink.sparse = options.frames ? 1 : Sparse;
    const render::RecordOutcome outcome = render::Record(options, sink, nullptr, {}, {});
    ASSERT_FALSE(outcome.failed) << c.depth << " " << c.frames;
    EXPECT_EQ(sink.frames, options.frames ? options.frames->Count() : WholeRun);
    EXPECT_EQ(sink.blockFrames, c.blocks ? sink.frames : 0) << c.depth << " " << c.frames;
    EXPECT_EQ(sink.backBufferFrames, sink.blockFrames) << c.depth << " " << c.frames;
  }
}

// Forwards to a real encoder and counts, on the thread that writes frames,
// what is allocated from one frame to the next.
class CountingSink : public render::FrameSink {
 public:
  CountingSink(const render::Options& options) : inner(options, render::FindFfmpeg()) {}
  render::EncoderSink inner;
  long long atFrame3 = -1;
  long long atLast = -1;
  int last = 0;
  int painted = 0;  // frames whose client image the encoder asked for
  bool TakePresent(int frame, const render::Present& present, const render::AudioTrack& audio) override {
    if (frame == 3) atFrame3 = AllocationsOnThisThread();
    if (frame == last) atLast = AllocationsOnThisThread();
    const bool ok = inner.TakePresent(frame, present, audio);
    painted += present.Painted();
    error_ = inner.Error();
    return ok;
  }
  bool Frame(int, const headless::Presented&, const render::AudioTrack&) override { return false; }
  bool Finish(int lastFrame, const render::AudioTrack& audio) override { return inner.Finish(lastFrame, audio); }
};

TEST(RecorderInProcess, TheFramePathAllocatesNothingOnceItRuns) {
  if (render::FindFfmpeg().empty()) GTEST_SKIP() << "no ffmpeg";
  if (!CountingAllocations()) GTEST_SKIP() << "the address sanitizer keeps its own operator new";
  const MusicFolder music("record-test-alloc");
  const fs::path& dir = music.Path();
  // Whether the client image is painted: not where 4:2:0 is made from the
  // back buffer (2 x 2 blocks only where that is the quicker way here).
  const bool windowPainted = !render::BackBufferIsQuicker(2);
  const struct {
    const char* name;
    std::function<void(render::Options&)> set;
    bool painted;
  } cases[] = {
      {"a.mp4", [](render::Options&) {}, windowPainted},
      {"lossless.mkv", [](render::Options& o) { o.quality = render::Quality::Lossless; }, true},
      {"full.mkv", [](render::Options& o) { o.chroma = 444; }, true},
      {"up.mp4", [](render::Options& o) { o.upscale = render::UpscaleInto(1920, 1080); }, true},  // 5x: stretched
      {"up4.mp4", [](render::Options& o) { o.upscale = render::UpscaleInto(1280, 800); }, false},  // 4 x 4 blocks
      {"a.gif", [](render::Options&) {}, true},
  };
  for (const auto& c : cases) {
    harness::ResetProgram({});
    render::Options options = AllOptions(32);
    options.out = (dir / c.name).string();
    options.output = *render::OutputFor(options.out);
    options.frames = render::FrameList::Range(1, 40);
    c.set(options);
    CountingSink sink(options);
    sink.last = 40;
    render::AudioTrack audio;
    const render::RecordOutcome outcome =
        render::Record(options, sink, render::IsVideo(options.output) ? &audio : nullptr, {}, {});
    ASSERT_FALSE(outcome.failed) << c.name << ": " << sink.Error();
    ASSERT_GE(sink.atFrame3, 0);
    EXPECT_EQ(sink.atLast - sink.atFrame3, 0) << c.name << ": allocations from frame 3 to 40";
    EXPECT_EQ(sink.painted, c.painted ? 40 : 0) << c.name << ": client images painted";
  }
}

// The upscale's geometry: the largest whole multiple that fits, centred,
// and what 4:2:0 refuses (an odd multiple or band would share a chroma
// sample between two blocks, or a block and the black).
TEST(RecorderInProcess, AnUpscaleIsTheLargestWholeMultipleCentredAndOddOnesAreRefusedIn420) {
  const struct {
    const char* size;
    int multiple, left, top;
    bool in420;  // accepted for a 4:2:0 video
  } cases[] = {
      {"3840x2160", 10, 320, 80, true},   // a 4K video site's tier
      {"2560x1440", 7, 160, 20, false},   // 7x: odd blocks
      {"2560x1600", 8, 0, 0, true},       // exactly 8x, no band
      {"1920x1080", 5, 160, 40, false},   // 5x
      {"1280x720", 3, 160, 60, false},    // 3x
      {"1280x800", 4, 0, 0, true},
      {"1302x800", 4, 11, 0, false},      // an odd band on each side
      {"1304x800", 4, 12, 0, true},
      {"1282x804", 4, 1, 2, false},       // a one-pixel band on the left
      {"1281x801", 4, 0, 0, true},        // the odd pixel goes right and below, into the padding
      {"7680x4320", 21, 480, 60, false},  // 21x
      {"6400x4000", 20, 0, 0, true},      // the largest even multiple that fits
      {"320x200", 1, 0, 0, false},        // 1x: every pixel its own block
      {"639x399", 1, 159, 99, false},     // less than 2x still centres 1x
  };
  for (const auto& c : cases) {
    std::string error;
    int w = 0, h = 0;
    ASSERT_EQ(std::sscanf(c.size, "%dx%d", &w, &h), 2);
    const render::Upscale u = render::UpscaleInto(w, h);
    EXPECT_EQ(u.multiple, c.multiple) << c.size;
    EXPECT_EQ(u.left, c.left) << c.size;
    EXPECT_EQ(u.top, c.top) << c.size;
    EXPECT_LE(u.left + 320 * u.multiple, w);
    EXPECT_LE(u.top + 200 * u.multiple, h);
    EXPECT_LE(w - (u.left + 320 * u.multiple) - u.left, 1) << c.size << ": centred";
    const auto parse = [&](const std::string& rest) {
      std::vector<std::string> args = {"--all", "--upscale", c.size};
      std::istringstream words(rest);
      for (std::string word; words >> word;) args.push_back(word);
      return render::ParseOptions(args, error).has_value();
    };
    for (const char* video : {"--out v.mp4", "--out v.mkv", "--out v.webm", "--out v.webp"})
      EXPECT_EQ(parse(video), c.in420) << c.size << " " << video << ": " << error;
    // 4:4:4, RGB and palettes take every multiple and band.
    for (const char* whole : {"--out v.mp4 --chroma 444", "--out v.mkv --quality lossless", "--out v.gif", "--out dir"})
      EXPECT_TRUE(parse(whole)) << c.size << " " << whole << ": " << error;
    // It replaces the window's picture: the screen is not asked for.
    EXPECT_FALSE(parse("--out dir --screen 1920x1080"));
    EXPECT_FALSE(parse("--out dir --fullscreen"));
  }
}

// Every flag against every output, as --help's table gives it.
TEST(RecorderInProcess, EachQualityAndChromaGoesWithTheOutputsTheTableGives) {
  const char* outputs[] = {"dir", "v.mp4", "v.mkv", "v.webm", "v.gif", "v.webp"};
  const struct {
    const char* flags;
    const char* accepted;  // one letter an output, in the order above: y accepted, n refused
  } cases[] = {
      {"", "yyyyyy"},
      {"--quality normal", "nyyyyy"},
      {"--quality high", "nyyyny"},
      {"--quality lossless", "ynynnn"},
      {"--chroma 420", "nyyynn"},
      {"--chroma 444", "nyyynn"},
      {"--quality high --chroma 444", "nyyynn"},
      {"--quality lossless --chroma 444", "nnnnnn"},
      {"--quality best", "nnnnnn"},
      {"--chroma 422", "nnnnnn"},
      {"--quality high --quality high", "nnnnnn"},
  };
  for (const auto& c : cases) {
    for (std::size_t o = 0; o < 6; ++o) {
      std::vector<std::string> args = {"--all", "--out", outputs[o]};
      std::istringstream words(c.flags);
      for (std::string word; words >> word;) args.push_back(word);
      std::string error;
      const std::optional<render::Options> options = render::ParseOptions(args, error);
      EXPECT_EQ(options.has_value(), c.accepted[o] == 'y') << c.flags << " with " << outputs[o] << ": " << error;
      if (!options) {
        EXPECT_FALSE(error.empty() || error.find('\n') != std::string::npos) << error;
      }
    }
  }
  // A folder is lossless whatever is left out; a video normal in 4:2:0.
  std::string error;
  EXPECT_EQ(render::ParseOptions({"--all", "--out", "dir"}, error)->quality, render::Quality::Lossless);
  const render::Options video = *render::ParseOptions({"--all", "--out", "v.mp4"}, error);
  EXPECT_EQ(video.quality, render::Quality::Normal);
  EXPECT_EQ(video.chroma, 420);
  // --check reads what is lossless, with the options the recording was made with.
  for (const auto& [args, ok] : std::vector<std::pair<std::vector<std::string>, bool>>{
           {{"--all", "--check", "v.mkv"}, true},
           {{"--all", "--check", "dir", "--frames", "1-5/2"}, true},
           {{"--all", "--check", "v.mkv", "--quality", "lossless", "--depth", "16"}, true},
           {{"--all", "--check", "v.mp4"}, false},
           {{"--all", "--check", "v.mkv", "--quality", "high"}, false},
           {{"--all", "--check", "v.mkv", "--out", "w.mkv"}, false},
           {{"--scene", "bump", "--frames", "1", "--check", "dir"}, false},
           {{"--scene", "bump", "--frames", "1", "--out", "dir", "--quality", "lossless"}, false},
       }) {
    EXPECT_EQ(render::ParseOptions(args, error).has_value(), ok) << args[2] << " " << args.back() << ": " << error;
  }
}

}  // namespace
