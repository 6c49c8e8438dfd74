// libFuzzer entry for the sequencer's MIDI reader: any bytes, no crash, no
// read outside them (the sanitizers watch), and every song it returns keeps
// the reader's invariants. Built and run by fuzz.sh.
#include <cstdio>
#include <cstdlib>

#include "midi_file.h"
#include "midi_invariants.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto song = portable::ParseMidi(data, size);
  if (song) {
    const std::string violation = midi_test::Violation(*song);
    if (!violation.empty()) {
      std::fprintf(stderr, "invariant broken: %s\n", violation.c_str());
      std::abort();
    }
  }
  return 0;
}
