// The background piece, composed in code for the program's run: five
// sections of eight bars of 4/4, one for each scene, each starting with its
// scene's first picture; the fifth ends early with a cadence and a held
// chord that dies away before the run's last picture.
#pragma once

#include <array>
#include <cstdint>

#include "midiwriter.h"

namespace music {

inline constexpr int kTicksPerQuarter = 480;
inline constexpr int kBeatsPerBar = 4;
inline constexpr int kSections = 5;
inline constexpr int kBarsPerSection = 8;

// When each scene's first picture is shown, and the run's last one (the
// fifth scene's black frame), in microseconds after PlayMidi: what the
// driver's frame loop gives on a 60 Hz screen, preparation included, on the
// headless host with a tick read costing 0.1 ms (the clock the recordings
// use). tests/music runs the program to check them.
inline constexpr std::array<std::uint64_t, kSections> kSceneStartMicros{17000, 17050000, 34084000, 51117000,
                                                                        68150000};
inline constexpr std::uint64_t kRunEndMicros = 85167000;

inline constexpr std::uint32_t kTicksPerBar = kTicksPerQuarter * kBeatsPerBar;
inline constexpr std::uint32_t kSectionTicks = kTicksPerBar * kBarsPerSection;
inline constexpr std::uint32_t kSectionBeats = kBeatsPerBar * kBarsPerSection;

// Microseconds a quarter note lasts in section s (0-based): the first
// starts at PlayMidi, every later one with its scene, so sections 0 to 3
// last until the next scene's start (rounded to the nearest microsecond a
// beat); the fifth keeps the fourth's pace up to its ending.
constexpr std::uint32_t SectionTempo(int s) {
  const int k = s < kSections - 1 ? s : kSections - 2;
  const std::uint64_t from = k == 0 ? 0 : kSceneStartMicros[static_cast<std::size_t>(k)];
  const std::uint64_t span = kSceneStartMicros[static_cast<std::size_t>(k) + 1] - from;
  return static_cast<std::uint32_t>((span + kSectionBeats / 2) / kSectionBeats);
}

// The fifth section: four bars of the tune, one bar of cadence a little
// broader, then the last chord, broader still, held and fading.
inline constexpr int kFinaleBars = 4;
inline constexpr std::uint32_t kCadenceTempo = SectionTempo(4) * 9 / 8;
inline constexpr std::uint32_t kLastChordTempo = SectionTempo(4) * 5 / 4;
inline constexpr std::uint32_t kCadenceTick = kSectionTicks * 4 + kTicksPerBar * kFinaleBars;
inline constexpr std::uint32_t kLastChordTick = kCadenceTick + kTicksPerBar;
inline constexpr std::uint32_t kLastChordTicks = kTicksPerQuarter * 6;
inline constexpr std::uint32_t kLastNoteOffTick = kLastChordTick + kLastChordTicks;
// The track ends a beat after the last note is released.
inline constexpr std::uint32_t kPieceTicks = kLastNoteOffTick + kTicksPerQuarter;

// Microseconds from the start to `tick` under the piece's tempo map, rounded
// down as a MIDI reader rounds: exact integer arithmetic throughout.
constexpr std::uint64_t MicrosAt(std::uint32_t tick) {
  std::uint64_t us = 0;
  std::uint32_t at = 0;
  const auto span = [&](std::uint32_t until, std::uint32_t tempo) {
    const std::uint32_t end = tick < until ? tick : until;
    if (end <= at) return;
    us += std::uint64_t{end - at} * tempo;  // in 1/480 us
    at = end;
  };
  for (int s = 0; s < kSections - 1; ++s) span(kSectionTicks * static_cast<std::uint32_t>(s + 1), SectionTempo(s));
  span(kCadenceTick, SectionTempo(4));
  span(kLastChordTick, kCadenceTempo);
  span(0xFFFFFFFFu, kLastChordTempo);
  return us / kTicksPerQuarter;
}

inline constexpr std::uint64_t kPieceMicroseconds = MicrosAt(kPieceTicks);
inline constexpr std::uint64_t kLastNoteOffMicros = MicrosAt(kLastNoteOffTick);

// General MIDI channels (0-based) of the voices.
// Every instrument has a channel of its own, so that all of them are chosen
// at the start and none is loaded while the piece plays.
enum Channel : int {
  kLead = 0,       // sawtooth lead: the second and fifth sections
  kPiano = 1,      // electric piano arpeggios: first and fifth
  kPad = 2,        // warm pad: first and fifth
  kStrings = 3,    // strings: fourth and fifth
  kSynthBass = 4,  // second, fourth and fifth
  kVibes = 5,      // first
  kBrass = 6,      // fourth
  kGuitar = 7,     // muted guitar: second
  kMarimba = 8,    // third
  kDrums = 9,
  kFlute = 10,      // third
  kSlowStrings = 11,  // third
  kFingerBass = 12,   // first
  kFretless = 13,     // third
  kPizzicato = 14,    // fourth
  kHorn = 15,         // fourth
};

// The whole piece as a type 1 standard MIDI file; the same bytes on every call.
midi::Bytes ComposeMusic();

}  // namespace music
