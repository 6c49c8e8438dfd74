#include "composition.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>
#include <vector>

namespace music {
namespace {

constexpr std::uint32_t kEighth = kTicksPerQuarter / 2;
constexpr std::uint32_t kSixteenth = kTicksPerQuarter / 4;

// Tick where bar `bar` (0-based, from the start of the piece) begins.
constexpr std::uint32_t Bar(int bar) { return kTicksPerBar * static_cast<std::uint32_t>(bar); }

// A chord: its root as a pitch class (C = 0) and its tones above the root.
struct Chord {
  int root;
  std::vector<int> intervals;
};

const Chord Am{9, {0, 3, 7}};
const Chord Am7{9, {0, 3, 7, 10}};
const Chord F{5, {0, 4, 7}};
const Chord Fmaj7{5, {0, 4, 7, 11}};
const Chord C{0, {0, 4, 7}};
const Chord Cmaj7{0, {0, 4, 7, 11}};
const Chord G{7, {0, 4, 7}};
const Chord E{4, {0, 4, 7}};
const Chord E7{4, {0, 4, 7, 10}};
const Chord Em7{4, {0, 3, 7, 10}};
const Chord Dm7{2, {0, 3, 7, 10}};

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
  static const int kLetters[7] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
  if (name.size() < 2 || name[0] < 'a' || name[0] > 'g') throw std::invalid_argument("bad note " + name);
  int pitch = kLetters[name[0] - 'a'];
  std::size_t at = 1;
  if (name[at] == '#') ++pitch, ++at;
  else if (name[at] == 'b' && at + 1 < name.size() && std::isdigit(static_cast<unsigned char>(name[at + 1]))) --pitch, ++at;
  if (at >= name.size()) throw std::invalid_argument("bad note " + name);
  const int octave = std::stoi(name.substr(at));
  return 12 * (octave + 1) + pitch;
}

// Writes a melody given on an eighth-note grid: a note name starts a note,
// "-" holds the one before, "." is a rest, "|" only marks a bar line.
void Melody(midi::Track& track, int channel, std::uint32_t start, const std::string& score, int velocity,
            Humanizer& human, int transpose = 0) {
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
    const std::uint32_t tick = start + kEighth * static_cast<std::uint32_t>(i);
    // Legato, but with a breath before the next note.
    const std::uint32_t duration = kEighth * static_cast<std::uint32_t>(length) - kSixteenth / 2;
    track.Note(tick, channel, KeyOf(tokens[i]) + transpose, human.Velocity(velocity, 6), duration);
  }
}

// Drum hits on a sixteenth-note grid over one bar: 'X' accented, 'x'
// normal, 'o' soft, anything else silent.
void DrumBar(midi::Track& track, std::uint32_t bar, int key, const std::string& pattern, int velocity,
             Humanizer& human) {
  for (std::size_t i = 0; i < pattern.size() && i < 16; ++i) {
    int v = 0;
    if (pattern[i] == 'X') v = velocity + 18;
    if (pattern[i] == 'x') v = velocity;
    if (pattern[i] == 'o') v = velocity - 30;
    if (v > 0)
      track.Note(bar + kSixteenth * static_cast<std::uint32_t>(i), kDrums, key, human.Velocity(v, 5), kSixteenth);
  }
}

// General MIDI drum keys.
enum Drum : int {
  kKick = 36, kSnare = 38, kClap = 39, kClosedHat = 42, kPedalHat = 44, kOpenHat = 46,
  kLowTom = 45, kMidTom = 47, kHighTom = 50, kCrash = 49, kRide = 51, kShaker = 70,
};

void Setup(midi::Track& track, const char* name, int channel, int program, int volume, int pan, int reverb,
           int chorus) {
  track.Name(name);
  track.ProgramChange(0, channel, program);
  track.Controller(0, channel, 7, volume);
  track.Controller(0, channel, 10, pan);
  track.Controller(0, channel, 91, reverb);
  track.Controller(0, channel, 93, chorus);
}

// ---- the score ------------------------------------------------------------

// Sections, each eight bars: a quiet opening, a verse, a chorus, a bridge
// in other colours and the chorus once more at full strength.
enum Section { kIntro = 0, kVerse = 1, kChorus = 2, kBridge = 3, kFinale = 4 };

const Progression kVerseChords{Am, F, C, G, Am, F, C, G};
const Progression kChorusChords{F, G, Am, Am, F, G, C, E};
const Progression kBridgeChords{Fmaj7, G, Em7, Am7, Dm7, G, Cmaj7, E7};

const Progression& ChordsOf(int section) {
  switch (section) {
    case kIntro:
    case kVerse: return kVerseChords;
    case kBridge: return kBridgeChords;
    default: return kChorusChords;
  }
}

const char* const kVerseTune =
    "e5 - - d5 c5 - a4 - | c5 - d5 - c5 a4 - - | g4 - c5 - e5 - g5 - | f5 e5 d5 - b4 - - - |"
    "e5 - - d5 c5 - a4 - | c5 - d5 - e5 - f5 - | e5 - d5 c5 d5 - e5 - | d5 - - - . . . . |";
const char* const kChorusTune =
    "a5 - - g5 a5 - c6 - | b5 - - a5 g5 - d5 - | c6 - b5 - a5 - e5 - | a5 - - - - - . g5 |"
    "a5 - - g5 a5 - c6 - | d6 - - c6 b5 - g5 - | c6 - - b5 c6 - e6 - | d6 - - - b5 - g#5 - |";
// A soft bell motif over the second half of the intro, before the tune.
const char* const kIntroBells =
    "a5 - - - e5 - - - | f5 - - - c5 - - - | g5 - - - e5 - - - | d5 - - - b4 - - - |";
const char* const kBridgeTune =
    "e5 - - - - - c5 - | d5 - - - - - b4 - | g5 - - - - - e5 - | e5 - - - c5 - a4 - |"
    "f5 - - - - - a5 - | g5 - - - f5 - d5 - | e5 - - - g5 - b5 - | g#5 - - - - - - - |";

struct Piece {
  midi::Track conductor, lead, bell, arp, pad, strings, bass, drums;
  Humanizer human;

  void Conductor() {
    conductor.Name("Conductor");
    conductor.Tempo(0, kMicrosecondsPerQuarter);
    conductor.TimeSignature(0, kBeatsPerBar, 2);
    conductor.KeySignature(0, 0, true);  // A minor
    const char* names[kSections] = {"Intro", "Verse", "Chorus", "Bridge", "Finale"};
    for (int s = 0; s < kSections; ++s) conductor.Marker(Bar(s * kBarsPerSection), names[s]);
    conductor.Marker(Bar(kSections * kBarsPerSection), "Ending");
  }

  void Lead(int section, std::uint32_t start) {
    if (section == kIntro) Melody(bell, kBell, start + Bar(4), kIntroBells, 64, human);
    if (section == kVerse) Melody(lead, kLead, start, kVerseTune, 88, human);
    if (section == kChorus) Melody(lead, kLead, start, kChorusTune, 96, human);
    if (section == kBridge) Melody(bell, kBell, start, kBridgeTune, 92, human);
    if (section == kFinale) {
      Melody(lead, kLead, start, kChorusTune, 104, human);
      // The strings carry the tune an octave down under the lead.
      Melody(strings, kStrings, start, kChorusTune, 70, human, -12);
    }
  }

  void Harmony(int section, std::uint32_t start) {
    const Progression& chords = ChordsOf(section);
    for (int b = 0; b < kBarsPerSection; ++b) {
      const std::uint32_t bar = start + Bar(b);
      const Chord& chord = chords[static_cast<std::size_t>(b)];
      const int padVelocity = section == kIntro ? 50 + 3 * b : section == kBridge ? 62 : 56;
      for (int key : Voicing(chord, 55)) pad.Note(bar, kPad, key, human.Velocity(padVelocity, 3), kTicksPerBar - 20);
      if (section == kBridge || section == kChorus)
        for (int key : Voicing(chord, 67))
          strings.Note(bar, kStrings, key, human.Velocity(section == kBridge ? 64 : 52, 3), kTicksPerBar - 20);
    }
  }

  void Arpeggio(int section, std::uint32_t start) {
    const Progression& chords = ChordsOf(section);
    const bool sixteenths = section == kChorus || section == kFinale;
    const std::uint32_t step = sixteenths ? kSixteenth : kEighth;
    const int steps = static_cast<int>(kTicksPerBar / step);
    for (int b = 0; b < kBarsPerSection; ++b) {
      const Chord& chord = chords[static_cast<std::size_t>(b)];
      std::vector<int> tones = Voicing(chord, section == kFinale ? 64 : 60);
      tones.push_back(tones.front() + 12);
      if (sixteenths) tones.push_back(tones[1] + 12);
      // Up and back down without repeating the turning notes.
      std::vector<int> cycle(tones);
      for (std::size_t i = tones.size() - 2; i > 0; --i) cycle.push_back(tones[i]);
      for (int i = 0; i < steps; ++i) {
        const int key = cycle[static_cast<std::size_t>(i) % cycle.size()];
        const int accent = (i % (sixteenths ? 4 : 2)) == 0 ? 10 : 0;
        const int base = section == kIntro ? 46 + 2 * b : 58;
        arp.Note(start + Bar(b) + step * static_cast<std::uint32_t>(i), kArp, key, human.Velocity(base + accent, 4),
                 step * 3 / 2);
      }
    }
  }

  void Bass(int section, std::uint32_t start) {
    const Progression& chords = ChordsOf(section);
    for (int b = 0; b < kBarsPerSection; ++b) {
      const std::uint32_t bar = start + Bar(b);
      const int root = BassRoot(chords[static_cast<std::size_t>(b)]);
      const int fifth = root + 7;
      switch (section) {
        case kIntro:
          if (b >= 4) bass.Note(bar, kBass, root, human.Velocity(80, 4), kTicksPerBar - kEighth);
          break;
        case kVerse: {
          // Root on the beat, a push before beat three, the octave to answer.
          const int keys[8] = {root, 0, root, root, 0, root, root + 12, root};
          for (int i = 0; i < 8; ++i)
            if (keys[i]) bass.Note(bar + kEighth * static_cast<std::uint32_t>(i), kBass, keys[i],
                                   human.Velocity(i % 2 ? 82 : 96, 4), kEighth - 30);
          break;
        }
        case kBridge:
          bass.Note(bar, kBass, root, human.Velocity(92, 3), kTicksPerQuarter * 2 - 40);
          bass.Note(bar + kTicksPerQuarter * 2, kBass, fifth, human.Velocity(84, 3), kTicksPerQuarter - 40);
          bass.Note(bar + kTicksPerQuarter * 3, kBass, root + 12, human.Velocity(84, 3), kTicksPerQuarter - 40);
          break;
        default:  // driving eighths, the octave on the off-beats in the finale
          for (int i = 0; i < 8; ++i) {
            const int key = (section == kFinale && i % 2) ? root + 12 : root;
            bass.Note(bar + kEighth * static_cast<std::uint32_t>(i), kBass, key, human.Velocity(i % 2 ? 84 : 98, 4),
                      kEighth - 30);
          }
      }
    }
  }

  void Fill(std::uint32_t bar, bool big) {
    DrumBar(drums, bar, kKick, "x.......x...x...", 96, human);
    DrumBar(drums, bar, kSnare, big ? "....x.......xxxx" : "....x.....x.x.xx", 90, human);
    if (big) {
      DrumBar(drums, bar, kHighTom, "........xx......", 92, human);
      DrumBar(drums, bar, kMidTom, "..........xx....", 94, human);
      DrumBar(drums, bar, kLowTom, "............x.x.", 96, human);
    }
    DrumBar(drums, bar, kClosedHat, "x.x.x.x.", 70, human);
  }

  void Drums(int section, std::uint32_t start) {
    for (int b = 0; b < kBarsPerSection; ++b) {
      const std::uint32_t bar = start + Bar(b);
      const bool last = b == kBarsPerSection - 1;
      switch (section) {
        case kIntro:
          DrumBar(drums, bar, kShaker, "o.x.o.x.o.x.o.x.", 56, human);
          if (b >= 4 && !last) DrumBar(drums, bar, kKick, "x.......x.......", 84, human);
          if (last) DrumBar(drums, bar, kSnare, "........oooxxxXX", 74, human);
          break;
        case kVerse:
          if (b == 0) DrumBar(drums, bar, kCrash, "x", 92, human);
          if (last) {
            Fill(bar, false);
            break;
          }
          DrumBar(drums, bar, kKick, "x.....x.x.......", 100, human);
          DrumBar(drums, bar, kSnare, "....x.......x...", 94, human);
          DrumBar(drums, bar, kClosedHat, "x.x.x.x.x.x.x.x.", 72, human);
          break;
        case kChorus:
        case kFinale:
          if (b == 0 || b == 4) DrumBar(drums, bar, kCrash, "X", 96, human);
          if (last) {
            Fill(bar, true);
            break;
          }
          DrumBar(drums, bar, kKick, "x...x...x...x..o", 104, human);
          DrumBar(drums, bar, kSnare, "....x.......x...", 98, human);
          DrumBar(drums, bar, kClap, "....x.......x...", 70, human);
          DrumBar(drums, bar, kOpenHat, "..x...x...x...x.", 66, human);
          if (section == kFinale) DrumBar(drums, bar, kClosedHat, "xo.oxo.oxo.oxo.o", 72, human);
          break;
        case kBridge:
          if (b == 0) DrumBar(drums, bar, kCrash, "x", 86, human);
          DrumBar(drums, bar, kKick, b % 2 ? "x.........x....." : "x.......", 96, human);
          DrumBar(drums, bar, kSnare, last ? "........x.xxxxXX" : "........x.......", 92, human);
          DrumBar(drums, bar, kRide, "x...x...x...x...", 74, human);
          DrumBar(drums, bar, kPedalHat, "....x.......x...", 60, human);
          break;
      }
    }
  }

  // Two bars after the last section: F and G on the half bar, then A minor
  // held under a crash, rising through the arpeggio.
  void Ending() {
    const std::uint32_t bar = Bar(kSections * kBarsPerSection);
    const std::uint32_t half = kTicksPerQuarter * 2;
    const std::uint32_t last = bar + kTicksPerBar;
    const std::uint32_t hold = kTicksPerBar + kTicksPerQuarter;  // rings into the tail, ends before it does
    const Chord* stabs[2] = {&F, &G};
    for (int i = 0; i < 2; ++i) {
      const std::uint32_t at = bar + half * static_cast<std::uint32_t>(i);
      for (int key : Voicing(*stabs[i], 55)) pad.Note(at, kPad, key, human.Velocity(70, 3), half - 20);
      for (int key : Voicing(*stabs[i], 67)) strings.Note(at, kStrings, key, human.Velocity(76, 3), half - 20);
      bass.Note(at, kBass, BassRoot(*stabs[i]), human.Velocity(100, 3), half - 40);
    }
    Melody(lead, kLead, bar, "c6 - - - d6 - - -", 100, human);
    Melody(strings, kStrings, bar, "c5 - - - d5 - - -", 74, human);
    DrumBar(drums, bar, kCrash, "X", 96, human);
    DrumBar(drums, bar, kKick, "x.......x.......", 104, human);
    DrumBar(drums, bar, kSnare, "....x.......xxxx", 96, human);

    for (int key : Voicing(Am, 55)) pad.Note(last, kPad, key, human.Velocity(74, 3), hold);
    for (int key : Voicing(Am, 67)) strings.Note(last, kStrings, key, human.Velocity(80, 3), hold);
    strings.Note(last, kStrings, 57, human.Velocity(80, 3), hold);
    lead.Note(last, kLead, KeyOf("a5"), human.Velocity(96, 3), hold);
    bass.Note(last, kBass, BassRoot(Am), human.Velocity(104, 3), hold);
    bass.Note(last, kBass, BassRoot(Am) + 12, human.Velocity(90, 3), hold);
    const int rise[8] = {57, 60, 64, 69, 72, 76, 81, 84};
    for (int i = 0; i < 8; ++i) {
      const std::uint32_t at = last + kSixteenth * static_cast<std::uint32_t>(i);
      arp.Note(at, kArp, rise[i], human.Velocity(60 + 3 * i, 3), hold - kSixteenth * static_cast<std::uint32_t>(i));
    }
    DrumBar(drums, last, kCrash, "X", 104, human);
    DrumBar(drums, last, kKick, "X", 110, human);
  }

  midi::Bytes Compose() {
    Conductor();
    Setup(lead, "Lead", kLead, 81, 96, 64, 56, 20);       // sawtooth lead
    Setup(bell, "Bridge bells", kBell, 11, 104, 76, 72, 10);  // vibraphone
    Setup(arp, "Arpeggio", kArp, 4, 86, 40, 64, 30);      // electric piano
    Setup(pad, "Pad", kPad, 89, 84, 64, 80, 60);          // warm pad
    Setup(strings, "Strings", kStrings, 48, 88, 88, 76, 20);
    Setup(bass, "Bass", kBass, 38, 108, 64, 16, 0);       // synth bass
    drums.Name("Drums");
    drums.ProgramChange(0, kDrums, 0);
    drums.Controller(0, kDrums, 7, 112);
    drums.Controller(0, kDrums, 91, 40);

    for (int s = 0; s < kSections; ++s) {
      const std::uint32_t start = Bar(s * kBarsPerSection);
      Lead(s, start);
      Harmony(s, start);
      Arpeggio(s, start);
      Bass(s, start);
      Drums(s, start);
    }
    Ending();

    std::vector<midi::Track> tracks{conductor, lead, bell, arp, pad, strings, bass, drums};
    for (midi::Track& t : tracks) t.EndAt(kPieceTicks);
    return midi::EncodeFile(1, kTicksPerQuarter, tracks);
  }
};

}  // namespace

midi::Bytes ComposeMusic() {
  Piece piece;
  return piece.Compose();
}

}  // namespace music
