// Whole runs of the program with its music on the headless host: at every
// present the audio is pulled up to the virtual clock, as a sound card would
// pull it while the scenes run.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "driver/_demo.h"
#include "harness.h"
#include "headless_host.h"
#include "music/_midi.h"
#include "offline_run.h"
#include "composition.h"
#include "sequencer.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;


double Rms(const std::vector<float>& s, std::size_t from, std::size_t to) {
  to = std::min(to, s.size());
  if (from >= to) return 0;
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += double{s[i]} * s[i];
  return std::sqrt(sum / static_cast<double>(to - from));
}

struct RunOutcome {
  int code;
  int presents;
  std::size_t boxes;
  bool audioOpenDuringRun = false;
};

class DriverWithMusic : public testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("music-driver-test-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  static void WriteMusic(const Bytes& bytes) {
    std::ofstream out(MusicFile, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static Bytes Piece() {
    std::ifstream in(MUSIC_MID, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // The program's main with Escape at present `escapeAt` (0: none).
  static RunOutcome RunProgram(int escapeAt) {
    harness::ResetProgram({});
    if (escapeAt > 0) headless::AtPresent(escapeAt, headless::Key(VK_ESCAPE, true));
    RunOutcome run{};
    std::uint64_t pulled = 0;  // frames of audio pulled so far
    headless::ObservePresents([&run, &pulled](const host::Picture&, int) {
      run.audioOpenDuringRun = run.audioOpenDuringRun || headless::AudioIsOpen();
      const std::uint64_t due = headless::Now() * portable::Sequencer::SampleRate / 1000;
      if (due > pulled) headless::PumpAudio(static_cast<int>(due - pulled));
      pulled = std::max(pulled, due);
    });
    run.code = DemoMain();
    run.presents = headless::PresentCount();
    run.boxes = headless::MessageBoxes().size();
    return run;
  }

 private:
  fs::path old_, dir_;
};

// The whole run as the recordings time it: the scenes start when the piece
// was composed for, each scene's music is within 10 dB of the others (so no
// scene seems silent), nothing clips, and the ending has died away before
// the last picture. At teardown the sequencer is closed.
TEST_F(DriverWithMusic, PieceFitsTheRun) {
  WriteMusic(Piece());
  harness::ResetProgram(offline::RecordingClock());
  const music::OfflineRun run = music::RunProgramOffline();
  EXPECT_EQ(headless::MessageBoxes().size(), 0u);
  ASSERT_TRUE(run.played);
  EXPECT_EQ(MidiDevice, 0);
  EXPECT_FALSE(headless::AudioIsOpen());
  EXPECT_EQ(run.sceneStartMicros, music::SceneStartMicros) << "update the scene times in tools/music/composition.h";
  EXPECT_EQ(run.endMicros, music::RunEndMicros);

  std::vector<double> scenes;
  for (std::size_t s = 0; s < 5; ++s)
    scenes.push_back(music::Rms(run, s == 0 ? 0 : run.sceneStartMicros[s], s < 4 ? run.sceneStartMicros[s + 1] : run.endMicros));
  const double loudest = *std::max_element(scenes.begin(), scenes.end());
  const double quietest = *std::min_element(scenes.begin(), scenes.end());
  EXPECT_LT(20 * std::log10(loudest / quietest), 10.0);
  EXPECT_GT(quietest, 0.02);
  float peak = 0;
  for (float v : run.audio) peak = std::max(peak, std::fabs(v));
  EXPECT_LT(peak, 1.0f);
  EXPECT_LT(music::Rms(run, run.endMicros - 500000, run.endMicros), 0.1 * loudest);
}

// Escape early: the program ends as it would without music, and the close
// stops the sound at once.
TEST_F(DriverWithMusic, EscapeStopsTheMusicWithTheRun) {
  WriteMusic(Piece());
  const RunOutcome run = RunProgram(120);
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.presents, 120);
  EXPECT_EQ(run.boxes, 0u);
  EXPECT_TRUE(run.audioOpenDuringRun);
  EXPECT_GT(Rms(headless::Audio(), 0, headless::Audio().size()), 0.005);
  EXPECT_EQ(MidiDevice, 0);
  EXPECT_FALSE(headless::AudioIsOpen());
}

// A broken music file changes nothing in the run but its silence.
TEST_F(DriverWithMusic, BrokenMusicFileRunsSilently) {
  Bytes broken = Piece();
  broken.resize(broken.size() / 3);
  WriteMusic(broken);
  const RunOutcome run = RunProgram(120);
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.presents, 120);
  EXPECT_EQ(run.boxes, 0u);
  EXPECT_FALSE(run.audioOpenDuringRun);
  EXPECT_TRUE(headless::Audio().empty());
  EXPECT_EQ(MidiDevice, 0);
}

}  // namespace
