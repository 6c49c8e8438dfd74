// The MIDI writer and the composed piece, read back by FluidSynth's own file
// player and by the sequencer's reader.
#include <fluidsynth.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <vector>

#include "composition.h"
#include "midi_file.h"
#include "midiwriter.h"

namespace {

using midi::Bytes;

TEST(MidiWriter, VariableLengthQuantities) {
  struct Case {
    std::uint32_t value;
    Bytes bytes;
  };
  const Case cases[] = {
      {0, {0x00}},
      {0x7F, {0x7F}},
      {0x80, {0x81, 0x00}},
      {0x2000, {0xC0, 0x00}},
      {0x3FFF, {0xFF, 0x7F}},
      {0x4000, {0x81, 0x80, 0x00}},
      {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
  };
  for (const Case& c : cases) {
    Bytes out;
    midi::AppendVarLen(out, c.value);
    EXPECT_EQ(out, c.bytes) << c.value;
  }
  Bytes out;
  EXPECT_THROW(midi::AppendVarLen(out, 0x10000000), std::invalid_argument);
}

// What FluidSynth's player saw of a file: it is played to its end with the
// clock of a synthesizer rendering silence, and the events are counted.
struct PlayerView {
  int status = 0;
  int totalTicks = 0;
  int tempo = 0;  // microseconds a quarter note at the end
  int noteOns = 0;
  std::map<int, int> notesByChannel;
  std::map<int, int> programByChannel;
};

PlayerView PlayWithFluidPlayer(const Bytes& file) {
  for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) fluid_set_log_function(level, nullptr, nullptr);
  PlayerView view;
  fluid_settings_t* settings = new_fluid_settings();
  fluid_settings_setnum(settings, "synth.sample-rate", 44100);
  fluid_synth_t* synth = new_fluid_synth(settings);
  fluid_player_t* player = new_fluid_player(synth);
  fluid_player_set_playback_callback(
      player,
      [](void* data, fluid_midi_event_t* event) {
        auto* v = static_cast<PlayerView*>(data);
        const int type = fluid_midi_event_get_type(event);
        const int channel = fluid_midi_event_get_channel(event);
        if (type == 0x90 && fluid_midi_event_get_velocity(event) > 0) {
          ++v->noteOns;
          ++v->notesByChannel[channel];
        }
        if (type == 0xC0) v->programByChannel[channel] = fluid_midi_event_get_program(event);
        return FLUID_OK;
      },
      &view);
  if (fluid_player_add_mem(player, file.data(), file.size()) == FLUID_OK && fluid_player_play(player) == FLUID_OK) {
    std::vector<float> left(512), right(512);
    long frames = 0;
    // Bounded: ten minutes of rendering at most.
    while (fluid_player_get_status(player) == FLUID_PLAYER_PLAYING && frames < 44100L * 600) {
      fluid_synth_write_float(synth, 512, left.data(), 0, 1, right.data(), 0, 1);
      frames += 512;
    }
  }
  view.status = fluid_player_get_status(player);
  view.totalTicks = fluid_player_get_total_ticks(player);
  view.tempo = fluid_player_get_midi_tempo(player);
  delete_fluid_player(player);
  delete_fluid_synth(synth);
  delete_fluid_settings(settings);
  return view;
}

TEST(MidiWriter, SmallFileReadsBackInFluidSynth) {
  midi::Track conductor;
  conductor.Tempo(0, 531250);
  conductor.TimeSignature(0, 4, 2);
  conductor.EndAt(1920);
  midi::Track voice;
  voice.ProgramChange(0, 3, 48);
  voice.Note(0, 3, 60, 90, 480);
  voice.Note(480, 3, 64, 90, 480);
  voice.Note(480, 9, 36, 100, 60);  // same tick, another channel
  voice.Note(960, 3, 60, 90, 480);  // the same key again, after its note-off
  voice.EndAt(1920);
  const Bytes file = midi::EncodeFile(1, 480, {conductor, voice});

  PlayerView view = PlayWithFluidPlayer(file);
  EXPECT_EQ(view.status, FLUID_PLAYER_DONE);
  EXPECT_EQ(view.noteOns, 4);
  EXPECT_EQ(view.notesByChannel[3], 3);
  EXPECT_EQ(view.notesByChannel[9], 1);
  EXPECT_EQ(view.programByChannel[3], 48);
  EXPECT_EQ(view.tempo, 531250);
  EXPECT_EQ(view.totalTicks, 1920);

  const auto song = portable::ParseMidi(file.data(), file.size());
  ASSERT_TRUE(song);
  EXPECT_EQ(song->notes, 4u);
  EXPECT_EQ(song->lengthMicroseconds, 4u * 531250u);
}

TEST(MidiWriter, RefusesWhatTheFormatCannotHold) {
  midi::Track t;
  EXPECT_THROW(t.Note(0, 16, 60, 100, 10), std::invalid_argument);
  EXPECT_THROW(t.Note(0, 0, 128, 100, 10), std::invalid_argument);
  EXPECT_THROW(t.Note(0, 0, 60, 0, 10), std::invalid_argument);  // would read as a note-off
  EXPECT_THROW(t.Note(0, 0, 60, 100, 0), std::invalid_argument);
  EXPECT_THROW(t.Tempo(0, 1u << 24), std::invalid_argument);
  EXPECT_THROW(midi::EncodeFile(0, 480, {t, t}), std::invalid_argument);
  EXPECT_THROW(midi::EncodeFile(1, 0x8000, {t}), std::invalid_argument);
}

// The committed file is what the generator writes, byte for byte.
TEST(Composition, CommittedFileIsTheGeneratorsOutput) {
  std::ifstream in(MUSIC_MID, std::ios::binary);
  const Bytes committed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(music::ComposeMusic(), committed) << "run the music-resource target and commit resources/music.mid";
}

TEST(Composition, PieceHasItsFormTempoAndVoices) {
  const Bytes file = music::ComposeMusic();
  ASSERT_GE(file.size(), 14u);
  EXPECT_EQ(file[9], 1);                  // type 1
  EXPECT_EQ((file[12] << 8) | file[13], music::TicksPerQuarter);

  PlayerView view = PlayWithFluidPlayer(file);
  EXPECT_EQ(view.status, FLUID_PLAYER_DONE);
  EXPECT_EQ(view.tempo, static_cast<int>(music::LastChordTempo));
  EXPECT_EQ(view.totalTicks, static_cast<int>(music::PieceTicks));
  for (int channel = 0; channel < 16; ++channel) EXPECT_GT(view.notesByChannel[channel], 0) << "channel " << channel;
  EXPECT_EQ(view.programByChannel[music::Drums], 0);  // the standard kit on channel 10

  const auto song = portable::ParseMidi(file.data(), file.size());
  ASSERT_TRUE(song);
  EXPECT_EQ(static_cast<int>(song->notes), view.noteOns);
  // Exact: the reader's times and the generator's agree to the microsecond.
  EXPECT_EQ(song->lengthMicroseconds, music::PieceMicroseconds);
}

// The piece's time line against the run's, from the file as the program
// reads it: every section's own instruments enter within a beat of their
// scene's first picture and are released by the next scene's; the last note
// is released 80 to 84.5 s after PlayMidi, before the run's last picture.
TEST(Composition, SectionsFollowTheScenesAndTheEndingFitsTheRun) {
  const Bytes file = music::ComposeMusic();
  const auto song = portable::ParseMidi(file.data(), file.size());
  ASSERT_TRUE(song);
  struct Span {
    std::uint64_t firstOn = UINT64_MAX, lastOff = 0;
  };
  std::map<int, Span> channels;
  std::uint64_t lastOff = 0;
  for (const portable::MidiEvent& e : song->events) {
    Span& span = channels[e.status & 0x0F];
    if ((e.status & 0xF0) == 0x90) span.firstOn = std::min(span.firstOn, e.microseconds);
    if ((e.status & 0xF0) == 0x80) span.lastOff = std::max(span.lastOff, e.microseconds), lastOff = std::max(lastOff, e.microseconds);
  }
  using namespace music;
  const auto sceneStart = [](int s) { return s == 0 ? 0 : SceneStartMicros[static_cast<std::size_t>(s)]; };
  const auto sceneEnd = [](int s) { return s + 1 < Sections ? SceneStartMicros[static_cast<std::size_t>(s) + 1] : RunEndMicros; };
  const struct {
    int section;
    int channel;
  } own[] = {{0, Vibes}, {0, FingerBass}, {1, Guitar}, {2, Marimba}, {2, Flute}, {2, SlowStrings},
             {2, Fretless}, {3, Pizzicato}, {3, Brass}, {3, Horn}};
  for (const auto& o : own) {
    SCOPED_TRACE(testing::Message() << "section " << o.section << ", channel " << o.channel);
    const Span& span = channels[o.channel];
    const std::uint64_t start = sceneStart(o.section);
    const std::uint64_t beat = SectionTempo(o.section);
    EXPECT_LE(span.firstOn, start + beat);
    EXPECT_GE(span.firstOn + beat, start);
    EXPECT_LE(span.lastOff, sceneEnd(o.section) + 1000);  // the tempo's rounding: microseconds
  }
  // The tune of the last section starts with the last scene.
  const std::uint64_t beat = SectionTempo(4);
  std::uint64_t leadInFifth = UINT64_MAX;
  for (const portable::MidiEvent& e : song->events)
    if ((e.status & 0x0F) == Lead && (e.status & 0xF0) == 0x90 && e.microseconds + beat >= SceneStartMicros[4])
      leadInFifth = std::min(leadInFifth, e.microseconds);
  EXPECT_LE(leadInFifth, SceneStartMicros[4] + beat);

  EXPECT_EQ(lastOff, LastNoteOffMicros);
  EXPECT_GE(lastOff, 80000000u);
  EXPECT_LE(lastOff, 84500000u);
  EXPECT_LT(song->lengthMicroseconds, RunEndMicros);
}

}  // namespace
