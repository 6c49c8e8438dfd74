// Cuts a General MIDI soundfont down to what one MIDI file plays: the
// presets its channels select, and of those only the zones (with their
// instruments and samples) that some note of the piece falls into by key and
// velocity. The synthesizer picks zones by exactly these ranges, so the
// piece sounds sample for sample as with the whole soundfont.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace soundfont {

// A file that is not what it claims to be, or a piece this cut cannot be sure
// of (bank select messages); the text says which and why.
struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using Bytes = std::vector<std::uint8_t>;

// A note as it reaches the synthesizer: the preset its channel had selected
// (bank 128 on the drum channel, channel 10) and its key and velocity.
struct Note {
  int bank = 0, program = 0, key = 0, velocity = 0;
  bool operator<(const Note& o) const;
};

// Every distinct note of a standard MIDI file.
std::vector<Note> NotesOf(const Bytes& midi);

struct Summary {
  int presets = 0, instruments = 0, samples = 0;  // kept
  std::size_t sampleBytes = 0;                    // of sample data kept
};

// The soundfont holding only what `notes` play. Presets that a note selects
// but the soundfont lacks resolve as the synthesizer does (drums to bank
// 128 program 0, others to bank 0 of the same program).
Bytes Cut(const Bytes& sf2, const std::vector<Note>& notes, Summary* summary = nullptr);

}  // namespace soundfont
