// The sequencer under a hostile song: a million notes at one tick. Its work
// per block is bounded by the event budget, what it plays does not depend on
// the host's block size, and the output stays within full scale.
#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "headless_host.h"
#include "sequencer.h"

namespace {

namespace fs = std::filesystem;
using portable::Sequencer;

constexpr int Notes = 1000000;
constexpr std::uint64_t SongFrames = Sequencer::SampleRate / 2;  // the end, a quarter at 120 a minute

// A format-0 file: Notes loud note-ons at tick 0 (running status), then the
// end of track one quarter later.
std::string WriteFlood(const fs::path& dir) {
  std::vector<std::uint8_t> track{0x00, 0x90, 0, 127};
  for (int i = 1; i < Notes; ++i) {
    track.push_back(0x00);
    track.push_back(static_cast<std::uint8_t>(i % 128));
    track.push_back(127);
  }
  for (int b : {0x60, 0xFF, 0x2F, 0x00}) track.push_back(static_cast<std::uint8_t>(b));
  std::vector<std::uint8_t> file{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k'};
  const auto n = static_cast<std::uint32_t>(track.size());
  for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<std::uint8_t>(n >> shift));
  file.insert(file.end(), track.begin(), track.end());
  const fs::path path = dir / "flood.mid";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                              static_cast<std::streamsize>(file.size()));
  return path.string();
}

class Flood : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("music-flood-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    path_ = WriteFlood(dir_);
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  // A fresh headless host and the flood opened and playing from its start.
  std::unique_ptr<Sequencer> Play() {
    headless::Reset({});
    MCIERROR error = 0;
    auto sequencer = Sequencer::Open(path_.c_str(), error);
    EXPECT_EQ(error, 0u);
    if (sequencer) sequencer->Play({});
    return sequencer;
  }

  // Pumps `frames` frames in blocks of `block`.
  static void Pump(std::uint64_t frames, int block) {
    for (std::uint64_t done = 0; done < frames; done += static_cast<std::uint64_t>(block))
      headless::PumpAudio(static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(block), frames - done)));
  }

  static inline fs::path dir_;
  static inline std::string path_;
};

TEST_F(Flood, EachStretchOfFramesSendsAtMostTheBudget) {
  auto sequencer = Play();
  ASSERT_TRUE(sequencer);
  ASSERT_EQ(sequencer->Song().events.size(), static_cast<std::size_t>(Notes));
  // One frame in: the first stretch's budget, and not one event more.
  Pump(1, 1);
  EXPECT_EQ(sequencer->EventsSent(), static_cast<std::size_t>(Sequencer::EventBudget));
  // The stretch's last frame, then the next one's first.
  Pump(Sequencer::BudgetFrames - 1, 100);
  EXPECT_EQ(sequencer->EventsSent(), static_cast<std::size_t>(Sequencer::EventBudget));
  Pump(1, 1);
  EXPECT_EQ(sequencer->EventsSent(), static_cast<std::size_t>(2 * Sequencer::EventBudget));
  // A large block does no more work than its stretches allow.
  Pump(8 * Sequencer::BudgetFrames, 8 * Sequencer::BudgetFrames);
  EXPECT_EQ(sequencer->EventsSent(), static_cast<std::size_t>(10 * Sequencer::EventBudget));
}

TEST_F(Flood, WhatPlaysDoesNotDependOnTheBlockSize) {
  std::vector<std::vector<float>> renders;
  for (int block : {64, 1000, 4096}) {
    auto sequencer = Play();
    ASSERT_TRUE(sequencer);
    Pump(3 * Sequencer::BudgetFrames + 100, block);
    renders.push_back(headless::Audio());
  }
  EXPECT_TRUE(renders[0] == renders[1]);
  EXPECT_TRUE(renders[0] == renders[2]);
}

// The flood sums far beyond full scale; the limiter keeps every sample
// within it, to the song's end and the silence after it.
TEST_F(Flood, OutputNeverPassesFullScale) {
  auto sequencer = Play();
  ASSERT_TRUE(sequencer);
  Pump(SongFrames + 4410, 1024);
  const std::vector<float>& audio = headless::Audio();
  float peak = 0;
  for (float v : audio) peak = std::max(peak, std::fabs(v));
  EXPECT_LE(peak, 1.0f);
  EXPECT_GT(peak, 0.5f) << "the flood is loud: the limiter holds it at full scale";
  EXPECT_LT(sequencer->EventsSent(), static_cast<std::size_t>(Notes)) << "the song ended before all were due";
}

}  // namespace
