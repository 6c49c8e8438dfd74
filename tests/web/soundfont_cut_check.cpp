// The page's soundfont, cut to what music.mid plays (tools/soundfont): the
// whole run renders through the program's sequencer sample for sample as
// with the whole soundfont, and bad input is refused with its reason. Run by
// tests/web/run.sh, which installs the page's soundfont first.
//   soundfont_cut_check WHOLE.sf2 [CUT_OUT.sf2]
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "cut.h"
#include "harness.h"
#include "offline_run.h"
#include "sequencer.h"

namespace {

namespace fs = std::filesystem;
using soundfont::Bytes;
const char* WholeSoundFont = nullptr;  // from the command line
const char* CutOut = nullptr;          // where the cut is kept, if anywhere

Bytes Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
void Write(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A MIDI file of one format-1 track per list of raw events (delta, bytes...).
Bytes Midi(const std::vector<Bytes>& tracks) {
  Bytes out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, static_cast<std::uint8_t>(tracks.size()), 1, 0xE0};
  for (const Bytes& t : tracks) {
    Bytes body = t;
    body.insert(body.end(), {0, 0xFF, 0x2F, 0});
    out.insert(out.end(), {'M', 'T', 'r', 'k', 0, 0, static_cast<std::uint8_t>(body.size() >> 8),
                           static_cast<std::uint8_t>(body.size())});
    out.insert(out.end(), body.begin(), body.end());
  }
  return out;
}

class SoundFontCut : public testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("soundfont-cut-" + std::to_string(::getpid()));
    // A folder left by an earlier run of the same process id would make the copy below fail.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
    fs::copy_file(MUSIC_MID, "music.mid");
  }
  void TearDown() override {
    portable::SetSoundFontForTests(nullptr);
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  static music::OfflineRun Render(const fs::path& soundFont) {
    portable::SetSoundFontForTests(soundFont.c_str());
    harness::ResetProgram(offline::RecordingClock());
    return music::RunProgramOffline();
  }
  fs::path old_, dir_;
};

TEST_F(SoundFontCut, ThePieceSoundsTheSameSampleForSample) {
  const Bytes whole = Read(WholeSoundFont);
  ASSERT_FALSE(whole.empty()) << WholeSoundFont;
  soundfont::Summary summary;
  const Bytes cut = soundfont::Cut(whole, soundfont::NotesOf(Read("music.mid")), &summary);
  Write("cut.sf2", cut);
  if (CutOut) Write(CutOut, cut);
  std::printf("cut: %d presets, %d instruments, %d samples, %zu of %zu bytes\n", summary.presets,
              summary.instruments, summary.samples, cut.size(), whole.size());
  EXPECT_LT(cut.size(), whole.size() / 4);

  const music::OfflineRun a = Render(WholeSoundFont), b = Render(dir_ / "cut.sf2");
  ASSERT_TRUE(a.played);
  ASSERT_TRUE(b.played) << "the cut soundfont did not load";
  ASSERT_EQ(a.audio.size(), b.audio.size());
  std::size_t differing = 0, first = 0;
  for (std::size_t i = 0; i < a.audio.size(); ++i)
    if (a.audio[i] != b.audio[i] && differing++ == 0) first = i;
  EXPECT_EQ(differing, 0u) << "of " << a.audio.size() << " samples; the first at frame " << first / 2;
  double energy = 0;
  for (float v : a.audio) energy += double{v} * v;
  EXPECT_GT(energy, 1.0) << "the piece played silence: the comparison would prove nothing";
}

// Which preset, key and velocity each note reaches the synthesizer with.
TEST(SoundFontNotes, NotesCountWithThePresetTheirChannelSelected) {
  // Channel 1: program 5, two notes (velocity 0 is a release); channel 10: drums.
  const Bytes one = Midi({{0, 0xC0, 5, 0, 0x90, 60, 100, 10, 0x90, 60, 0, 0, 0x99, 36, 90, 0, 0x90, 62, 1}});
  const std::vector<soundfont::Note> expected = {{0, 5, 60, 100}, {0, 5, 62, 1}, {128, 0, 36, 90}};
  const auto notes = soundfont::NotesOf(one);
  ASSERT_EQ(notes.size(), expected.size());
  for (std::size_t i = 0; i < notes.size(); ++i) {
    EXPECT_EQ(notes[i].bank, expected[i].bank) << i;
    EXPECT_EQ(notes[i].program, expected[i].program) << i;
    EXPECT_EQ(notes[i].key, expected[i].key) << i;
    EXPECT_EQ(notes[i].velocity, expected[i].velocity) << i;
  }
  // A program change in another track at the note's tick: either order may
  // reach the synthesizer, so both programs count.
  const auto both = soundfont::NotesOf(Midi({{0, 0x90, 60, 100}, {0, 0xC0, 7}}));
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0].program, 0);
  EXPECT_EQ(both[1].program, 7);
}

TEST(SoundFontNotes, BadInputIsRefusedWithItsReason) {
  const Bytes riff = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 's', 'f', 'b', 'k'};
  Bytes damagedMidi = Midi({{0, 0x90, 60, 100}});
  damagedMidi.resize(damagedMidi.size() - 3);
  const struct {
    const char* what;
    Bytes sf2, midi;
    const char* reason;
  } cases[] = {
      {"bank select", riff, Midi({{0, 0xB0, 0, 1, 0, 0x90, 60, 100}}), "selects banks"},
      {"not MIDI", riff, Bytes{'R', 'I', 'F', 'F'}, "not a standard MIDI file"},
      {"MIDI cut short", riff, damagedMidi, "runs past the end"},
      {"not a soundfont", Bytes{'M', 'T', 'h', 'd'}, Midi({{0, 0x90, 60, 100}}), "not a soundfont"},
      {"soundfont without lists", riff, Midi({{0, 0x90, 60, 100}}), "has no INFO list"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      soundfont::Cut(c.sf2, soundfont::NotesOf(c.midi));
      ADD_FAILURE() << "accepted";
    } catch (const soundfont::Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

// The whole soundfont cut short anywhere: refused, never read past its end.
TEST(SoundFontNotes, ATruncatedSoundFontIsRefused) {
  const Bytes whole = Read(WholeSoundFont);
  const auto notes = soundfont::NotesOf(Midi({{0, 0x90, 60, 100}}));
  for (std::size_t size : {std::size_t{100}, whole.size() / 2, whole.size() - 1000}) {
    Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_THROW(soundfont::Cut(part, notes), soundfont::Error) << size << " bytes";
  }
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: soundfont_cut_check WHOLE.sf2 [CUT_OUT.sf2]\n");
    return 2;
  }
  WholeSoundFont = argv[1];
  if (argc == 3) CutOut = argv[2];
  return RUN_ALL_TESTS();
}
