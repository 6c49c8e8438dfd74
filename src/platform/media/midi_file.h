// Reading standard MIDI files for the sequencer: every byte is checked before
// it is trusted, and the tracks come out merged into one timed list of
// channel messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace portable {

// One channel message at its time from the start of the song.
struct MidiEvent {
  std::uint64_t microseconds;
  std::uint8_t status;  // 0x80..0xEF; a note-on with velocity 0 is stored as a note-off
  std::uint8_t data1;
  std::uint8_t data2;  // 0 for the one-byte messages (program, channel pressure)
};

struct MidiSong {
  int format = 0;  // 0 or 1
  int tracks = 0;
  std::vector<MidiEvent> events;  // in playing order
  // Where the song ends: the latest end of track, or the last event of a
  // track that stops at its chunk's end without one.
  std::uint64_t lengthMicroseconds = 0;
  std::size_t notes = 0;  // note-ons with a non-zero velocity
  std::uint32_t firstTempo = 500000;  // microseconds per quarter note at tick 0
};

// Files larger than this are refused: the song is read into memory whole.
inline constexpr std::size_t MaxMidiFileBytes = 8u << 20;

// Parses a standard MIDI file of format 0 or 1 (quarter-note or SMPTE
// division). Returns nothing for anything else: not MIDI, truncated chunks,
// malformed events, format 2. Never reads outside [data, data + size).
std::optional<MidiSong> ParseMidi(const std::uint8_t* data, std::size_t size);

}  // namespace portable
