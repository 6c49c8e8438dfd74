// The sequencer's MIDI reader: timing of well-formed files, refusal of every
// malformed one, and the fuzzing corpus replayed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "midi_file.h"
#include "midi_invariants.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using portable::ParseMidi;

Bytes Header(int format, int tracks, int division) {
  return {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, static_cast<std::uint8_t>(format),
          static_cast<std::uint8_t>(tracks >> 8), static_cast<std::uint8_t>(tracks),
          static_cast<std::uint8_t>(division >> 8), static_cast<std::uint8_t>(division)};
}

Bytes Chunk(const char* id, const Bytes& body) {
  Bytes out(id, id + 4);
  const auto n = static_cast<std::uint32_t>(body.size());
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(n >> shift));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes Track(const Bytes& events) { return Chunk("MTrk", events); }

Bytes File(Bytes header, const std::vector<Bytes>& chunks) {
  for (const Bytes& c : chunks) header.insert(header.end(), c.begin(), c.end());
  return header;
}

std::optional<portable::MidiSong> Parse(const Bytes& b) { return ParseMidi(b.data(), b.size()); }

const Bytes End{0x00, 0xFF, 0x2F, 0x00};

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(MidiFile, QuarterNoteTimingAtTheDefaultTempo) {
  // 480 ticks a quarter at 500000 us: note-on at 0, off at 480, end at 960.
  const auto song = Parse(File(Header(0, 1, 480), {Track({0x00, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0,
                                                          0x83, 0x60, 0xFF, 0x2F, 0x00})}));
  ASSERT_TRUE(song);
  ASSERT_EQ(song->events.size(), 2u);
  EXPECT_EQ(song->events[0].microseconds, 0u);
  EXPECT_EQ(song->events[1].microseconds, 500000u);
  EXPECT_EQ(song->lengthMicroseconds, 1000000u);
  EXPECT_EQ(song->notes, 1u);
}

TEST(MidiFile, RunningStatusAndVelocityZeroNoteOff) {
  const auto song = Parse(File(Header(0, 1, 96), {Track(Cat({{0x00, 0x91, 60, 90, 0x10, 64, 80, 0x10, 60, 0, 0x00, 64, 0},
                                                              End}))}));
  ASSERT_TRUE(song);
  ASSERT_EQ(song->events.size(), 4u);
  EXPECT_EQ(song->events[1].status, 0x91);
  EXPECT_EQ(song->events[1].data1, 64);
  EXPECT_EQ(song->events[2].status, 0x81);  // velocity 0 reads as a note-off
  EXPECT_EQ(song->events[3].status, 0x81);
  EXPECT_EQ(song->notes, 2u);
}

// A tempo change in the first track sets the pace of the others, from its
// tick on.
TEST(MidiFile, TempoMapAppliesAcrossTracks) {
  const Bytes conductor = Cat({{0x00, 0xFF, 0x51, 3, 0x0F, 0x42, 0x40,   // 1 s a quarter
                                0x64, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20},  // at tick 100: 0.5 s
                               End});
  const Bytes voice{0x64, 0xC0, 5, 0x64, 0x90, 60, 1, 0x00, 0xFF, 0x2F, 0x00};  // ticks 100, 200
  const auto song = Parse(File(Header(1, 2, 100), {Track(conductor), Track(voice)}));
  ASSERT_TRUE(song);
  ASSERT_EQ(song->events.size(), 2u);
  EXPECT_EQ(song->events[0].microseconds, 1000000u);
  EXPECT_EQ(song->events[1].microseconds, 1500000u);
  EXPECT_EQ(song->lengthMicroseconds, 1500000u);
  EXPECT_EQ(song->firstTempo, 1000000u);
}

TEST(MidiFile, SmpteDivisionIgnoresTempo) {
  // 25 frames of 40 ticks: a tick is 1 ms whatever the tempo says.
  const Bytes track = Cat({{0x00, 0xFF, 0x51, 3, 0x0F, 0x42, 0x40, 0x87, 0x68, 0x90, 60, 1}, End});
  const auto song = Parse(File(Header(0, 1, 0xE728), {Track(track)}));
  ASSERT_TRUE(song);
  ASSERT_EQ(song->events.size(), 1u);
  EXPECT_EQ(song->events[0].microseconds, 1000000u);
}

// What a player meets in real files and must pass over: system exclusive
// messages, chunks of other types, bytes after the end of track, a track
// that stops at its chunk's end without an end-of-track event.
TEST(MidiFile, SkipsWhatItNeedNotPlay) {
  const Bytes track = {0x00, 0xF0, 3, 0x7E, 0x7F, 0xF7, 0x00, 0x90, 60, 1, 0x60, 0x80, 60, 0,
                       0x00, 0xFF, 0x2F, 0x00, 0x55, 0x55};
  const Bytes open = {0x00, 0x90, 62, 1, 0x81, 0x00, 0x80, 62, 0};  // ends at tick 128 without FF 2F
  const auto song = Parse(File(Header(1, 2, 96), {Chunk("XFIH", {1, 2, 3}), Track(track), Track(open)}));
  ASSERT_TRUE(song);
  EXPECT_EQ(song->events.size(), 4u);
  EXPECT_EQ(song->lengthMicroseconds, 128u * 500000u / 96u);
}

TEST(MidiFile, RefusesMalformedFiles) {
  const Bytes ok = Cat({{0x00, 0x90, 60, 1}, End});
  Bytes hugeHeader = File(Header(0, 1, 96), {Track(ok)});
  hugeHeader[4] = 0xFF;
  Bytes shortHeader = File(Header(0, 1, 96), {Track(ok)});
  shortHeader[7] = 5;
  Bytes longTrack = File(Header(0, 1, 96), {Track(ok)});
  longTrack[14 + 7] = static_cast<std::uint8_t>(longTrack[14 + 7] + 1);
  const Bytes whole = File(Header(0, 1, 96), {Track(ok)});
  const Bytes cut(whole.begin(), whole.end() - 3);

  struct Case {
    const char* what;
    Bytes bytes;
  };
  const Case cases[] = {
      {"empty", {}},
      {"shorter than a header", {'M', 'T', 'h', 'd', 0, 0, 0, 6}},
      {"not MIDI", Bytes(64, 'x')},
      {"a wave file", File({'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 0, 0}, {})},
      {"header length past the file", hugeHeader},
      {"header too short", shortHeader},
      {"format 2", File(Header(2, 1, 96), {Track(ok)})},
      {"format 0 with two tracks", File(Header(0, 2, 96), {Track(ok), Track(ok)})},
      {"no tracks", File(Header(1, 0, 96), {})},
      {"division 0", File(Header(0, 1, 0), {Track(ok)})},
      {"SMPTE frame rate 23", File(Header(0, 1, 0xE928), {Track(ok)})},
      {"SMPTE zero ticks a frame", File(Header(0, 1, 0xE700), {Track(ok)})},
      {"track longer than the file", longTrack},
      {"file cut inside its track", cut},
      {"a track missing", File(Header(1, 2, 96), {Track(ok)})},
      {"running status with none set", File(Header(0, 1, 96), {Track(Cat({{0x00, 60, 1}, End}))})},
      {"status byte where data belongs", File(Header(0, 1, 96), {Track(Cat({{0x00, 0x90, 0x90, 1}, End}))})},
      {"five-byte delta", File(Header(0, 1, 96), {Track(Cat({{0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 1}, End}))})},
      {"meta past its chunk", File(Header(0, 1, 96), {Track({0x00, 0xFF, 0x01, 0x10, 'a'})})},
      {"sysex past its chunk", File(Header(0, 1, 96), {Track({0x00, 0xF0, 0x7F, 1})})},
      {"real-time byte", File(Header(0, 1, 96), {Track(Cat({{0x00, 0xF8}, End}))})},
      {"delta with no event", File(Header(0, 1, 96), {Track({0x00, 0x90, 60, 1, 0x10})})},
      {"event cut short", File(Header(0, 1, 96), {Track({0x00, 0x90, 60})})},
  };
  for (const Case& c : cases) EXPECT_FALSE(Parse(c.bytes)) << c.what;
}

// A meta or system exclusive event whose length reaches exactly to its
// track's end is read; one byte more is refused, although the bytes of the
// next track follow in the file.
TEST(MidiFile, EventLengthsAtTheTracksEnd) {
  const Bytes next = Track(Cat({{0x00, 0x90, 60, 1}, End}));
  const struct {
    const char* what;
    Bytes track;
    bool read;
  } cases[] = {
      // The payloads are valid events themselves: a reader that stopped
      // short of them would play a third note.
      {"meta to the end", {0x00, 0x90, 62, 1, 0x00, 0xFF, 0x01, 0x04, 0x00, 0x90, 64, 1}, true},
      {"meta one past the end", {0x00, 0x90, 62, 1, 0x00, 0xFF, 0x01, 0x05, 0x00, 0x90, 64, 1}, false},
      {"empty meta at the end", {0x00, 0x90, 62, 1, 0x00, 0xFF, 0x01, 0x00}, true},
      {"empty meta missing its length", {0x00, 0x90, 62, 1, 0x00, 0xFF, 0x01}, false},
      {"sysex to the end", {0x00, 0x90, 62, 1, 0x00, 0xF0, 0x04, 0x00, 0x90, 64, 1}, true},
      {"sysex one past the end", {0x00, 0x90, 62, 1, 0x00, 0xF0, 0x05, 0x00, 0x90, 64, 1}, false},
  };
  for (const auto& c : cases) {
    const auto song = Parse(File(Header(1, 2, 96), {Track(c.track), next}));
    EXPECT_EQ(song.has_value(), c.read) << c.what;
    if (song) {
      EXPECT_EQ(song->notes, 2u) << c.what;
    }
  }
}

// One system exclusive message of `length` bytes: a valid file of any size.
Bytes FileOfSysex(std::uint32_t length) {
  Bytes track{0x00, 0xF0, static_cast<std::uint8_t>(0x80 | (length >> 21)), static_cast<std::uint8_t>(0x80 | ((length >> 14) & 0x7F)),
              static_cast<std::uint8_t>(0x80 | ((length >> 7) & 0x7F)), static_cast<std::uint8_t>(length & 0x7F)};
  track.resize(track.size() + length, 0x11);
  return File(Header(0, 1, 96), {Track(Cat({track, End}))});
}

TEST(MidiFile, RefusesFilesOverTheSizeLimit) {
  EXPECT_TRUE(Parse(FileOfSysex(1u << 20)));
  const Bytes big = FileOfSysex(static_cast<std::uint32_t>(portable::MaxMidiFileBytes));
  EXPECT_GT(big.size(), portable::MaxMidiFileBytes);
  EXPECT_FALSE(Parse(big));
}

// Every input the fuzzer kept, parsed again: no crash, and whatever parses
// is a well-ordered song.
TEST(MidiFile, FuzzCorpusKeepsItsInvariants) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(MIDI_CORPUS)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto song = ParseMidi(bytes.data(), bytes.size());
    if (song) {
      EXPECT_EQ(midi_test::Violation(*song), "") << entry.path();
    }
    ++files;
  }
  EXPECT_GT(files, 0);
}

}  // namespace
