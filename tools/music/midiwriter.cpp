/*
 * Turns musical events into the bytes of a standard MIDI file. Each public call on a track checks
 * its arguments, throws std::invalid_argument if one is out of range, and stores finished message
 * bytes with an absolute tick through Add. Nothing is ordered until Encode sorts the stored
 * events, turns ticks into deltas and wraps the result in a track chunk. EncodeFile then puts the
 * file header before the encoded tracks.
 */
#include "midiwriter.h"

#include <algorithm>
#include <stdexcept>

namespace midi {
namespace {

// Encode compares these numbers for events on the same tick, so renumbering them reorders the
// output.
enum Rank { RankMeta = 0, RankNoteOff = 1, RankSetup = 2, RankNoteOn = 3 };

void Check(bool ok, const char* what) {
    if (!ok) throw std::invalid_argument(what);
}

void CheckChannel(int channel) { Check(channel >= 0 && channel < 16, "channel out of range"); }
void Check7Bit(int value) { Check(value >= 0 && value < 128, "data byte out of range"); }

// Writes the low `bytes` bytes of value, highest first, as MIDI fields require: 480 in two bytes
// becomes 01 E0. Higher bits are dropped silently, so callers check the range first.
void AppendBE(Bytes& out, std::uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The channel fills the low four bits of the status byte, so 0x90 with channel 9 gives 0x99.
// Callers run CheckChannel first, since a larger channel would alter the kind bits.
std::uint8_t Status(int kind, int channel) {
    return static_cast<std::uint8_t>(kind | channel);
}

}  // namespace

void AppendVarLen(Bytes& out, std::uint32_t value) {
    Check(value <= 0x0FFFFFFFu, "delta time exceeds four bytes");
    std::uint8_t groups[4];
    int n = 0;
    // Groups are collected lowest first and written in reverse: 480 splits into 0x60 and 0x03 and
    // comes out as 83 60. The body runs once even for 0, which must still take one byte.
    do {
        groups[n++] = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (n > 1) out.push_back(static_cast<std::uint8_t>(groups[--n] | 0x80));
    out.push_back(groups[0]);
}

// The list's size before the insertion serves as the sequence number, so it is unique and grows
// with each event.
void Track::Add(std::uint32_t tick, int rank, Bytes data) {
    events_.push_back({tick, rank, events_.size(), std::move(data)});
}

void Track::Meta(std::uint32_t tick, std::uint8_t type, const Bytes& payload) {
    Bytes data{0xFF, type};
    AppendVarLen(data, static_cast<std::uint32_t>(payload.size()));
    data.insert(data.end(), payload.begin(), payload.end());
    Add(tick, RankMeta, std::move(data));
}

void Track::Name(const std::string& text) { Meta(0, 0x03, Bytes(text.begin(), text.end())); }

void Track::Marker(std::uint32_t tick, const std::string& text) {
    Meta(tick, 0x06, Bytes(text.begin(), text.end()));
}

void Track::Tempo(std::uint32_t tick, std::uint32_t microsecondsPerQuarter) {
    // The tempo is stored in three bytes, so it must stay below 2^24; 500000 becomes 07 A1 20.
    Check(microsecondsPerQuarter > 0 && microsecondsPerQuarter < (1u << 24), "tempo out of range");
    Bytes payload;
    AppendBE(payload, microsecondsPerQuarter, 3);
    Meta(tick, 0x51, payload);
}

void Track::TimeSignature(std::uint32_t tick, int numerator, int denominatorPower,
                          int clocksPerClick) {
    Check(numerator > 0 && numerator < 256 && denominatorPower >= 0 && denominatorPower < 8 &&
              clocksPerClick > 0 && clocksPerClick < 256,
          "time signature out of range");
    Meta(tick, 0x58,
         Bytes{static_cast<std::uint8_t>(numerator), static_cast<std::uint8_t>(denominatorPower),
               static_cast<std::uint8_t>(clocksPerClick), 8});
}

void Track::KeySignature(std::uint32_t tick, int sharps, bool minor) {
    Check(sharps >= -7 && sharps <= 7, "key signature out of range");
    // Flats are stored as a signed byte in two's complement: -3 becomes 0xFD.
    Meta(tick, 0x59, Bytes{static_cast<std::uint8_t>(static_cast<std::int8_t>(sharps)),
                           static_cast<std::uint8_t>(minor ? 1 : 0)});
}

void Track::ProgramChange(std::uint32_t tick, int channel, int program) {
    CheckChannel(channel);
    Check7Bit(program);
    Add(tick, RankSetup, Bytes{Status(0xC0, channel), static_cast<std::uint8_t>(program)});
}

void Track::Controller(std::uint32_t tick, int channel, int controller, int value) {
    CheckChannel(channel);
    Check7Bit(controller);
    Check7Bit(value);
    Add(tick, RankSetup,
        Bytes{Status(0xB0, channel), static_cast<std::uint8_t>(controller),
              static_cast<std::uint8_t>(value)});
}

void Track::Note(std::uint32_t tick, int channel, int key, int velocity, std::uint32_t duration) {
    CheckChannel(channel);
    Check7Bit(key);
    // Velocity 0 would be read as a note-off.
    Check(velocity > 0 && velocity < 128, "velocity out of range");
    // The sum wraps around when the note would end past the 32-bit tick range; it then compares
    // below tick and is rejected. Every check precedes the first Add, so a throw never leaves a
    // note-on without its note-off.
    Check(duration > 0 && tick + duration > tick, "note duration out of range");
    const auto k = static_cast<std::uint8_t>(key);
    Add(tick, RankNoteOn, Bytes{Status(0x90, channel), k, static_cast<std::uint8_t>(velocity)});
    Add(tick + duration, RankNoteOff, Bytes{Status(0x80, channel), k, 0});
    ++notes_;
}

// Can only move the end later; a smaller tick than an earlier call's has no effect.
void Track::EndAt(std::uint32_t tick) { end_ = std::max(end_, tick); }

Bytes Track::Encode() const {
    std::vector<const Event*> order;
    order.reserve(events_.size());
    for (const Event& e : events_) order.push_back(&e);
    // std::sort is not stable, so seq settles ties and keeps the output identical from run to run.
    // Sorting pointers leaves events_ untouched and avoids copying the event bytes.
    std::sort(order.begin(), order.end(), [](const Event* a, const Event* b) {
        if (a->tick != b->tick) return a->tick < b->tick;
        if (a->rank != b->rank) return a->rank < b->rank;
        return a->seq < b->seq;
    });

    Bytes body;
    std::uint32_t now = 0;
    for (const Event* e : order) {
        // The sort guarantees that this unsigned difference never goes below zero.
        AppendVarLen(body, e->tick - now);
        body.insert(body.end(), e->data.begin(), e->data.end());
        now = e->tick;
    }
    // The max keeps this delta from wrapping when events lie beyond end_. A track without events
    // still gets its end marker.
    AppendVarLen(body, std::max(end_, now) - now);
    body.insert(body.end(), {0xFF, 0x2F, 0x00});

    Bytes out{'M', 'T', 'r', 'k'};
    // The length counts only the body, which is why the body is built first.
    AppendBE(out, static_cast<std::uint32_t>(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes EncodeFile(int format, int ticksPerQuarter, const std::vector<Track>& tracks) {
    Check(format >= 0 && format <= 2, "format out of range");
    Check(format != 0 || tracks.size() == 1, "format 0 holds exactly one track");
    Check(!tracks.empty() && tracks.size() < 0x10000, "track count out of range");
    // A set top bit would mean SMPTE time, which this writer does not produce.
    Check(ticksPerQuarter > 0 && ticksPerQuarter < 0x8000, "division out of range");
    // The header's length field is 6: three 16-bit values follow.
    Bytes out{'M', 'T', 'h', 'd', 0, 0, 0, 6};
    AppendBE(out, static_cast<std::uint32_t>(format), 2);
    AppendBE(out, static_cast<std::uint32_t>(tracks.size()), 2);
    AppendBE(out, static_cast<std::uint32_t>(ticksPerQuarter), 2);
    for (const Track& t : tracks) {
        Bytes chunk = t.Encode();
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    return out;
}

}  // namespace midi
