// The MCI sequencer on the headless host: the committed piece played through
// PlayMidi to its end notice, the MCI commands' flags and ids, and every bad
// input leaving the run silent.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "composition.h"
#include "harness.h"
#include "headless_host.h"
#include "midiwriter.h"
#include "music/_midi.h"
#include "presentation/_window.h"
#include "sequencer.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr int Rate = portable::Sequencer::SampleRate;
constexpr int Block = Rate / 10;

Bytes ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const char* name, const Bytes& bytes) {
  std::ofstream out(name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

const Bytes& Piece() {
  static const Bytes bytes = ReadAll(MUSIC_MID);
  return bytes;
}

// A short song written with our writer: `notes` piano notes of a quarter
// each at 120 beats a minute (an end at notes x 0.5 s).
Bytes ShortSong(int notes) {
  midi::Track track;
  track.Tempo(0, 500000);
  track.ProgramChange(0, 0, 0);
  for (int i = 0; i < notes; ++i)
    track.Note(static_cast<std::uint32_t>(480 * i), 0, 60 + 2 * i, 100, 470);
  track.EndAt(static_cast<std::uint32_t>(480 * notes));
  return midi::EncodeFile(0, 480, {track});
}

double Rms(const std::vector<float>& samples, std::size_t from = 0, std::size_t to = SIZE_MAX) {
  to = std::min(to, samples.size());
  if (from >= to) return 0;
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += double{samples[i]} * samples[i];
  return std::sqrt(sum / static_cast<double>(to - from));
}

float Peak(const std::vector<float>& samples) {
  float peak = 0;
  for (float s : samples) peak = std::max(peak, std::fabs(s));
  return peak;
}

struct Notice {
  HWND window;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT answer;
};

// Works off the queue as the pump step would and keeps the MCI notices with
// the window procedure's answers.
std::vector<Notice> TakeNotices() {
  std::vector<Notice> notices;
  MSG msg{};
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    const LRESULT answer = DispatchMessageA(&msg);
    if (msg.message == MM_MCINOTIFY) notices.push_back({msg.hwnd, msg.wParam, msg.lParam, answer});
  }
  return notices;
}

// Pumps audio until a notice arrives or `limitFrames` have been pumped.
// Returns the frames pumped when the notice was seen.
std::uint64_t PumpUntilNotice(std::uint64_t limitFrames, std::vector<Notice>& notices) {
  std::uint64_t pumped = 0;
  while (pumped < limitFrames) {
    headless::PumpAudio(Block);
    pumped += Block;
    std::vector<Notice> got = TakeNotices();
    notices.insert(notices.end(), got.begin(), got.end());
    if (!notices.empty()) break;
  }
  return pumped;
}

std::uint64_t FramesOf(std::uint64_t microseconds) { return microseconds * Rate / 1000000; }

// The notice comes with the block in which the played part ends, at the
// earliest with the first block.
void ExpectNoticeAfter(std::uint64_t pumped, std::uint64_t endFrames) {
  const std::uint64_t blocks = std::max<std::uint64_t>(1, (endFrames + Block - 1) / Block);
  EXPECT_EQ(pumped, blocks * Block) << "the end at frame " << endFrames;
}

// Every test runs in a fresh directory of its own, where files are opened by
// their bare names as the program opens "music.mid".
class Sequencer : public testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("music-test-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  void TearDown() override {
    StopMidi();
    portable::SetSoundFontForTests(nullptr);
    stage_.reset();
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  HWND Start(headless::Config config = {}) {
    stage_ = std::make_unique<harness::Stage>(32, config);
    return stage_->window->Handle;
  }
  static MCIERROR Open(const char* element, MCIDEVICEID& id) {
    MCI_OPEN_PARMS open{};
    open.lpstrDeviceType = "sequencer";
    open.lpstrElementName = element;
    const MCIERROR error = mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&open));
    id = open.wDeviceID;
    return error;
  }
  static MCIERROR Play(MCIDEVICEID id, HWND window, DWORD flags, DWORD from = 0, DWORD to = 0) {
    MCI_PLAY_PARMS play{};
    play.dwCallback = reinterpret_cast<DWORD_PTR>(window);
    play.dwFrom = from;
    play.dwTo = to;
    return mciSendCommandA(id, MCI_PLAY, flags, reinterpret_cast<DWORD_PTR>(&play));
  }

 private:
  fs::path old_, dir_;
  std::unique_ptr<harness::Stage> stage_;
};

// The main path: the committed piece opens, sounds from its first second to
// its end, ends when the generator meant it to, and notifies the window,
// whose procedure answers 0. Then it is silent until closed.
TEST_F(Sequencer, CommittedPiecePlaysOnceToItsEndNotice) {
  WriteAll("music.mid", Piece());
  const HWND window = Start();
  PlayMidi("music.mid", window);
  ASSERT_NE(MidiDevice, 0);
  ASSERT_TRUE(headless::AudioIsOpen());
  ASSERT_EQ(headless::AudioRate(), Rate);

  const std::uint64_t end = FramesOf(music::PieceMicroseconds);
  std::vector<Notice> notices;
  const std::uint64_t pumped = PumpUntilNotice(end + 10 * Rate, notices);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].window, window);
  EXPECT_EQ(notices[0].wParam, MCI_NOTIFY_SUCCESSFUL);
  EXPECT_EQ(notices[0].lParam, MidiDevice);
  EXPECT_EQ(notices[0].answer, 0);
  ExpectNoticeAfter(pumped, end);

  const std::vector<float>& audio = headless::Audio();
  EXPECT_GT(Rms(audio), 0.02);
  EXPECT_LT(Peak(audio), 1.0f);  // loud, but never clipped
  // No section drops out: each 17-second scene has its music.
  for (int s = 0; s < music::Sections; ++s) {
    const std::size_t from = static_cast<std::size_t>(2 * 17 * Rate * s);
    EXPECT_GT(Rms(audio, from, from + 2 * 17 * Rate), 0.005) << "section " << s;
  }

  // Nothing restarts it: two seconds after the end only the last echoes.
  const std::size_t before = audio.size();
  for (int i = 0; i < 30; ++i) headless::PumpAudio(Block);
  EXPECT_LT(Rms(headless::Audio(), before + 2 * 2 * Rate), 1e-3);
  EXPECT_TRUE(TakeNotices().empty());

  StopMidi();
  EXPECT_EQ(MidiDevice, 0);
  EXPECT_FALSE(headless::AudioIsOpen());
}

// Bad files and missing parts: the open fails, the id stays 0, no audio is
// opened, nothing is heard and no notice comes; closing sends nothing. The
// host is told the cause once, and nothing reaches standard error, not even
// from the synthesizer's libraries.
TEST_F(Sequencer, EveryBadInputLeavesTheRunSilent) {
  using P = host::SoundProblem;
  struct Case {
    const char* what;
    std::function<void()> prepare;
    P problem;
    bool audioDevice = true;
  };
  const auto file = [](Bytes bytes) { return [bytes] { WriteAll("music.mid", bytes); }; };
  const auto soundFont = [](const char* path) {
    return [path] {
      WriteAll("music.mid", Piece());
      portable::SetSoundFontForTests(path);
    };
  };
  Bytes hostile = Piece();
  hostile[18] = 0x7F;  // first track's length far past the file's end
  Bytes badEvent = ShortSong(3);
  badEvent[badEvent.size() - 7] = 0xF4;  // the last note-off's status: an undefined one
  // A soundfont whose header is right and whose body is cut short.
  Bytes cut(100000);
  std::ifstream("/usr/share/sounds/sf2/FluidR3_GM.sf2", std::ios::binary).read(reinterpret_cast<char*>(cut.data()), 100000);
  ASSERT_EQ(std::string(cut.begin() + 8, cut.begin() + 12), "sfbk") << "fluid-soundfont-gm is one of the test packages";
  WriteAll("cut.sf2", cut);
  const std::string cutFont = (fs::current_path() / "cut.sf2").string();
  const std::string folderFont = (fs::current_path() / "gm.sf2").string();
  const Case cases[] = {
      {"no file", [] {}, P::FileNotFound},
      {"empty file", file({}), P::FileUnreadable},
      {"not MIDI", file(Bytes{'h', 'e', 'l', 'l', 'o', '\n'}), P::FileUnreadable},
      {"truncated", file(Bytes(Piece().begin(), Piece().begin() + static_cast<long>(Piece().size() / 2))), P::FileUnreadable},
      {"hostile track length", file(hostile), P::FileUnreadable},
      {"undefined status byte", file(badEvent), P::FileUnreadable},
      {"a directory", [] { fs::create_directory("music.mid"); }, P::FileUnreadable},
      {"a pipe with no writer", [] { ASSERT_EQ(::mkfifo("music.mid", 0600), 0); }, P::FileUnreadable},
      {"no soundfont", soundFont("/nonexistent/gm.sf2"), P::NoSoundFont},
      {"soundfont not a soundfont", soundFont("music.mid"), P::SoundFontCorrupt},
      {"soundfont cut short", soundFont(cutFont.c_str()), P::SoundFontCorrupt},
      {"soundfont a folder", [&] { fs::create_directory(folderFont); soundFont(folderFont.c_str())(); }, P::SoundFontCorrupt},
      {"no audio device", file(Piece()), P::NoAudioDevice, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    portable::SetSoundFontForTests(nullptr);
    fs::remove_all("music.mid");
    headless::Config config;
    config.audio = c.audioDevice;
    const HWND window = Start(config);
    c.prepare();

    testing::internal::CaptureStderr();
    PlayMidi("music.mid", window);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(MidiDevice, 0);
    EXPECT_FALSE(headless::AudioIsOpen());
    ASSERT_EQ(headless::SoundReports().size(), 1u);
    EXPECT_EQ(headless::SoundReports()[0].problem, c.problem);
    headless::PumpAudio(Block);
    EXPECT_TRUE(headless::Audio().empty());
    EXPECT_TRUE(TakeNotices().empty());
    StopMidi();
    EXPECT_EQ(MidiDevice, 0);
  }
}

// A relative name is found in the working directory, then beside the
// program, then in the installed data folder beside the program's; an
// absolute one only where it says.
TEST_F(Sequencer, MusicFileIsLookedForWhereTheProgramMayBe) {
  const fs::path root = fs::current_path();
  const fs::path bin = root / "prefix" / "bin", share = root / "prefix" / "share" / "demo", cwd = root / "elsewhere";
  for (const fs::path& d : {bin, share, cwd}) fs::create_directories(d);
  struct Case {
    const char* what;
    std::vector<fs::path> present;
    std::string name;
    std::optional<fs::path> found;
  };
  const Case cases[] = {
      {"working directory first", {cwd / "music.mid", bin / "music.mid", share / "music.mid"}, "music.mid", cwd / "music.mid"},
      {"then beside the program", {bin / "music.mid", share / "music.mid"}, "music.mid", bin / "music.mid"},
      {"then the data folder", {share / "music.mid"}, "music.mid", share / "music.mid"},
      {"nowhere", {}, "music.mid", std::nullopt},
      {"absolute, only there", {bin / "music.mid"}, (share / "music.mid").string(), std::nullopt},
  };
  fs::current_path(cwd);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const fs::path& d : {bin, share, cwd}) fs::remove(d / "music.mid");
    for (const fs::path& p : c.present) WriteAll(p.c_str(), Piece());
    std::vector<std::string> looked;
    const std::optional<std::string> found = portable::LocateSongFile(c.name, bin.string(), looked);
    ASSERT_EQ(found.has_value(), c.found.has_value());
    if (found) {
      EXPECT_TRUE(fs::equivalent(*found, *c.found));
    } else {
      EXPECT_EQ(looked.size(), c.name.front() == '/' ? 1u : 3u);
    }
  }

  // The program opens the copy in an installed program's data folder.
  fs::remove(bin / "music.mid");
  WriteAll((share / "music.mid").c_str(), Piece());
  portable::SetProgramDirectoryForTests(bin.c_str());
  const HWND window = Start();
  PlayMidi("music.mid", window);
  portable::SetProgramDirectoryForTests(nullptr);
  EXPECT_NE(MidiDevice, 0);
  EXPECT_TRUE(headless::SoundReports().empty());
  StopMidi();
  fs::current_path(root);
}

// A missing song's line names every place looked in once, even one whose
// name lies inside another's (the program's folder /r/p inside a working
// directory /r/w/r/p).
TEST_F(Sequencer, MissingSongNamesEachPlaceOnce) {
  const fs::path root = fs::current_path();
  const fs::path program = root / "p", cwd = root / "w" / root.relative_path() / "p";
  fs::create_directories(program);
  fs::create_directories(cwd);
  fs::current_path(cwd);
  portable::SetProgramDirectoryForTests(program.c_str());
  const HWND window = Start();
  PlayMidi("music.mid", window);
  portable::SetProgramDirectoryForTests(nullptr);
  fs::current_path(root);
  ASSERT_EQ(headless::SoundReports().size(), 1u);
  const std::string want = "no music.mid (looked for " + (cwd / "music.mid").string() + ", " +
                           (program / "music.mid").string() + ", " +
                           (root / "share" / "demo" / "music.mid").string() + ")";
  EXPECT_EQ(headless::SoundReports()[0].detail, want);
  StopMidi();
}

// A song shorter than the run plays once, notifies at its end and leaves
// silence; so does one whose track stops at its chunk's end with no
// end-of-track event.
TEST_F(Sequencer, ShortSongEndsEarlyThenSilence) {
  Bytes noEnd = ShortSong(2);
  noEnd.resize(noEnd.size() - 4);  // drop delta 0 and FF 2F 00, and mend the chunk length
  noEnd[21] = static_cast<std::uint8_t>(noEnd[21] - 4);
  struct Case {
    const char* what;
    Bytes bytes;
    std::uint64_t endMicroseconds;
  };
  const Case cases[] = {{"with its end of track", ShortSong(2), 1000000}, {"without", noEnd, 500000 + 470 * 500000 / 480}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    WriteAll("music.mid", c.bytes);
    const HWND window = Start();
    PlayMidi("music.mid", window);
    ASSERT_NE(MidiDevice, 0);
    std::vector<Notice> notices;
    const std::uint64_t pumped = PumpUntilNotice(10 * Rate, notices);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].wParam, MCI_NOTIFY_SUCCESSFUL);
    ExpectNoticeAfter(pumped, FramesOf(c.endMicroseconds));
    EXPECT_GT(Rms(headless::Audio(), 0, 2 * FramesOf(c.endMicroseconds)), 0.01);

    const std::size_t before = headless::Audio().size();
    for (int i = 0; i < 30; ++i) headless::PumpAudio(Block);
    EXPECT_LT(Rms(headless::Audio(), before + 2 * 2 * Rate), 1e-3);
    EXPECT_TRUE(TakeNotices().empty());
  }
}

// Closing while the music plays, or before a single sample was pulled, cuts
// it off at once: no more audio, no notice, and the device can be opened
// again.
TEST_F(Sequencer, CloseWhilePlayingCutsItOff) {
  for (int secondsPlayed : {0, 3}) {
    SCOPED_TRACE(secondsPlayed);
    TearDown();
    SetUp();
    WriteAll("music.mid", Piece());
    const HWND window = Start();
    PlayMidi("music.mid", window);
    const std::uint16_t first = MidiDevice;
    ASSERT_NE(first, 0);
    for (int i = 0; i < secondsPlayed * 10; ++i) headless::PumpAudio(Block);
    if (secondsPlayed > 0) {
      EXPECT_GT(Rms(headless::Audio()), 0.01);
    }

    StopMidi();
    EXPECT_FALSE(headless::AudioIsOpen());
    const std::size_t before = headless::Audio().size();
    headless::PumpAudio(Block);
    EXPECT_EQ(headless::Audio().size(), before);
    EXPECT_TRUE(TakeNotices().empty());

    PlayMidi("music.mid", window);
    EXPECT_NE(MidiDevice, 0);
    EXPECT_NE(MidiDevice, first);
    StopMidi();
  }
}

TEST_F(Sequencer, CommandsToDevicesNotOpenFail) {
  WriteAll("music.mid", ShortSong(1));
  const HWND window = Start();
  EXPECT_EQ(Play(0, window, MCI_NOTIFY | MCI_FROM), MCIERR_INVALID_DEVICE_ID);
  EXPECT_EQ(mciSendCommandA(0, MCI_CLOSE, 0, 0), MCIERR_INVALID_DEVICE_ID);

  MCIDEVICEID id = 0;
  ASSERT_EQ(Open("music.mid", id), 0u);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(Play(id + 1, window, MCI_NOTIFY | MCI_FROM), MCIERR_INVALID_DEVICE_ID);
  EXPECT_EQ(mciSendCommandA(id + 1, MCI_CLOSE, 0, 0), MCIERR_INVALID_DEVICE_ID);
  EXPECT_EQ(mciSendCommandA(id, MCI_CLOSE, 0, 0), 0u);
  EXPECT_EQ(mciSendCommandA(id, MCI_CLOSE, 0, 0), MCIERR_INVALID_DEVICE_ID);
  EXPECT_EQ(Play(id, window, MCI_NOTIFY | MCI_FROM), MCIERR_INVALID_DEVICE_ID);
  EXPECT_TRUE(TakeNotices().empty());
}

TEST_F(Sequencer, OpenWantsTheSequencerTypeAndAFile) {
  WriteAll("music.mid", ShortSong(1));
  Start();
  struct Case {
    const char* what;
    DWORD flags;
    const char* type;
  };
  const Case cases[] = {
      {"no type flag", MCI_OPEN_ELEMENT, "sequencer"},
      {"no element flag", MCI_OPEN_TYPE, "sequencer"},
      {"another device type", MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, "waveaudio"},
      {"no type name", MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, nullptr},
  };
  for (const Case& c : cases) {
    MCI_OPEN_PARMS open{};
    open.lpstrDeviceType = c.type;
    open.lpstrElementName = "music.mid";
    EXPECT_NE(mciSendCommandA(0, MCI_OPEN, c.flags, reinterpret_cast<DWORD_PTR>(&open)), 0u) << c.what;
    EXPECT_EQ(open.wDeviceID, 0u) << c.what;
    EXPECT_FALSE(headless::AudioIsOpen()) << c.what;
  }
  EXPECT_NE(mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, 0), 0u);
}

// The host has one audio stream: a second open fails and leaves the first
// device playing.
TEST_F(Sequencer, SecondOpenFailsAndTheFirstPlaysOn) {
  WriteAll("music.mid", ShortSong(4));
  const HWND window = Start();
  MCIDEVICEID first = 0, second = 0;
  ASSERT_EQ(Open("music.mid", first), 0u);
  EXPECT_NE(Open("music.mid", second), 0u);
  EXPECT_EQ(second, 0u);
  ASSERT_EQ(Play(first, window, MCI_NOTIFY | MCI_FROM), 0u);
  std::vector<Notice> notices;
  PumpUntilNotice(10 * Rate, notices);
  EXPECT_GT(Rms(headless::Audio()), 0.01);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].lParam, static_cast<LPARAM>(first));
  EXPECT_EQ(mciSendCommandA(first, MCI_CLOSE, 0, 0), 0u);
}

// MCI_FROM and MCI_TO in milliseconds: the notice comes after the part
// asked for; a new play with a notice supersedes the pending one.
TEST_F(Sequencer, PlayFromAndToPositions) {
  WriteAll("music.mid", ShortSong(8));  // 4 s
  const HWND window = Start();
  struct Case {
    DWORD flags;
    DWORD from, to;
    std::uint64_t playedMicroseconds;
  };
  const Case cases[] = {
      {MCI_NOTIFY | MCI_FROM, 0, 0, 4000000},
      {MCI_NOTIFY | MCI_FROM, 3000, 0, 1000000},
      {MCI_NOTIFY | MCI_FROM | MCI_TO, 1000, 2500, 1500000},
      {MCI_NOTIFY | MCI_FROM, 9000, 0, 0},  // past the end: nothing to play
  };
  MCIDEVICEID id = 0;
  ASSERT_EQ(Open("music.mid", id), 0u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    ASSERT_EQ(Play(id, window, c.flags, c.from, c.to), 0u);
    std::vector<Notice> notices;
    const std::uint64_t pumped = PumpUntilNotice(10 * Rate, notices);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].wParam, MCI_NOTIFY_SUCCESSFUL);
    ExpectNoticeAfter(pumped, FramesOf(c.playedMicroseconds));
  }

  ASSERT_EQ(Play(id, window, MCI_NOTIFY | MCI_FROM), 0u);
  headless::PumpAudio(Block);
  ASSERT_EQ(Play(id, window, MCI_NOTIFY | MCI_FROM), 0u);
  std::vector<Notice> notices;
  PumpUntilNotice(10 * Rate, notices);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].wParam, MCI_NOTIFY_SUPERSEDED);
  notices.clear();
  const std::uint64_t pumped = PumpUntilNotice(10 * Rate, notices);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].wParam, MCI_NOTIFY_SUCCESSFUL);
  ExpectNoticeAfter(pumped, FramesOf(4000000) - Block);  // one block of it was pumped before
  EXPECT_EQ(mciSendCommandA(id, MCI_CLOSE, 0, 0), 0u);
}

// An organ note held on `channel` from the start to 8 s, in a 10 s song.
Bytes HeldOrganNote(int channel) {
  midi::Track track;
  track.Tempo(0, 500000);
  track.ProgramChange(0, channel, 19);  // church organ: it sounds as long as it is held
  track.Note(0, channel, 60, 110, 480 * 16);
  track.EndAt(480 * 20);
  return midi::EncodeFile(0, 480, {track});
}

// Playing from a later position releases whatever sounds, on every channel:
// the note held since 0 s has no note-on after 5 s, so it must fall silent.
TEST_F(Sequencer, PlayFromAPositionReleasesHeldNotesOnEveryChannel) {
  for (int channel : {0, 1, 15}) {
    SCOPED_TRACE(testing::Message() << "channel " << channel);
    TearDown();
    SetUp();
    WriteAll("music.mid", HeldOrganNote(channel));
    const HWND window = Start();
    MCIDEVICEID id = 0;
    ASSERT_EQ(Open("music.mid", id), 0u);
    ASSERT_EQ(Play(id, window, MCI_FROM, 0), 0u);
    for (int i = 0; i < 10; ++i) headless::PumpAudio(Block);
    const std::size_t at = headless::Audio().size();
    EXPECT_GT(Rms(headless::Audio(), at - 2 * Rate / 2, at), 0.01) << "the held note sounds";

    ASSERT_EQ(Play(id, window, MCI_FROM, 5000), 0u);
    for (int i = 0; i < 20; ++i) headless::PumpAudio(Block);
    // A second for the organ's release and the reverberation, then silence.
    EXPECT_LT(Rms(headless::Audio(), at + 2 * Rate), 1e-3);
    EXPECT_EQ(mciSendCommandA(id, MCI_CLOSE, 0, 0), 0u);
  }
}

// Time the host's stream missed (the process was stopped) is skipped: the
// song goes on where the clock says, so its end notice comes that much
// sooner; time missed while nothing plays changes nothing.
TEST_F(Sequencer, MissedTimeIsSkippedWhilePlaying) {
  WriteAll("music.mid", ShortSong(8));  // 4 s
  const HWND window = Start();
  struct Case {
    const char* what;
    int blocksBefore;        // pumped before the missed time
    std::uint64_t missedFrames;  // reported with the next block
    bool playing;            // the play starts before the missed time
    int blocksToNotice;      // from that block on, the notice's included
  };
  const Case cases[] = {
      {"2 s missed after 1 s", 10, 2 * Rate, true, 10},
      {"a frame missed", 10, 1, true, 30},
      {"past the end", 10, 60 * Rate, true, 1},
      {"missed before the play", 0, 2 * Rate, false, 40},
  };
  MCIDEVICEID id = 0;
  ASSERT_EQ(Open("music.mid", id), 0u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.playing) {
      ASSERT_EQ(Play(id, window, MCI_NOTIFY | MCI_FROM, 0), 0u);
    }
    for (int i = 0; i < c.blocksBefore; ++i) headless::PumpAudio(Block);
    headless::PumpAudio(Block, c.missedFrames);
    if (!c.playing) {
      ASSERT_EQ(Play(id, window, MCI_NOTIFY | MCI_FROM, 0), 0u);
    }
    std::vector<Notice> notices = TakeNotices();
    int blocks = c.playing ? 1 : 0;
    while (notices.empty() && blocks < 100) {
      headless::PumpAudio(Block);
      ++blocks;
      notices = TakeNotices();
    }
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].wParam, MCI_NOTIFY_SUCCESSFUL);
    EXPECT_EQ(blocks, c.blocksToNotice);
  }

  // What sounded when the stream stopped is released, as a play from there
  // would release it.
  EXPECT_EQ(mciSendCommandA(id, MCI_CLOSE, 0, 0), 0u);
  WriteAll("music.mid", HeldOrganNote(0));
  ASSERT_EQ(Open("music.mid", id), 0u);
  ASSERT_EQ(Play(id, window, MCI_FROM, 0), 0u);
  for (int i = 0; i < 10; ++i) headless::PumpAudio(Block);
  const std::size_t at = headless::Audio().size();
  EXPECT_GT(Rms(headless::Audio(), at - 2 * Rate / 2, at), 0.01);
  headless::PumpAudio(Block, 5 * Rate);
  for (int i = 0; i < 19; ++i) headless::PumpAudio(Block);
  EXPECT_LT(Rms(headless::Audio(), at + 2 * Rate), 1e-3);
  EXPECT_EQ(mciSendCommandA(id, MCI_CLOSE, 0, 0), 0u);
}

// Out of file descriptors, the music cannot be opened, but the files are
// not at fault: the report names the process's limit, not the file.
TEST_F(Sequencer, OpenAtTheProcesssFileLimitBlamesTheLimit) {
  WriteAll("music.mid", ShortSong(2));
  const HWND window = Start();
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
  // The lowest free descriptor becomes the limit: the next open fails.
  const int next = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(next, 0);
  ::close(next);
  rlimit low = old;
  low.rlim_cur = static_cast<rlim_t>(next);
  if (::setrlimit(RLIMIT_NOFILE, &low) != 0) GTEST_SKIP() << "the limit cannot be lowered here";
  const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int probeError = errno;
  if (probe >= 0) ::close(probe);
  PlayMidi("music.mid", window);
  ::setrlimit(RLIMIT_NOFILE, &old);
  if (probe >= 0 || probeError != EMFILE) GTEST_SKIP() << "a lowered limit does not hold here (valgrind keeps its own)";

  EXPECT_EQ(MidiDevice, 0);
  ASSERT_EQ(headless::SoundReports().size(), 1u);
  EXPECT_EQ(headless::SoundReports()[0].problem, host::SoundProblem::SystemLimit);
  EXPECT_NE(headless::SoundReports()[0].detail.find("music.mid: "), std::string::npos);
  EXPECT_NE(headless::SoundReports()[0].detail.find(std::strerror(EMFILE)), std::string::npos);
}

}  // namespace
