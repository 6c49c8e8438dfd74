/*
 * Reduces a soundfont to what one piece of music plays. NotesOf walks a MIDI file's tracks, merges
 * their events by tick and collects the distinct notes; Cut parses the soundfont, marks the preset
 * and instrument zones those notes fall in, and writes a new one holding just those zones and
 * their samples. Dropping records shifts the indices that link presets to instruments and
 * instruments to samples, so Cut settles what stays before it renumbers, and renumbers before it
 * writes. Bad input ends in an Error, not in a partial result.
 */
#include "cut.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <tuple>

namespace soundfont {

// Orders by all four fields, so a std::set drops exact repeats yet keeps two velocities of one key
// apart; they may fall in different velocity zones.
bool Note::operator<(const Note& o) const {
  return std::tie(bank, program, key, velocity) < std::tie(o.bank, o.program, o.key, o.velocity);
}

namespace {

constexpr int DrumChannel = 9;  // channel 10, counted from 0
// Soundfonts keep percussion presets in bank 128, above the 0 to 127 that a MIDI bank controller
// value can name.
constexpr int DrumBank = 128;

// ---- MIDI

std::uint32_t Big(const Bytes& b, std::size_t at, int n) {
  if (at + static_cast<std::size_t>(n) > b.size()) throw Error("the MIDI file ends inside a header");
  std::uint32_t v = 0;
  // MIDI stores the most significant byte first: 00 00 01 E0 gives 480.
  for (int i = 0; i < n; ++i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
  return v;
}

// One channel message at its absolute tick. The track stays with it because NotesOf treats a
// program change from the note's own track differently from one in another track.
struct TrackEvent {
  std::uint64_t tick;
  int track;
  std::uint8_t status, data1, data2;
};

// Turns each track's delta times into absolute ticks and returns the channel messages of all
// tracks in time order. Meta events and system exclusive messages are stepped over, though the
// delta before them still counts.
std::vector<TrackEvent> ChannelEvents(const Bytes& midi) {
  if (midi.size() < 14 || std::memcmp(midi.data(), "MThd", 4) != 0) throw Error("not a standard MIDI file");
  const std::uint32_t headerLength = Big(midi, 4, 4);
  const int tracks = static_cast<int>(Big(midi, 10, 2));
  std::vector<TrackEvent> events;
  // The first track is found from the header's declared length, not a fixed 14, so a longer header
  // is stepped over.
  std::size_t at = 8 + static_cast<std::size_t>(headerLength);
  for (int track = 0; track < tracks; ++track) {
    if (at + 8 > midi.size() || std::memcmp(&midi[at], "MTrk", 4) != 0)
      throw Error("a MIDI track is missing");
    const std::size_t end = at + 8 + Big(midi, at + 4, 4);
    if (end > midi.size()) throw Error("a MIDI track runs past the end of the file");
    std::size_t i = at + 8;
    // Bounded by the track's end, not the file's, so a damaged event can't read into the next
    // track's header. It also keeps i <= end, which the end - i subtractions below rely on.
    auto next = [&]() -> std::uint8_t {
      if (i >= end) throw Error("a MIDI track ends inside an event");
      return midi[i++];
    };
    // Variable-length number: seven bits a byte, high bit set on all but the last. 81 48 gives (1
    // << 7) | 0x48 = 200.
    auto quantity = [&]() {
      std::uint64_t v = 0;
      for (int n = 0; n < 4; ++n) {
        const std::uint8_t c = next();
        v = (v << 7) | (c & 0x7Fu);
        if ((c & 0x80u) == 0) return v;
      }
      throw Error("a MIDI length is longer than four bytes");
    };
    // Time and running status start afresh in each track.
    std::uint64_t tick = 0;
    std::uint8_t running = 0;
    while (i < end) {
      tick += quantity();
      std::uint8_t status = next();
      if (status == 0xFF) {
        // The meta event's type byte, read only to get past it; tempo and the rest don't matter to
        // which notes sound.
        next();
        const std::uint64_t length = quantity();
        if (length > end - i) throw Error("a MIDI meta event runs past its track");
        i += length;
        continue;
      }
      if (status == 0xF0 || status == 0xF7) {
        const std::uint64_t length = quantity();
        if (length > end - i) throw Error("a MIDI system exclusive message runs past its track");
        i += length;
        continue;
      }
      // Running status: a first byte below 0x80 is already data, and the last status applies
      // again. After 90 3C 40, a delta and then 3E 40 is another note-on, for key 62. Zero means
      // that no status has come yet in this track.
      std::uint8_t data1;
      if (status & 0x80u) {
        running = status;
        data1 = next();
      } else {
        if (running == 0) throw Error("a MIDI event without a status");
        data1 = status;
        status = running;
      }
      const int type = status & 0xF0;
      // Program change (0xC0) and channel pressure (0xD0) carry one data byte. Reading a second
      // would swallow the next event's delta time and put the rest of the track out of step.
      const std::uint8_t data2 = type == 0xC0 || type == 0xD0 ? 0 : next();
      events.push_back({tick, track, status, data1, data2});
    }
    at = end;
  }
  // The tracks merged in time; the sort keeps a track's own order.
  std::stable_sort(events.begin(), events.end(),
                   [](const TrackEvent& a, const TrackEvent& b) { return a.tick < b.tick; });
  return events;
}

// ---- SF2 records

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened to unsigned before the shift; as a plain int, a top byte of 0x80 or more
// would be shifted into the sign bit.
std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
// Little-endian, and only the low 16 bits: anything above them is dropped silently.
void Put16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& out, std::uint32_t v) {
  Put16(out, v & 0xFFFFu);
  Put16(out, v >> 16);
}

// Generator operators the cut reads or renumbers.
constexpr std::uint16_t GenInstrument = 41, GenKeyRange = 43, GenVelRange = 44, GenSampleId = 53;

// What amount means depends on oper: a plain value, a low and a high byte for the two ranges, or
// an index for the instrument and sample operators.
struct Generator {
  std::uint16_t oper;
  std::uint16_t amount;
};
// Carried through as raw bytes; the cut neither reads nor changes modulators.
struct Modulator {
  std::uint8_t bytes[10];
};
// A run of generators and modulators for a range of keys and velocities, used at both levels: in a
// preset the target is an instrument, in an instrument it is a sample. A zone without range
// generators covers everything. Both ends of a range are inclusive.
struct Zone {
  std::vector<Generator> generators;
  std::vector<Modulator> modulators;
  bool global = false;  // no instrument (preset) or sample (instrument) of its own
  int target = -1;      // the instrument or sample it plays
  int keyLo = 0, keyHi = 127, velLo = 0, velHi = 127;
  bool Holds(int key, int velocity) const {
    return key >= keyLo && key <= keyHi && velocity >= velLo && velocity <= velHi;
  }
};
// The 38-byte record is kept whole so that the name and library fields pass through unchanged; Cut
// rewrites just its bag index, at byte 24.
struct Preset {
  std::uint8_t header[38];  // name, number, bank, and the three library fields
  int bank = 0, program = 0;
  std::vector<Zone> zones;
};
// The name is 20 raw bytes and need not end in a zero, so it is copied by length and not as a
// string.
struct Instrument {
  char name[20];
  std::vector<Zone> zones;
};
// Byte offsets that Cut uses: 20 start, 24 end, 28 and 32 the loop's start and end, all counted in
// sample points from the start of the sample data; 42 the linked sample and 44 the type, 16 bits
// each.
struct SampleHeader {
  std::uint8_t bytes[46];
  std::uint32_t Field(int at) const { return U32(bytes + at); }
};

// An offset into the soundfont's bytes, not a copy. The size leaves out the 8-byte chunk header
// and the pad byte.
struct Chunk {
  std::size_t at = 0, size = 0;  // of the body
};

// The chunks inside a LIST body, by name.
std::map<std::string, Chunk> SubChunks(const Bytes& b, Chunk list) {
  std::map<std::string, Chunk> chunks;
  // A LIST body opens with its four-letter type; the chunks follow it.
  std::size_t i = list.at + 4;
  while (i + 8 <= list.at + list.size) {
    const std::string id(reinterpret_cast<const char*>(&b[i]), 4);
    const std::size_t size = U32(&b[i + 4]);
    if (i + 8 + size > list.at + list.size)
      throw Error("the soundfont's chunk " + id + " runs past its list");
    // If a name occurs twice, the later chunk replaces the earlier.
    chunks[id] = {i + 8, size};
    // Chunks start at even offsets: a body of 5 bytes takes 8 + 5 + 1 = 14.
    i += 8 + size + (size & 1);
  }
  return chunks;
}

// The chunks point into the bytes given to Parse, so the sample data has to be read from those
// same bytes. The three vectors keep file order, since zones refer to instruments and samples by
// position. An sm24 of size 0 means there is no 24-bit extension.
struct Font {
  Chunk info, smpl, sm24;
  std::vector<Preset> presets;
  std::vector<Instrument> instruments;
  std::vector<SampleHeader> samples;
};

// Reads the zones of bags firstBag up to, but not including, endBag. A bag record holds only where
// its generators and modulators begin; they end where the next record's begin.
template <typename Zones>
void ReadZones(const Bytes& b, const std::map<std::string, Chunk>& pdta, const char* bagName,
               const char* modName, const char* genName, int firstBag, int endBag, std::uint16_t targetOper,
               Zones& zones) {
  const Chunk bag = pdta.at(bagName), mod = pdta.at(modName), gen = pdta.at(genName);
  for (int z = firstBag; z < endBag; ++z) {
    // Record z + 1 must be there too: for z = 2 that takes (2 + 1) * 4 + 4 = 16 bytes, records 0
    // to 3.
    if ((static_cast<std::size_t>(z) + 1) * 4 + 4 > bag.size)
      throw Error(std::string("the soundfont's ") + bagName + " is short");
    const std::uint8_t* record = &b[bag.at + static_cast<std::size_t>(z) * 4];
    const std::size_t g0 = U16(record), g1 = U16(record + 4), m0 = U16(record + 2), m1 = U16(record + 6);
    if (g1 < g0 || g1 * 4 > gen.size || m1 < m0 || m1 * 10 > mod.size)
      throw Error(std::string("the soundfont's ") + bagName + " points outside its lists");
    Zone zone;
    for (std::size_t g = g0; g < g1; ++g) {
      const std::uint8_t* p = &b[gen.at + g * 4];
      zone.generators.push_back({U16(p), U16(p + 2)});
    }
    for (std::size_t m = m0; m < m1; ++m) {
      Modulator modulator;
      std::memcpy(modulator.bytes, &b[mod.at + m * 10], 10);
      zone.modulators.push_back(modulator);
    }
    for (const Generator& g : zone.generators) {
      // Low byte first: an amount of 0x3C24 is keys 0x24 to 0x3C, 36 to 60.
      if (g.oper == GenKeyRange) zone.keyLo = g.amount & 0xFF, zone.keyHi = g.amount >> 8;
      if (g.oper == GenVelRange) zone.velLo = g.amount & 0xFF, zone.velHi = g.amount >> 8;
    }
    // The format puts the instrument or sample generator last in its zone, so the last one alone
    // tells whether the zone plays something.
    zone.global = zone.generators.empty() || zone.generators.back().oper != targetOper;
    if (!zone.global) zone.target = zone.generators.back().amount;
    zones.push_back(std::move(zone));
  }
}

Font Parse(const Bytes& b) {
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(&b[8], "sfbk", 4) != 0)
    throw Error("not a soundfont (no RIFF sfbk header)");
  // Bytes after the declared RIFF size are ignored, and a declared size beyond the file is held to
  // the file's end.
  const std::size_t riffEnd = std::min<std::size_t>(b.size(), 8 + static_cast<std::size_t>(U32(&b[4])));
  std::map<std::string, Chunk> lists;
  for (std::size_t i = 12; i + 12 <= riffEnd;) {
    const std::size_t size = U32(&b[i + 4]);
    if (i + 8 + size > riffEnd) throw Error("the soundfont is cut short");
    if (std::memcmp(&b[i], "LIST", 4) == 0)
      lists[std::string(reinterpret_cast<const char*>(&b[i + 8]), 4)] = {i + 8, size};
    // Chunks other than LIST are stepped over and so don't reach the cut.
    i += 8 + size + (size & 1);
  }
  for (const char* name : {"INFO", "sdta", "pdta"})
    if (!lists.count(name)) throw Error(std::string("the soundfont has no ") + name + " list");
  Font font;
  font.info = lists["INFO"];
  const auto sdta = SubChunks(b, lists["sdta"]);
  if (!sdta.count("smpl")) throw Error("the soundfont has no sample data");
  font.smpl = sdta.at("smpl");
  if (sdta.count("sm24")) font.sm24 = sdta.at("sm24");
  const auto pdta = SubChunks(b, lists["pdta"]);
  for (const char* name : {"phdr", "pbag", "pmod", "pgen", "inst", "ibag", "imod", "igen", "shdr"})
    if (!pdta.count(name)) throw Error(std::string("the soundfont has no ") + name + " chunk");

  const Chunk phdr = pdta.at("phdr"), inst = pdta.at("inst"), shdr = pdta.at("shdr");
  // Each table ends in a terminal record that is no real entry. Presets and instruments therefore
  // need at least two records (76 and 44 bytes), samples at least the terminal one.
  if (phdr.size % 38 || phdr.size < 76 || inst.size % 22 || inst.size < 44 || shdr.size % 46 ||
      shdr.size < 46)
    throw Error("the soundfont's headers have the wrong sizes");
  const std::size_t presets = phdr.size / 38 - 1, instruments = inst.size / 22 - 1;
  for (std::size_t p = 0; p < presets; ++p) {
    const std::uint8_t* h = &b[phdr.at + p * 38];
    Preset preset;
    std::memcpy(preset.header, h, 38);
    preset.program = U16(h + 20);
    preset.bank = U16(h + 22);
    // The preset's bags end where the next header's begin; for the last preset that next header is
    // the terminal record, so h + 38 stays inside the chunk.
    ReadZones(b, pdta, "pbag", "pmod", "pgen", U16(h + 24), U16(h + 38 + 24), GenInstrument, preset.zones);
    font.presets.push_back(std::move(preset));
  }
  for (std::size_t i = 0; i < instruments; ++i) {
    const std::uint8_t* h = &b[inst.at + i * 22];
    Instrument instrument;
    std::memcpy(instrument.name, h, 20);
    ReadZones(b, pdta, "ibag", "imod", "igen", U16(h + 20), U16(h + 22 + 20), GenSampleId, instrument.zones);
    font.instruments.push_back(std::move(instrument));
  }
  for (std::size_t s = 0; s + 1 < shdr.size / 46; ++s) {
    SampleHeader header;
    std::memcpy(header.bytes, &b[shdr.at + s * 46], 46);
    font.samples.push_back(header);
  }
  // Targets are checked once here, after all tables are read, because Cut indexes instruments and
  // samples by them without looking again.
  for (const Preset& p : font.presets)
    for (const Zone& z : p.zones)
      if (!z.global && z.target >= static_cast<int>(font.instruments.size()))
        throw Error("a preset names a missing instrument");
  for (const Instrument& i : font.instruments)
    for (const Zone& z : i.zones)
      if (!z.global && z.target >= static_cast<int>(font.samples.size()))
        throw Error("an instrument names a missing sample");
  return font;
}

void PutChunk(Bytes& out, const char* id, const Bytes& body) {
  out.insert(out.end(), id, id + 4);
  Put32(out, static_cast<std::uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  // The pad byte is not counted in the size written above, matching how SubChunks steps over it.
  if (body.size() & 1) out.push_back(0);
}

// Writes zones in order: their bags, generators (targets renumbered) and modulators.
void PutZones(const std::vector<const Zone*>& zones, std::uint16_t targetOper,
              const std::vector<int>& renumber, Bytes& bag, Bytes& gen, Bytes& mod, std::size_t& gens,
              std::size_t& mods) {
  // gens and mods are running totals over all calls for one level, so each bag gets the position
  // at which its own lists start.
  for (const Zone* z : zones) {
    Put16(bag, static_cast<std::uint32_t>(gens));
    Put16(bag, static_cast<std::uint32_t>(mods));
    for (const Generator& g : z->generators) {
      Put16(gen, g.oper);
      // With instruments 4 and 9 kept, a target of 9 is written as 1. Other generators, ranges
      // included, pass unchanged.
      Put16(gen, g.oper == targetOper ? static_cast<std::uint32_t>(renumber[g.amount]) : g.amount);
      ++gens;
    }
    for (const Modulator& m : z->modulators) mod.insert(mod.end(), m.bytes, m.bytes + 10);
    mods += z->modulators.size();
  }
}

}  // namespace

// Plays the merged events through one current program for each of the 16 channels, all starting at
// program 0. The result is sorted and has no repeats.
std::vector<Note> NotesOf(const Bytes& midi) {
  std::set<Note> notes;
  int program[16] = {};
  const std::vector<TrackEvent> events = ChannelEvents(midi);
  for (std::size_t i = 0; i < events.size();) {
    // Messages of one tick in different tracks may reach the synthesizer in
    // either order: a note with a program change of another track at its
    // tick counts with the program before and after it.
    std::size_t j = i;
    // The programs around this tick. Both are taken before the second loop below starts to change
    // program; after then gets the last change on each channel.
    int before[16], after[16];
    std::copy(program, program + 16, before);
    std::copy(program, program + 16, after);
    std::set<std::pair<int, int>> changedBy;  // (channel, track)
    for (; j < events.size() && events[j].tick == events[i].tick; ++j) {
      const TrackEvent& e = events[j];
      const int type = e.status & 0xF0, channel = e.status & 0x0F;
      // Refusing bank selection is what lets the bank below depend on the channel alone.
      if (type == 0xB0 && (e.data1 == 0 || e.data1 == 32))
        throw Error("the piece selects banks (controller " + std::to_string(e.data1) +
                    "), which this cut does not follow");
      if (type == 0xC0) after[channel] = e.data1, changedBy.insert({channel, e.track});
    }
    for (; i < j; ++i) {
      const TrackEvent& e = events[i];
      const int type = e.status & 0xF0, channel = e.status & 0x0F;
      if (type == 0xC0) program[channel] = e.data1;
      // A note-on with velocity 0 is a note-off by MIDI convention and sounds nothing.
      if (type != 0x90 || e.data2 == 0) continue;
      const int bank = channel == DrumChannel ? DrumBank : 0;
      notes.insert({bank, program[channel], e.data1, e.data2});
      // If channel 0 goes from program 5 to 12 in track 1 at the tick where track 2 starts a note
      // on it, the note is kept for both 5 and 12. Within one track the order is certain, so its
      // own change adds nothing here.
      for (const auto& [c, track] : changedBy)
        if (c == channel && track != e.track) {
          notes.insert({bank, before[channel], e.data1, e.data2});
          notes.insert({bank, after[channel], e.data1, e.data2});
        }
    }
  }
  return {notes.begin(), notes.end()};
}

// Builds the new soundfont in memory; sf2 is only read. Presets, instruments and samples keep
// their relative order. The summary is optional and is filled in last, so an Error leaves it
// untouched.
Bytes Cut(const Bytes& sf2, const std::vector<Note>& notes, Summary* summary) {
  const Font font = Parse(sf2);
  // The first preset with that bank and program wins; -1 if there is none.
  auto find = [&](int bank, int program) -> int {
    for (std::size_t p = 0; p < font.presets.size(); ++p)
      if (font.presets[p].bank == bank && font.presets[p].program == program) return static_cast<int>(p);
    return -1;
  };
  // Which zones of which presets and instruments a note sounds.
  std::map<int, std::set<std::size_t>> presetZones, instrumentZones;
  for (const Note& n : notes) {
    int p = find(n.bank, n.program);
    // An absent drum kit falls back to kit 0, an absent variation bank to the same program in bank
    // 0. If that fails too, the cut stops.
    if (p < 0) p = n.bank == DrumBank ? find(DrumBank, 0) : find(0, n.program);
    if (p < 0)
      throw Error("the soundfont has no preset for bank " + std::to_string(n.bank) + " program " +
                  std::to_string(n.program));
    const Preset& preset = font.presets[static_cast<std::size_t>(p)];
    for (std::size_t z = 0; z < preset.zones.size(); ++z) {
      const Zone& pz = preset.zones[z];
      if (pz.global) {
        // A global zone holds defaults for the preset's other zones, so it stays whatever its
        // range.
        presetZones[p].insert(z);
        continue;
      }
      if (!pz.Holds(n.key, n.velocity)) continue;
      presetZones[p].insert(z);
      const Instrument& instrument = font.instruments[static_cast<std::size_t>(pz.target)];
      // Creates the entry even if none of the instrument's zones holds the note. The kept preset
      // zone still names this instrument, which must therefore get a number.
      auto& kept = instrumentZones[pz.target];
      for (std::size_t iz = 0; iz < instrument.zones.size(); ++iz)
        if (instrument.zones[iz].global || instrument.zones[iz].Holds(n.key, n.velocity)) kept.insert(iz);
    }
  }
  // A preset's global zone alone plays nothing: keep presets with a sounding zone.
  std::vector<int> keptPresets;
  // Presets left out here had no zone holding a note, so they added nothing to instrumentZones
  // either.
  for (const auto& [p, zones] : presetZones) {
    bool sounds = false;
    for (std::size_t z : zones) sounds = sounds || !font.presets[static_cast<std::size_t>(p)].zones[z].global;
    if (sounds) keptPresets.push_back(p);
  }

  // Renumbering: instruments and samples in their original order.
  std::vector<int> instrumentNumber(font.instruments.size(), -1), sampleNumber(font.samples.size(), -1);
  int instruments = 0;
  // Numbers rise with the old index, and the writing loop further down goes in the same order; the
  // two must agree, or preset zones would name the wrong instruments.
  for (std::size_t i = 0; i < font.instruments.size(); ++i)
    if (instrumentZones.count(static_cast<int>(i))) instrumentNumber[i] = instruments++;
  std::set<int> samples;
  for (const auto& [i, zones] : instrumentZones)
    for (std::size_t z : zones)
      if (!font.instruments[static_cast<std::size_t>(i)].zones[z].global)
        samples.insert(font.instruments[static_cast<std::size_t>(i)].zones[z].target);
  // A stereo sample keeps its partner, which the synthesizer may look up.
  for (int s : std::set<int>(samples)) {
    // The loop runs over a copy, as the set itself grows here. Partners added this way are not
    // followed further.
    const SampleHeader& h = font.samples[static_cast<std::size_t>(s)];
    const int type = U16(h.bytes + 44), link = U16(h.bytes + 42);
    // The mask drops the ROM flag in bit 15; what is left is 1 for a mono sample, whose link means
    // nothing.
    if ((type & 0x7FFF) != 1 && link < static_cast<int>(font.samples.size())) samples.insert(link);
  }
  int sampleCount = 0;
  // The set is sorted, so samples 3, 7 and 8 become 0, 1 and 2, the order in which their headers
  // are written below.
  for (int s : samples) sampleNumber[static_cast<std::size_t>(s)] = sampleCount++;

  // Sample data: each kept sample's points and the points after its end that
  // interpolation reads (the 46 the format requires after every sample).
  constexpr std::uint32_t Guard = 46;
  const std::uint32_t points = static_cast<std::uint32_t>(font.smpl.size / 2);
  Bytes smpl, sm24, shdr;
  const bool wide = font.sm24.size > 0;
  for (int s : samples) {
    SampleHeader h = font.samples[static_cast<std::size_t>(s)];
    // Read before the header is changed: the moves below are all relative to these old positions.
    const std::uint32_t start = h.Field(20), end = h.Field(24);
    if (start > end || end > points) throw Error("a sample lies outside the sample data");
    const std::uint32_t to = std::min(points, end + Guard);
    // Where this sample begins in the new data, in points of two bytes; it has to be taken before
    // anything is appended.
    const std::uint32_t at = static_cast<std::uint32_t>(smpl.size() / 2);
    smpl.insert(smpl.end(), sf2.begin() + static_cast<std::ptrdiff_t>(font.smpl.at + 2 * std::size_t{start}),
                sf2.begin() + static_cast<std::ptrdiff_t>(font.smpl.at + 2 * std::size_t{to}));
    // Zeros make up what the source lacks after the sample. With end 1000 and 1020 points in all,
    // 20 are copied and 26 are zeros, so each sample is followed by exactly 46.
    smpl.insert(smpl.end(), 2 * std::size_t{Guard - (to - end)}, 0);
    if (wide) {
      // sm24 has one byte a point against two in smpl, and both must stay in step: the same points
      // copied, the same padding.
      if (to > font.sm24.size) throw Error("the 24-bit sample data is shorter than the 16-bit data");
      sm24.insert(sm24.end(), sf2.begin() + static_cast<std::ptrdiff_t>(font.sm24.at + start),
                  sf2.begin() + static_cast<std::ptrdiff_t>(font.sm24.at + to));
      sm24.insert(sm24.end(), Guard - (to - end), 0);
    }
    // Stores a position in the new data, low byte first. A sample at 5000 to 6000 that now starts
    // at 100 has its loop start of 5200 moved to 5200 - 5000 + 100 = 300.
    auto set = [&](int field, std::uint32_t v) {
      h.bytes[field] = static_cast<std::uint8_t>(v);
      h.bytes[field + 1] = static_cast<std::uint8_t>(v >> 8);
      h.bytes[field + 2] = static_cast<std::uint8_t>(v >> 16);
      h.bytes[field + 3] = static_cast<std::uint8_t>(v >> 24);
    };
    // Loop points outside the sample are brought inside it, as the
    // synthesizer does itself when it loads them.
    for (int field : {20, 24, 28, 32}) set(field, std::clamp(h.Field(field), start, end) - start + at);
    // The link must follow the renumbering as well; one to a sample that was not kept, or beyond
    // the table, becomes 0.
    const int link = U16(h.bytes + 42);
    const int newLink =
        link < static_cast<int>(font.samples.size()) ? sampleNumber[static_cast<std::size_t>(link)] : -1;
    h.bytes[42] = static_cast<std::uint8_t>(newLink < 0 ? 0 : newLink);
    h.bytes[43] = static_cast<std::uint8_t>(newLink < 0 ? 0 : newLink >> 8);
    shdr.insert(shdr.end(), h.bytes, h.bytes + 46);
  }
  {
    // Terminal sample record: the name and zeros. Parse leaves out the last record of the table,
    // so without this one a real sample would be lost.
    std::uint8_t eos[46] = {'E', 'O', 'S'};
    shdr.insert(shdr.end(), eos, eos + 46);
  }

  Bytes phdr, pbag, pmod, pgen, inst, ibag, imod, igen;
  std::size_t bags = 0, gens = 0, mods = 0;
  for (int p : keptPresets) {
    const Preset& preset = font.presets[static_cast<std::size_t>(p)];
    Bytes header(preset.header, preset.header + 38);
    // The preset's first bag, low byte first, written before bags moves on past its zones.
    header[24] = static_cast<std::uint8_t>(bags);
    header[25] = static_cast<std::uint8_t>(bags >> 8);
    phdr.insert(phdr.end(), header.begin(), header.end());
    std::vector<const Zone*> zones;
    for (std::size_t z : presetZones[p]) zones.push_back(&preset.zones[z]);
    PutZones(zones, GenInstrument, instrumentNumber, pbag, pgen, pmod, gens, mods);
    bags += zones.size();
  }
  {
    std::uint8_t eop[38] = {'E', 'O', 'P'};
    // The terminal header's bag index is what ends the last preset's zones.
    eop[24] = static_cast<std::uint8_t>(bags);
    eop[25] = static_cast<std::uint8_t>(bags >> 8);
    phdr.insert(phdr.end(), eop, eop + 38);
  }
  // One bag beyond the last zone, to close its generator and modulator lists; the zero records
  // after it are the terminal entries of those two lists.
  Put16(pbag, static_cast<std::uint32_t>(gens));
  Put16(pbag, static_cast<std::uint32_t>(mods));
  pmod.insert(pmod.end(), 10, 0);
  pgen.insert(pgen.end(), 4, 0);

  // Instruments have bag, generator and modulator lists of their own, so their indices start again
  // at 0.
  bags = gens = mods = 0;
  for (std::size_t i = 0; i < font.instruments.size(); ++i) {
    if (instrumentNumber[i] < 0) continue;
    const Instrument& instrument = font.instruments[i];
    inst.insert(inst.end(), instrument.name, instrument.name + 20);
    Put16(inst, static_cast<std::uint32_t>(bags));
    std::vector<const Zone*> zones;
    for (std::size_t z : instrumentZones[static_cast<int>(i)]) zones.push_back(&instrument.zones[z]);
    PutZones(zones, GenSampleId, sampleNumber, ibag, igen, imod, gens, mods);
    bags += zones.size();
  }
  {
    const char eoi[20] = {'E', 'O', 'I'};
    inst.insert(inst.end(), eoi, eoi + 20);
    Put16(inst, static_cast<std::uint32_t>(bags));
  }
  Put16(ibag, static_cast<std::uint32_t>(gens));
  Put16(ibag, static_cast<std::uint32_t>(mods));
  imod.insert(imod.end(), 10, 0);
  igen.insert(igen.end(), 4, 0);
  if (bags > 0xFFFF || gens > 0xFFFF || mods > 0xFFFF || sampleCount > 0xFFFF)
    throw Error("the cut is too large for the format");

  auto list = [](const char* type, const std::vector<std::pair<const char*, const Bytes*>>& chunks) {
    Bytes body(type, type + 4);
    for (const auto& [id, bytes] : chunks) PutChunk(body, id, *bytes);
    return body;
  };
  // The INFO body is copied as it stands, its list type included, so it needs no pass through
  // list().
  const Bytes info(sf2.begin() + static_cast<std::ptrdiff_t>(font.info.at),
                   sf2.begin() + static_cast<std::ptrdiff_t>(font.info.at + font.info.size));
  std::vector<std::pair<const char*, const Bytes*>> sdtaChunks = {{"smpl", &smpl}};
  if (wide) sdtaChunks.push_back({"sm24", &sm24});
  const Bytes sdta = list("sdta", sdtaChunks);
  // The format fixes this order of the nine chunks.
  const Bytes pdta = list("pdta", {{"phdr", &phdr},
                                   {"pbag", &pbag},
                                   {"pmod", &pmod},
                                   {"pgen", &pgen},
                                   {"inst", &inst},
                                   {"ibag", &ibag},
                                   {"imod", &imod},
                                   {"igen", &igen},
                                   {"shdr", &shdr}});
  Bytes body(reinterpret_cast<const std::uint8_t*>("sfbk"),
             reinterpret_cast<const std::uint8_t*>("sfbk") + 4);
  PutChunk(body, "LIST", info);
  PutChunk(body, "LIST", sdta);
  PutChunk(body, "LIST", pdta);
  Bytes out;
  PutChunk(out, "RIFF", body);
  // The last figure is the bytes of sample data written, including the 46 points after each
  // sample.
  if (summary)
    *summary = {static_cast<int>(keptPresets.size()), instruments, sampleCount, smpl.size() + sm24.size()};
  return out;
}

}  // namespace soundfont
