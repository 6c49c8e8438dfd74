// The background piece, composed in code for the program's run: five
// sections of eight bars of 4/4, one for each scene, each starting with its
// scene's first picture; the fifth ends early with a cadence and a held
// chord that dies away before the run's last picture.
#pragma once

#include <array>
#include <cstdint>

#include "midiwriter.h"

namespace music {

inline constexpr int TicksPerQuarter = 480;
inline constexpr int BeatsPerBar = 4;
inline constexpr int Sections = 5;
inline constexpr int BarsPerSection = 8;

// When each scene's first picture is shown, and the run's last one (the
// fifth scene's black frame), in microseconds after PlayMidi: what the
// driver's frame loop gives on a 60 Hz screen, preparation included, on the
// headless host with a tick read costing 0.1 ms (the clock the recordings
// use). tests/music runs the program to check them.
inline constexpr std::array<std::uint64_t, Sections> SceneStartMicros{17000, 17050000, 34084000, 51117000,
                                                                        68150000};
inline constexpr std::uint64_t RunEndMicros = 85167000;

inline constexpr std::uint32_t TicksPerBar = TicksPerQuarter * BeatsPerBar;
inline constexpr std::uint32_t SectionTicks = TicksPerBar * BarsPerSection;
inline constexpr std::uint32_t SectionBeats = BeatsPerBar * BarsPerSection;

// Microseconds a quarter note lasts in section s (0-based): the first
// starts at PlayMidi, every later one with its scene, so sections 0 to 3
// last until the next scene's start (rounded to the nearest microsecond a
// beat); the fifth keeps the fourth's pace up to its ending.
constexpr std::uint32_t SectionTempo(int s) {
  const int k = s < Sections - 1 ? s : Sections - 2;
  const std::uint64_t from = k == 0 ? 0 : SceneStartMicros[static_cast<std::size_t>(k)];
  const std::uint64_t span = SceneStartMicros[static_cast<std::size_t>(k) + 1] - from;
  return static_cast<std::uint32_t>((span + SectionBeats / 2) / SectionBeats);
}

// The fifth section: four bars of the tune, one bar of cadence a little
// broader, then the last chord, broader still, held and fading.
inline constexpr int FinaleBars = 4;
inline constexpr std::uint32_t CadenceTempo = SectionTempo(4) * 9 / 8;
inline constexpr std::uint32_t LastChordTempo = SectionTempo(4) * 5 / 4;
inline constexpr std::uint32_t CadenceTick = SectionTicks * 4 + TicksPerBar * FinaleBars;
inline constexpr std::uint32_t LastChordTick = CadenceTick + TicksPerBar;
inline constexpr std::uint32_t LastChordTicks = TicksPerQuarter * 6;
inline constexpr std::uint32_t LastNoteOffTick = LastChordTick + LastChordTicks;
// The track ends a beat after the last note is released.
inline constexpr std::uint32_t PieceTicks = LastNoteOffTick + TicksPerQuarter;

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
  for (int s = 0; s < Sections - 1; ++s) span(SectionTicks * static_cast<std::uint32_t>(s + 1), SectionTempo(s));
  span(CadenceTick, SectionTempo(4));
  span(LastChordTick, CadenceTempo);
  span(0xFFFFFFFFu, LastChordTempo);
  return us / TicksPerQuarter;
}

inline constexpr std::uint64_t PieceMicroseconds = MicrosAt(PieceTicks);
inline constexpr std::uint64_t LastNoteOffMicros = MicrosAt(LastNoteOffTick);

// General MIDI channels (0-based) of the voices.
// Every instrument has a channel of its own, so that all of them are chosen
// at the start and none is loaded while the piece plays.
enum Channel : int {
  Lead = 0,       // sawtooth lead: the second and fifth sections
  Piano = 1,      // electric piano arpeggios: first and fifth
  Pad = 2,        // warm pad: first and fifth
  Strings = 3,    // strings: fourth and fifth
  SynthBass = 4,  // second, fourth and fifth
  Vibes = 5,      // first
  Brass = 6,      // fourth
  Guitar = 7,     // muted guitar: second
  Marimba = 8,    // third
  Drums = 9,
  Flute = 10,      // third
  SlowStrings = 11,  // third
  FingerBass = 12,   // first
  Fretless = 13,     // third
  Pizzicato = 14,    // fourth
  Horn = 15,         // fourth
};

// The whole piece as a type 1 standard MIDI file; the same bytes on every call.
midi::Bytes ComposeMusic();

}  // namespace music
