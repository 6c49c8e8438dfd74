// GetTickCount's readings: polling within one millisecond waits for the next
// instead of spinning, and the values a loop sees are what it would have
// seen; on the headless host nothing changes at either clock setting.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "headless_host.h"
#include "tick_reader.h"
#include "win32_windows.h"

namespace {

// A real machine's clock: a reading costs `readMicros`, a wait for the next
// millisecond wakes `overshootMicros` after it begins.
struct RealClock {
  std::uint64_t us = 0;
  std::uint64_t readMicros;
  std::uint64_t overshootMicros;
  int reads = 0;
  int waits = 0;

  std::uint32_t Read() {
    ++reads;
    const auto tick = static_cast<std::uint32_t>(us / 1000);
    us += readMicros;
    return tick;
  }
  std::uint32_t ReadAfter(std::uint32_t tick) {
    if (static_cast<std::uint32_t>(us / 1000) == tick) {
      ++waits;
      us = (us / 1000 + 1) * 1000 + overshootMicros;
    }
    return Read();
  }
};

// The frame loop's pacing, 100 frames of 15 ms: at most three readings a
// millisecond instead of thousands, every frame at least 15 ms long and
// hardly longer, the count never going back or skipping a value.
TEST(TickCount, PacingLoopWaitsInsteadOfSpinning) {
  for (const std::uint64_t overshoot : {0, 60, 400}) {
    SCOPED_TRACE(overshoot);
    RealClock clock{0, 1, overshoot};  // 1 us a reading: spinning would read 1000 times a millisecond
    portable::TickReader reader;
    const auto next = [&] {
      return reader.Next([&] { return clock.Read(); }, [&](std::uint32_t t) { return clock.ReadAfter(t); });
    };
    std::uint32_t last = next();
    for (int frame = 0; frame < 100; ++frame) {
      const int readsBefore = clock.reads;
      const std::uint64_t start = clock.us;
      const std::uint32_t frameTick = next();
      std::uint32_t tick = frameTick;
      while (static_cast<std::int32_t>(tick - frameTick) < 15) {
        ASSERT_GE(tick, last);
        ASSERT_LE(tick, last + 1) << "a value was skipped";
        last = tick;
        tick = next();
      }
      last = tick;
      EXPECT_GE(clock.us - start, 14000u);  // whole milliseconds: the first may have begun already
      EXPECT_LE(clock.us - start, 15000u + overshoot + 10);
      EXPECT_LE(clock.reads - readsBefore, 3 * 16);
    }
    EXPECT_GE(clock.waits, 100 * 14);
  }
}

// On the headless host the readings are exactly the clock's, one reading
// per call, whatever a reading costs.
TEST(TickCount, HeadlessSequencesStayAsTheyWere) {
  for (const std::uint32_t cost : {100u, 1000u}) {
    SCOPED_TRACE(cost);
    headless::Config config;
    config.tickReadMicros = cost;
    config.tick0 = 0xFFFFFFF0u;  // across the wrap too
    headless::Reset(config);
    for (std::uint32_t i = 0; i < 300; ++i) {
      const std::uint64_t expected = std::uint64_t{i} * cost / 1000;
      ASSERT_EQ(GetTickCount(), static_cast<std::uint32_t>(config.tick0 + expected)) << "reading " << i;
    }
    EXPECT_EQ(headless::NowMicros(), 300u * cost);
  }
}

}  // namespace
