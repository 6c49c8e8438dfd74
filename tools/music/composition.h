// The background piece, composed in code: five sections of eight bars of 4/4,
// one for each 17-second scene, then a two-bar ending and a short tail.
#pragma once

#include <cstdint>

#include "midiwriter.h"

namespace music {

inline constexpr std::uint32_t kMicrosecondsPerQuarter = 531250;  // 32 beats in 17 s
inline constexpr int kTicksPerQuarter = 480;
inline constexpr int kBeatsPerBar = 4;
inline constexpr int kSections = 5;
inline constexpr int kBarsPerSection = 8;
inline constexpr int kEndingBars = 2;
inline constexpr int kTailBeats = 2;  // lets the last chord ring before the end of track

inline constexpr std::uint32_t kTicksPerBar = kTicksPerQuarter * kBeatsPerBar;
inline constexpr std::uint32_t kSectionTicks = kTicksPerBar * kBarsPerSection;
// Where every track ends: after the sections, the ending and the tail.
inline constexpr std::uint32_t kPieceTicks =
    kSectionTicks * kSections + kTicksPerBar * kEndingBars + kTicksPerQuarter * kTailBeats;
// The piece's length at its one tempo.
inline constexpr std::uint64_t kPieceMicroseconds =
    std::uint64_t{kPieceTicks} * kMicrosecondsPerQuarter / kTicksPerQuarter;

// General MIDI channels (0-based) of the voices.
enum Channel : int { kLead = 0, kArp = 1, kPad = 2, kStrings = 3, kBass = 4, kBell = 5, kDrums = 9 };

// The whole piece as a type 1 standard MIDI file; the same bytes on every call.
midi::Bytes ComposeMusic();

}  // namespace music
