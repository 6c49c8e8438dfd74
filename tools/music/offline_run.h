// The whole program run offline on the headless host with its music: the
// sound card's part is played by pulling the sequencer's audio up to the
// virtual clock at every present, from the moment the audio was opened. The
// piece is composed against the scene times such a run gives, and its tests
// and the WAV render measure what such a run plays.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "headless_host.h"

namespace music {

struct OfflineRun {
  bool played = false;           // PlayMidi opened the audio
  std::uint64_t playMicros = 0;  // virtual clock when PlayMidi opened it
  // Clock of each scene's first present, and of the run's last present (the
  // fifth scene's closing black frame), in microseconds after playMicros.
  std::array<std::uint64_t, 5> sceneStartMicros{};
  std::uint64_t endMicros = 0;
  std::vector<float> audio;  // interleaved stereo at AudioRate(), from playMicros to the end
  int sampleRate = 0;
};

// Root mean square of both channels between two times after PlayMidi.
double Rms(const OfflineRun& run, std::uint64_t fromMicros, std::uint64_t toMicros);

// The clock the recordings and the piece are timed with: a tick read costs
// 0.1 ms, as on a machine where reading the clock is cheap.
headless::Config FineClock();

// Runs the program from start-up to teardown in the working directory, so
// "music.mid" there is what it plays, on a headless host the caller has just
// reset (a fresh process, or a test's fresh program state).
OfflineRun RunProgramOffline();

}  // namespace music
