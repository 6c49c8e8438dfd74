#include "midi_file.h"

#include <algorithm>

namespace portable {
namespace {

// More events than any real song has; bounds the memory a hostile file costs.
constexpr std::size_t MaxEvents = 1u << 20;
// Times saturate here instead of wrapping: a file that asks for centuries of
// silence still yields an ordered song.
constexpr std::uint64_t MaxMicroseconds = 4000000000000000000u;

enum class Kind : std::uint8_t { Channel, Tempo, End };

struct Timed {
  std::uint64_t tick;
  Kind kind;
  std::uint8_t status;
  std::uint8_t data1;
  std::uint8_t data2;
  std::uint32_t tempo;
};

// Bounds-checked reading of one chunk's bytes.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
  std::size_t Left() const { return static_cast<std::size_t>(end_ - p_); }
  bool Byte(std::uint8_t& b) {
    if (p_ == end_) return false;
    b = *p_++;
    return true;
  }
  // A variable-length quantity of at most four bytes, as the format allows.
  bool VarLen(std::uint32_t& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
      std::uint8_t b;
      if (!Byte(b)) return false;
      value = (value << 7) | (b & 0x7Fu);
      if ((b & 0x80) == 0) return true;
    }
    return false;
  }
  bool Skip(std::size_t n) {
    if (n > Left()) return false;
    p_ += n;
    return true;
  }
  const std::uint8_t* Here() const { return p_; }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

std::uint32_t BigEndian(const std::uint8_t* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
  return v;
}

// Appends one track's events, its end included, to `out`.
bool ParseTrack(const std::uint8_t* data, std::size_t size, std::vector<Timed>& out,
                std::size_t& notes) {
  Reader r(data, size);
  std::uint64_t tick = 0;
  std::uint8_t running = 0;  // running status; 0 while none is in effect
  while (r.Left() > 0) {
    std::uint32_t delta;
    std::uint8_t b;
    if (!r.VarLen(delta) || !r.Byte(b)) return false;
    tick += delta;
    if (out.size() >= MaxEvents) return false;

    if (b < 0xF0) {
      std::uint8_t status = b;
      std::uint8_t d1 = 0;
      std::uint8_t d2 = 0;
      if (b < 0x80) {
        if (running == 0) return false;
        status = running;
        d1 = b;
      } else {
        running = b;
        if (!r.Byte(d1)) return false;
      }
      const auto type = static_cast<std::uint8_t>(status & 0xF0);
      const bool oneByte = type == 0xC0 || type == 0xD0;
      if (!oneByte && !r.Byte(d2)) return false;
      if (d1 >= 0x80 || d2 >= 0x80) return false;
      if (type == 0x90 && d2 == 0) status = static_cast<std::uint8_t>(0x80 | (status & 0x0F));
      if ((status & 0xF0) == 0x90) ++notes;
      out.push_back({tick, Kind::Channel, status, d1, d2, 0});
    } else if (b == 0xF0 || b == 0xF7) {
      // System exclusive: skipped, a General MIDI synthesizer needs none.
      running = 0;
      std::uint32_t length;
      if (!r.VarLen(length) || !r.Skip(length)) return false;
    } else if (b == 0xFF) {
      running = 0;
      std::uint8_t type;
      std::uint32_t length;
      if (!r.Byte(type) || !r.VarLen(length) || length > r.Left()) return false;
      const std::uint8_t* payload = r.Here();
      r.Skip(length);
      if (type == 0x2F) break;  // end of track: whatever follows it is not played
      if (type == 0x51 && length == 3) {
        const std::uint32_t tempo = BigEndian(payload, 3);
        if (tempo > 0) out.push_back({tick, Kind::Tempo, 0, 0, 0, tempo});
      }
    } else {
      return false;  // real-time and common messages have no place in a file
    }
  }
  out.push_back({tick, Kind::End, 0, 0, 0, 0});
  return true;
}

}  // namespace

std::optional<MidiSong> ParseMidi(const std::uint8_t* data, std::size_t size) {
  if (data == nullptr || size < 14 || size > MaxMidiFileBytes) return std::nullopt;
  if (!std::equal(data, data + 4, "MThd")) return std::nullopt;
  const std::uint32_t headerLength = BigEndian(data + 4, 4);
  if (headerLength < 6 || headerLength > size - 8) return std::nullopt;

  MidiSong song;
  song.format = static_cast<int>(BigEndian(data + 8, 2));
  song.tracks = static_cast<int>(BigEndian(data + 10, 2));
  const std::uint32_t division = BigEndian(data + 12, 2);
  if (song.format > 1 || song.tracks == 0 || (song.format == 0 && song.tracks != 1)) return std::nullopt;

  // A tick lasts perTick / tickUnits microseconds: tempo / division with a
  // quarter-note division, 10^6 / (frames a second x ticks a frame) with an
  // SMPTE one (30000/1001 frames for the drop-frame rate). Times are kept
  // in those units, exactly, and rounded down to whole microseconds.
  std::uint64_t tickUnits = 0;
  std::uint64_t smpteTick = 0;  // perTick of an SMPTE division; 0: set by the tempo
  if (division & 0x8000) {
    const int fps = 256 - static_cast<int>(division >> 8);
    const int ticksPerFrame = static_cast<int>(division & 0xFF);
    if ((fps != 24 && fps != 25 && fps != 29 && fps != 30) || ticksPerFrame == 0) return std::nullopt;
    smpteTick = fps == 29 ? 1001000000u : 1000000u;
    tickUnits = static_cast<std::uint64_t>(fps == 29 ? 30000 : fps) * static_cast<std::uint64_t>(ticksPerFrame);
  } else {
    if (division == 0) return std::nullopt;
    tickUnits = division;
  }

  std::vector<Timed> timed;
  std::size_t at = 8 + headerLength;
  for (int found = 0; found < song.tracks;) {
    if (size - at < 8) return std::nullopt;
    const std::uint8_t* chunk = data + at;
    const std::uint32_t length = BigEndian(chunk + 4, 4);
    if (length > size - at - 8) return std::nullopt;
    if (std::equal(chunk, chunk + 4, "MTrk")) {
      if (!ParseTrack(chunk + 8, length, timed, song.notes)) return std::nullopt;
      ++found;
    }
    at += 8 + static_cast<std::size_t>(length);  // other chunk types are skipped
  }

  // Tracks play together: merge them by tick, earlier tracks first at a tie,
  // and let a tempo change in any track set the pace for all.
  std::stable_sort(timed.begin(), timed.end(),
                   [](const Timed& a, const Timed& b) { return a.tick < b.tick; });
  song.events.reserve(timed.size());
  std::uint32_t tempo = 500000;
  std::uint64_t lastTick = 0;
  // Ticks stay below 2^48 (2^20 events of 28-bit deltas) and a tick below
  // 2^30 units, so every step and the saturated sum fit in 128 bits.
  __extension__ typedef unsigned __int128 Wide;
  const Wide maxNow = static_cast<Wide>(MaxMicroseconds) * tickUnits;
  Wide now = 0;  // in 1 / tickUnits microseconds
  for (const Timed& e : timed) {
    const std::uint64_t perTick = smpteTick > 0 ? smpteTick : tempo;
    now = std::min(now + static_cast<Wide>(e.tick - lastTick) * perTick, maxNow);
    lastTick = e.tick;
    const auto us = static_cast<std::uint64_t>(now / tickUnits);
    switch (e.kind) {
      case Kind::Channel:
        song.events.push_back({us, e.status, e.data1, e.data2});
        break;
      case Kind::Tempo:
        tempo = e.tempo;
        if (e.tick == 0) song.firstTempo = tempo;
        break;
      case Kind::End:
        song.lengthMicroseconds = std::max(song.lengthMicroseconds, us);
        break;
    }
  }
  return song;
}

}  // namespace portable
