#include "composition.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>
#include <vector>

namespace music {
namespace {

constexpr std::uint32_t Eighth = TicksPerQuarter / 2;
constexpr std::uint32_t Sixteenth = TicksPerQuarter / 4;

// Tick where bar `bar` of section `section` (both 0-based) begins.
constexpr std::uint32_t Bar(int section, int bar) {
  return SectionTicks * static_cast<std::uint32_t>(section) + TicksPerBar * static_cast<std::uint32_t>(bar);
}

// A chord: its root as a pitch class (C = 0) and its tones above the root.
struct Chord {
  int root;
  std::vector<int> intervals;
};

const Chord Am{9, {0, 3, 7}};
const Chord Am7{9, {0, 3, 7, 10}};
const Chord A{9, {0, 4, 7}};
const Chord Bb{10, {0, 4, 7}};
const Chord C{0, {0, 4, 7}};
const Chord Cmaj7{0, {0, 4, 7, 11}};
const Chord Dm{2, {0, 3, 7}};
const Chord Dm7{2, {0, 3, 7, 10}};
const Chord E{4, {0, 4, 7}};
const Chord E7{4, {0, 4, 7, 10}};
const Chord Em7{4, {0, 3, 7, 10}};
const Chord F{5, {0, 4, 7}};
const Chord Fmaj7{5, {0, 4, 7, 11}};
const Chord G{7, {0, 4, 7}};

using Progression = std::vector<Chord>;  // one chord a bar

// The lowest key at or above `low` whose pitch class is `pitchClass`.
int KeyAtOrAbove(int pitchClass, int low) {
  int key = low;
  while (((key % 12) + 12) % 12 != pitchClass) ++key;
  return key;
}

// The chord's tones placed in the octave from `low` upward, sorted.
std::vector<int> Voicing(const Chord& chord, int low) {
  std::vector<int> keys;
  for (int interval : chord.intervals) keys.push_back(KeyAtOrAbove((chord.root + interval) % 12, low));
  std::sort(keys.begin(), keys.end());
  return keys;
}

// Bass register: roots between E1 and D#2.
int BassRoot(const Chord& chord) { return KeyAtOrAbove(chord.root, 28); }

// A fixed pseudo-random sequence for small velocity changes, so repeated
// notes do not sound machine-stamped; the piece stays the same every run.
class Humanizer {
 public:
  int Velocity(int base, int spread) {
    state_ = state_ * 1664525u + 1013904223u;
    const int offset = static_cast<int>((state_ >> 16) % static_cast<std::uint32_t>(2 * spread + 1)) - spread;
    return std::clamp(base + offset, 1, 127);
  }

 private:
  std::uint32_t state_ = 12345;
};

// Key of a note name such as "a4", "c#5" or "bb3" (C4 = 60).
int KeyOf(const std::string& name) {
  static const int Letters[7] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
  if (name.size() < 2 || name[0] < 'a' || name[0] > 'g') throw std::invalid_argument("bad note " + name);
  int pitch = Letters[name[0] - 'a'];
  std::size_t at = 1;
  if (name[at] == '#') ++pitch, ++at;
  else if (name[at] == 'b' && at + 1 < name.size() && std::isdigit(static_cast<unsigned char>(name[at + 1]))) --pitch, ++at;
  if (at >= name.size()) throw std::invalid_argument("bad note " + name);
  const int octave = std::stoi(name.substr(at));
  return 12 * (octave + 1) + pitch;
}

// A voice: one channel on a track of its own.
struct Voice {
  midi::Track track;
  int channel;
  // A note on the voice's own channel.
  void Note(std::uint32_t tick, int key, int velocity, std::uint32_t duration) {
    track.Note(tick, channel, key, velocity, duration);
  }
};

// Writes a melody given on an eighth-note grid: a note name starts a note,
// "-" holds the one before, "." is a rest, "|" only marks a bar line.
void Melody(Voice& voice, std::uint32_t start, const std::string& score, int velocity, Humanizer& human,
            int transpose = 0) {
  std::vector<std::string> tokens;
  std::string token;
  for (char c : score + " ") {
    if (std::isspace(static_cast<unsigned char>(c)) || c == '|') {
      if (!token.empty()) tokens.push_back(token);
      token.clear();
    } else {
      token += c;
    }
  }
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i] == "-" || tokens[i] == ".") continue;
    std::size_t length = 1;
    while (i + length < tokens.size() && tokens[i + length] == "-") ++length;
    const std::uint32_t tick = start + Eighth * static_cast<std::uint32_t>(i);
    // Legato, but with a breath before the next note.
    const std::uint32_t duration = Eighth * static_cast<std::uint32_t>(length) - Sixteenth / 2;
    voice.Note(tick, KeyOf(tokens[i]) + transpose, human.Velocity(velocity, 6), duration);
  }
}

// Hits on a sixteenth-note grid over one bar: 'X' accented, 'x' normal,
// 'o' soft, anything else silent. `play(tick, velocity)` sounds one hit.
template <typename Play>
void Pattern(std::uint32_t bar, const std::string& pattern, int velocity, Humanizer& human, Play&& play) {
  for (std::size_t i = 0; i < pattern.size() && i < 16; ++i) {
    int v = 0;
    if (pattern[i] == 'X') v = velocity + 18;
    if (pattern[i] == 'x') v = velocity;
    if (pattern[i] == 'o') v = velocity - 30;
    if (v > 0) play(bar + Sixteenth * static_cast<std::uint32_t>(i), human.Velocity(v, 5));
  }
}

// General MIDI drum keys.
enum Drum : int {
  Kick = 36, Rim = 37, Snare = 38, Clap = 39, ClosedHat = 42, PedalHat = 44, OpenHat = 46,
  LowTom = 45, MidTom = 47, HighTom = 50, Crash = 49, Ride = 51, Shaker = 70,
};

void DrumBar(Voice& drums, std::uint32_t bar, int key, const std::string& pattern, int velocity, Humanizer& human) {
  Pattern(bar, pattern, velocity, human,
          [&](std::uint32_t tick, int v) { drums.Note(tick, key, v, Sixteenth); });
}

// Chord tones struck together on a sixteenth-note grid, each `length` long.
void ChordBar(Voice& voice, std::uint32_t bar, const std::vector<int>& keys, const std::string& pattern,
              int velocity, std::uint32_t length, Humanizer& human) {
  Pattern(bar, pattern, velocity, human, [&](std::uint32_t tick, int v) {
    for (int key : keys) voice.Note(tick, key, v, length);
  });
}

// One chord a bar, held for the bar.
void Held(Voice& voice, std::uint32_t start, const Progression& chords, int low, int velocity, Humanizer& human) {
  for (std::size_t b = 0; b < chords.size(); ++b) {
    const std::uint32_t bar = start + TicksPerBar * static_cast<std::uint32_t>(b);
    for (int key : Voicing(chords[b], low))
      voice.Note(bar, key, human.Velocity(velocity, 3), TicksPerBar - 20);
  }
}

// The chord's tones up and back down, one every `step` ticks through each
// bar, accented every `accentEvery` steps.
void Arpeggio(Voice& voice, std::uint32_t start, const Progression& chords, int low, std::uint32_t step,
              int velocity, int accentEvery, Humanizer& human) {
  const int steps = static_cast<int>(TicksPerBar / step);
  for (std::size_t b = 0; b < chords.size(); ++b) {
    std::vector<int> tones = Voicing(chords[b], low);
    tones.push_back(tones.front() + 12);
    if (step < Eighth) tones.push_back(tones[1] + 12);
    std::vector<int> cycle(tones);
    for (std::size_t i = tones.size() - 2; i > 0; --i) cycle.push_back(tones[i]);
    for (int i = 0; i < steps; ++i) {
      const int key = cycle[static_cast<std::size_t>(i) % cycle.size()];
      const int accent = i % accentEvery == 0 ? 10 : 0;
      voice.Note(start + TicksPerBar * static_cast<std::uint32_t>(b) + step * static_cast<std::uint32_t>(i),
                 key, human.Velocity(velocity + accent, 4), step * 3 / 2);
    }
  }
}

void Setup(Voice& voice, const char* name, int program, int volume, int pan, int reverb, int chorus) {
  voice.track.Name(name);
  voice.track.ProgramChange(0, voice.channel, program);
  voice.track.Controller(0, voice.channel, 7, volume);
  voice.track.Controller(0, voice.channel, 10, pan);
  voice.track.Controller(0, voice.channel, 91, reverb);
  voice.track.Controller(0, voice.channel, 93, chorus);
}

// ---- the score ------------------------------------------------------------

// The five sections, one a scene, each with its own instruments, register
// and rhythm, all in A minor (the fourth in D minor):
// 1 Glow (relief and circling light): electric piano in eighths, vibraphone
//   calls, pad, fingered bass, shaker and soft kick.
// 2 Drive (twisting bars): sawtooth lead on the tune, synth bass in eighths,
//   muted guitar in sixteenths, four to the floor.
// 3 Float (blobs): flute over marimba in 3+3+2, slow strings, fretless bass,
//   half-time drums on the ride.
// 4 Machine (torus): low pizzicato ostinato, brass stabs, a French horn
//   line, synth bass, tom-heavy drums.
// 5 Flight (tunnel and text): the chorus on lead and strings over piano
//   sixteenths, then the cadence F - G - A minor, held and fading.
const Progression GlowChords{Am, F, C, G, Am, F, Dm7, E};
const Progression DriveChords{Am, F, C, G, Am, F, C, G};
const Progression FloatChords{Fmaj7, G, Em7, Am7, Dm7, G, Cmaj7, E7};
const Progression MachineChords{Dm, Dm, Bb, C, Dm, Dm, Bb, A};
const Progression FlightChords{F, G, C, E};

const char* const GlowCalls =
    "a5 - - - e5 - - - | f5 - - - c5 - - - | g5 - - - e5 - - - | d5 - - - b4 - - - |"
    "a5 - - - c6 - b5 - | a5 - - - f5 - - - | f5 - e5 - d5 - c5 - | b4 - - - g#4 - - - |";
const char* const DriveTune =
    "e5 - - d5 c5 - a4 - | c5 - d5 - c5 a4 - - | g4 - c5 - e5 - g5 - | f5 e5 d5 - b4 - - - |"
    "e5 - - d5 c5 - a4 - | c5 - d5 - e5 - f5 - | e5 - d5 c5 d5 - e5 - | d5 - - - . . . . |";
const char* const FloatTune =
    "e6 - - - - - c6 - | d6 - - - - - b5 - | g6 - - - - - e6 - | e6 - - - c6 - a5 - |"
    "f6 - - - - - a6 - | g6 - - - f6 - d6 - | e6 - - - g6 - b6 - | g#6 - - - - - - - |";
const char* const MachineLine =
    "d4 - - - - - a3 - | f4 - - - e4 - d4 - | d4 - - - - - f4 - | e4 - - - - - - - |"
    "d4 - - - - - a3 - | f4 - - - g4 - a4 - | bb4 - - - a4 - f4 - | e4 - - - c#4 - - - |";
const char* const FlightTune =
    "a5 - - g5 a5 - c6 - | d6 - - c6 b5 - g5 - | c6 - - b5 c6 - e6 - | d6 - - - b5 - g#5 - |";

struct Piece {
  midi::Track conductor;
  Voice lead{{}, Lead}, piano{{}, Piano}, pad{{}, Pad}, strings{{}, Strings}, synthBass{{}, SynthBass},
      vibes{{}, Vibes}, brass{{}, Brass}, guitar{{}, Guitar}, marimba{{}, Marimba}, drums{{}, Drums},
      flute{{}, Flute}, slowStrings{{}, SlowStrings}, fingerBass{{}, FingerBass}, fretless{{}, Fretless},
      pizzicato{{}, Pizzicato}, horn{{}, Horn};
  Humanizer human;

  std::vector<Voice*> Voices() {
    return {&lead, &piano, &pad, &strings, &synthBass, &vibes, &brass, &guitar, &marimba, &drums,
            &flute, &slowStrings, &fingerBass, &fretless, &pizzicato, &horn};
  }

  void Conductor() {
    conductor.Name("Conductor");
    conductor.TimeSignature(0, BeatsPerBar, 2);
    conductor.KeySignature(0, 0, true);  // A minor
    const char* names[Sections] = {"Glow", "Drive", "Float", "Machine", "Flight"};
    for (int s = 0; s < Sections; ++s) {
      conductor.Tempo(Bar(s, 0), SectionTempo(s));
      conductor.Marker(Bar(s, 0), names[s]);
    }
    conductor.Tempo(CadenceTick, CadenceTempo);
    conductor.Marker(CadenceTick, "Ending");
    conductor.Tempo(LastChordTick, LastChordTempo);
  }

  void Fill(std::uint32_t bar, bool big) {
    DrumBar(drums, bar, Kick, "x.......x...x...", 96, human);
    DrumBar(drums, bar, Snare, big ? "....x.......xxxx" : "....x.....x.x.xx", 90, human);
    if (big) {
      DrumBar(drums, bar, HighTom, "........xx......", 92, human);
      DrumBar(drums, bar, MidTom, "..........xx....", 94, human);
      DrumBar(drums, bar, LowTom, "............x.x.", 96, human);
    }
    DrumBar(drums, bar, ClosedHat, "x.x.x.x.", 70, human);
  }

  void Glow() {
    const int s = 0;
    Melody(vibes, Bar(s, 0), GlowCalls, 100, human);
    Arpeggio(piano, Bar(s, 0), GlowChords, 60, Eighth, 86, 2, human);
    Held(pad, Bar(s, 0), GlowChords, 55, 90, human);
    for (int b = 0; b < BarsPerSection; ++b) {
      const std::uint32_t bar = Bar(s, b);
      const int root = BassRoot(GlowChords[static_cast<std::size_t>(b)]);
      fingerBass.Note(bar, root, human.Velocity(96, 4), TicksPerQuarter * 2 - 40);
      fingerBass.Note(bar + TicksPerQuarter * 2, root + 7, human.Velocity(88, 4), TicksPerQuarter - 40);
      fingerBass.Note(bar + TicksPerQuarter * 3, root + 12, human.Velocity(84, 4), TicksPerQuarter - 40);
      DrumBar(drums, bar, Shaker, "o.x.o.x.o.x.o.x.", 80, human);
      if (b == BarsPerSection - 1) {
        DrumBar(drums, bar, Snare, "........oooxxxXX", 80, human);
        continue;
      }
      DrumBar(drums, bar, Kick, "x.......x.......", 100, human);
      DrumBar(drums, bar, Rim, "....x.......x..o", 76, human);
    }
  }

  void Drive() {
    const int s = 1;
    Melody(lead, Bar(s, 0), DriveTune, 96, human);
    for (int b = 0; b < BarsPerSection; ++b) {
      const std::uint32_t bar = Bar(s, b);
      const Chord& chord = DriveChords[static_cast<std::size_t>(b)];
      const int root = BassRoot(chord);
      const int keys[8] = {root, root, root + 12, root, root, root + 12, root + 10, root + 12};
      for (int i = 0; i < 8; ++i)
        synthBass.Note(bar + Eighth * static_cast<std::uint32_t>(i), keys[i],
                       human.Velocity(i % 2 ? 86 : 100, 4), Eighth - 30);
      const int low = KeyAtOrAbove(chord.root, 52);
      ChordBar(guitar, bar, {low, low + 7}, "x.xo.xo.x.xo.xox", 84, Sixteenth - 20, human);
      if (b == 0) DrumBar(drums, bar, Crash, "X", 92, human);
      if (b == BarsPerSection - 1) {
        Fill(bar, false);
        continue;
      }
      DrumBar(drums, bar, Kick, "x...x...x...x...", 100, human);
      DrumBar(drums, bar, Snare, "....x.......x...", 94, human);
      DrumBar(drums, bar, ClosedHat, "xoxoxoxoxoxoxoxo", 76, human);
    }
  }

  void Float() {
    const int s = 2;
    Melody(flute, Bar(s, 0), FloatTune, 100, human);
    Held(slowStrings, Bar(s, 0), FloatChords, 55, 96, human);
    for (int b = 0; b < BarsPerSection; ++b) {
      const std::uint32_t bar = Bar(s, b);
      const Chord& chord = FloatChords[static_cast<std::size_t>(b)];
      // Marimba in 3 + 3 + 2 sixteenths, twice a bar, walking the chord's tones.
      const std::vector<int> tones = Voicing(chord, 67);
      const int hits[6] = {0, 3, 6, 8, 11, 14};
      for (int i = 0; i < 6; ++i)
        marimba.Note(bar + Sixteenth * static_cast<std::uint32_t>(hits[i]),
                     tones[static_cast<std::size_t>(i) % tones.size()] + (i >= 3 ? 12 : 0),
                     human.Velocity(i % 3 == 0 ? 108 : 94, 5), Sixteenth * 2);
      const int root = BassRoot(chord);
      fretless.Note(bar, root, human.Velocity(96, 3), TicksPerQuarter * 3 - 40);
      fretless.Note(bar + TicksPerQuarter * 3 + Eighth, root + 7, human.Velocity(86, 3), Eighth - 20);
      if (b == 0) DrumBar(drums, bar, Crash, "x", 84, human);
      DrumBar(drums, bar, Kick, b % 2 ? "x.........x....." : "x.......", 96, human);
      DrumBar(drums, bar, Clap, b == BarsPerSection - 1 ? "........x.x.xxxx" : "........x.......", 88, human);
      DrumBar(drums, bar, Ride, "x.x.x.x.x.x.x.x.", 76, human);
      DrumBar(drums, bar, Shaker, "oxoxoxoxoxoxoxox", 60, human);
    }
  }

  void Machine() {
    const int s = 3;
    Melody(horn, Bar(s, 0), MachineLine, 104, human);
    for (int b = 0; b < BarsPerSection; ++b) {
      const std::uint32_t bar = Bar(s, b);
      const Chord& chord = MachineChords[static_cast<std::size_t>(b)];
      const int root = KeyAtOrAbove(chord.root, 43);
      const int ostinato[16] = {0, 12, 7, 12, 0, 12, 7, 12, 0, 12, 7, 12, 3, 7, 10, 12};
      const int third = chord.intervals[1];
      for (int i = 0; i < 16; ++i) {
        const int step = ostinato[i] == 3 ? third : ostinato[i] == 10 ? 12 + third : ostinato[i];
        pizzicato.Note(bar + Sixteenth * static_cast<std::uint32_t>(i), root + step,
                       human.Velocity(i % 4 == 0 ? 100 : 84, 4), Sixteenth);
      }
      ChordBar(brass, bar, Voicing(chord, 57), b % 2 ? "x..x..x...x.x..." : "x..x..x.........", 92,
               Eighth - 20, human);
      const int bassRoot = BassRoot(chord);
      for (int i = 0; i < 8; ++i)
        synthBass.Note(bar + Eighth * static_cast<std::uint32_t>(i), bassRoot,
                       human.Velocity(i % 2 ? 80 : 96, 4), Eighth - 40);
      if (b == 0 || b == 4) DrumBar(drums, bar, Crash, "X", 86, human);
      if (b == BarsPerSection - 1) {
        Fill(bar, true);
        continue;
      }
      DrumBar(drums, bar, Kick, "x..x..x...x.....", 100, human);
      DrumBar(drums, bar, Snare, "....x.......x..o", 92, human);
      DrumBar(drums, bar, LowTom, b % 2 ? "...........x.x.x" : "..............xx", 84, human);
      DrumBar(drums, bar, ClosedHat, "x.x.x.x.x.x.x.x.", 72, human);
    }
  }

  void Flight() {
    const int s = 4;
    Melody(lead, Bar(s, 0), FlightTune, 104, human);
    Melody(strings, Bar(s, 0), FlightTune, 84, human, -12);
    Arpeggio(piano, Bar(s, 0), FlightChords, 64, Sixteenth, 64, 4, human);
    Held(pad, Bar(s, 0), FlightChords, 55, 66, human);
    for (int b = 0; b < FinaleBars; ++b) {
      const std::uint32_t bar = Bar(s, b);
      const int root = BassRoot(FlightChords[static_cast<std::size_t>(b)]);
      for (int i = 0; i < 8; ++i)
        synthBass.Note(bar + Eighth * static_cast<std::uint32_t>(i), i % 2 ? root + 12 : root,
                       human.Velocity(i % 2 ? 84 : 98, 4), Eighth - 30);
      if (b == 0) DrumBar(drums, bar, Crash, "X", 96, human);
      DrumBar(drums, bar, Kick, "x...x...x...x..o", 104, human);
      DrumBar(drums, bar, Snare, "....x.......x...", 98, human);
      DrumBar(drums, bar, Clap, "....x.......x...", 70, human);
      DrumBar(drums, bar, OpenHat, "..x...x...x...x.", 66, human);
      DrumBar(drums, bar, ClosedHat, "xo.oxo.oxo.oxo.o", 72, human);
    }
    Ending();
  }

  // F and G on the half bar, a little broader; then A minor, broader still,
  // held while every voice fades, and released before the run's end.
  void Ending() {
    const std::uint32_t half = TicksPerQuarter * 2;
    const Chord* stabs[2] = {&F, &G};
    for (int i = 0; i < 2; ++i) {
      const std::uint32_t at = CadenceTick + half * static_cast<std::uint32_t>(i);
      for (int key : Voicing(*stabs[i], 55)) pad.Note(at, key, human.Velocity(76, 3), half - 20);
      for (int key : Voicing(*stabs[i], 67)) strings.Note(at, key, human.Velocity(82, 3), half - 20);
      synthBass.Note(at, BassRoot(*stabs[i]), human.Velocity(100, 3), half - 40);
    }
    Melody(lead, CadenceTick, "c6 - - - d6 - - -", 104, human);
    DrumBar(drums, CadenceTick, Kick, "x.......x.......", 104, human);
    DrumBar(drums, CadenceTick, Snare, "....x.......xxxx", 96, human);

    const std::uint32_t last = LastChordTick;
    const std::uint32_t hold = LastChordTicks;
    for (int key : Voicing(Am, 55)) pad.Note(last, key, human.Velocity(80, 3), hold);
    for (int key : Voicing(Am, 67)) strings.Note(last, key, human.Velocity(86, 3), hold);
    strings.Note(last, 57, human.Velocity(86, 3), hold);
    lead.Note(last, KeyOf("a5"), human.Velocity(100, 3), hold);
    synthBass.Note(last, BassRoot(Am), human.Velocity(104, 3), hold);
    synthBass.Note(last, BassRoot(Am) + 12, human.Velocity(90, 3), hold);
    const int rise[8] = {57, 60, 64, 69, 72, 76, 81, 84};
    for (int i = 0; i < 8; ++i) {
      const std::uint32_t at = last + Sixteenth * static_cast<std::uint32_t>(i);
      piano.Note(at, rise[i], human.Velocity(66 + 3 * i, 3),
                 hold - Sixteenth * static_cast<std::uint32_t>(i));
    }
    DrumBar(drums, last, Crash, "X", 100, human);
    DrumBar(drums, last, Kick, "X", 110, human);
    // Every sounding voice fades over the held chord, an eighth at a time.
    const int steps = static_cast<int>(hold / Eighth);
    for (Voice* v : {&lead, &piano, &pad, &strings, &synthBass})
      for (int i = 1; i <= steps; ++i)
        v->track.Controller(last + Eighth * static_cast<std::uint32_t>(i), v->channel, 11, 127 - 100 * i / steps);
  }

  midi::Bytes Compose() {
    Conductor();
    Setup(lead, "Lead", 81, 92, 64, 56, 20);               // sawtooth
    Setup(piano, "Electric piano", 4, 96, 44, 64, 30);
    Setup(pad, "Pad", 89, 84, 64, 80, 60);                 // warm pad
    Setup(strings, "Strings", 48, 92, 84, 76, 20);
    Setup(synthBass, "Synth bass", 38, 104, 64, 16, 0);
    Setup(vibes, "Vibraphone", 11, 100, 80, 72, 10);
    Setup(brass, "Brass", 61, 84, 76, 56, 0);
    Setup(guitar, "Muted guitar", 28, 84, 40, 40, 20);
    Setup(marimba, "Marimba", 12, 112, 48, 64, 10);
    Setup(flute, "Flute", 73, 110, 72, 72, 10);
    Setup(slowStrings, "Slow strings", 49, 88, 64, 80, 30);
    Setup(fingerBass, "Finger bass", 33, 116, 64, 24, 0);
    Setup(fretless, "Fretless bass", 35, 108, 64, 32, 10);
    Setup(pizzicato, "Pizzicato", 45, 110, 52, 48, 0);
    Setup(horn, "Horn", 60, 110, 76, 64, 10);
    drums.track.Name("Drums");
    drums.track.ProgramChange(0, Drums, 0);
    drums.track.Controller(0, Drums, 7, 112);
    drums.track.Controller(0, Drums, 91, 40);

    Glow();
    Drive();
    Float();
    Machine();
    Flight();

    std::vector<midi::Track> tracks{conductor};
    for (Voice* v : Voices()) tracks.push_back(v->track);
    for (midi::Track& t : tracks) t.EndAt(PieceTicks);
    return midi::EncodeFile(1, TicksPerQuarter, tracks);
  }
};

}  // namespace

midi::Bytes ComposeMusic() {
  Piece piece;
  return piece.Compose();
}

}  // namespace music
