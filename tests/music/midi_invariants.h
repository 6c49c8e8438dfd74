// What every song the MIDI reader returns must satisfy, whatever the bytes.
#pragma once

#include <string>

#include "midi_file.h"

namespace midi_test {

// "" when the song is well formed, else what is wrong with it.
inline std::string Violation(const portable::MidiSong& song) {
  if (song.format < 0 || song.format > 1 || song.tracks < 1) return "bad header values";
  std::uint64_t last = 0;
  std::size_t notes = 0;
  for (const portable::MidiEvent& e : song.events) {
    if (e.microseconds < last) return "events out of order";
    if (e.microseconds > song.lengthMicroseconds) return "event after the song's end";
    if (e.status < 0x80 || e.status > 0xEF) return "not a channel message";
    if (e.data1 > 0x7F || e.data2 > 0x7F) return "data byte out of range";
    if ((e.status & 0xF0) == 0x90 && e.data2 == 0) return "note-on with velocity 0 left in";
    if ((e.status & 0xF0) == 0x90) ++notes;
    last = e.microseconds;
  }
  if (notes != song.notes) return "note count differs from the note-ons";
  return "";
}

}  // namespace midi_test
