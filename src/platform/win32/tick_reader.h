// GetTickCount off Windows: the host's millisecond count as the program polls
// it. A loop that asks again and again within one millisecond learns nothing
// new until the next one, so from the third reading of one value on, the
// reading waits for the next millisecond (host::TicksAfter) instead of
// answering at once: the frame loop's 15 ms pacing, which never sleeps
// itself, then yields the processor. Values never go back and, on a clock
// that moves by whole milliseconds, none is skipped. Where the clock moves
// only when read (the headless host), the waiting read is a plain read and
// every sequence stays as it was.
#pragma once

#include <cstdint>

namespace portable {

class TickReader {
 public:
  // Readings of one value answered at once: two, so that the time test and
  // the next frame's first reading, made back to back, stay as they are.
  static constexpr int FreeReadings = 2;

  // read() reads the count; readAfter(tick) waits until it is past tick and
  // reads it.
  template <typename Read, typename ReadAfter>
  std::uint32_t Next(Read&& read, ReadAfter&& readAfter) {
    const std::uint32_t tick = inARow_ >= FreeReadings ? readAfter(last_) : read();
    inARow_ = inARow_ > 0 && tick == last_ ? inARow_ + 1 : 1;
    last_ = tick;
    return tick;
  }

 private:
  std::uint32_t last_ = 0;
  int inARow_ = 0;  // readings of last_ in a row
};

}  // namespace portable
