// A small writer of standard MIDI files: enough for one composed piece.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace midi {

using Bytes = std::vector<std::uint8_t>;

// Appends value as a variable-length quantity: 7 bits a byte, most significant
// first, the high bit set on every byte but the last. Values above 0x0FFFFFFF
// do not fit in four bytes and throw std::invalid_argument.
void AppendVarLen(Bytes& out, std::uint32_t value);

// One track: events are collected at absolute ticks in any order and sorted
// when encoded, so a composer can write voice by voice.
class Track {
public:
    void Name(const std::string& text);                      // at tick 0
    void Marker(std::uint32_t tick, const std::string& text);
    void Tempo(std::uint32_t tick, std::uint32_t microsecondsPerQuarter);
    // numerator / 2^denominatorPower, metronome click every clocksPerClick
    // MIDI clocks, eight 32nd notes a quarter.
    void TimeSignature(std::uint32_t tick, int numerator, int denominatorPower,
                       int clocksPerClick = 24);
    // sharps > 0, flats < 0; minor selects the relative minor key.
    void KeySignature(std::uint32_t tick, int sharps, bool minor);
    void ProgramChange(std::uint32_t tick, int channel, int program);
    void Controller(std::uint32_t tick, int channel, int controller, int value);
    // A note-on at tick and its note-off (0x80, velocity 0) duration ticks later.
    void Note(std::uint32_t tick, int channel, int key, int velocity,
              std::uint32_t duration);
    // The end-of-track event lands at the later of tick and the last event.
    void EndAt(std::uint32_t tick);

    // The chunk "MTrk", its length and the events with delta times. At one
    // tick the order is: meta events, note-offs, channel set-up (programs,
    // controllers), note-ons; so a repeated key is released before it sounds
    // again and a program is in place before its first note. No running status.
    Bytes Encode() const;

    std::size_t NoteCount() const { return notes_; }

private:
    struct Event {
        std::uint32_t tick;
        int rank;          // order class within a tick, see Encode
        std::size_t seq;   // insertion order, keeps sorting deterministic
        Bytes data;        // the event's bytes without its delta time
    };
    void Add(std::uint32_t tick, int rank, Bytes data);
    void Meta(std::uint32_t tick, std::uint8_t type, const Bytes& payload);

    std::vector<Event> events_;
    std::uint32_t end_ = 0;
    std::size_t notes_ = 0;
};

// The header chunk "MThd" (format, track count, ticks per quarter) and the
// tracks in order.
Bytes EncodeFile(int format, int ticksPerQuarter, const std::vector<Track>& tracks);

}  // namespace midi
