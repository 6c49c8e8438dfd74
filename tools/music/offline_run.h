// The whole program run offline with its music (the tools' offline runner),
// as the piece sees it: the scene times from PlayMidi on and the audio the
// stream played until the last present. The piece is composed against the
// scene times such a run gives, and its tests and the WAV render measure
// what such a run plays.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "offline_runner.h"

namespace music {

struct OfflineRun {
  bool played = false;           // PlayMidi opened the audio
  std::uint64_t playMicros = 0;  // virtual clock when PlayMidi opened it
  // Clock of each scene's first present, and of the run's last present (the
  // fifth scene's closing black frame), in microseconds after playMicros.
  std::array<std::uint64_t, 5> sceneStartMicros{};
  std::uint64_t endMicros = 0;
  // Interleaved stereo at AudioRate(), from playMicros to the last present
  // the stream played through.
  std::vector<float> audio;
  int sampleRate = 0;
};

// Root mean square of both channels between two times after PlayMidi.
double Rms(const OfflineRun& run, std::uint64_t fromMicros, std::uint64_t toMicros);

// Runs the program from start-up to teardown in the working directory, so
// "music.mid" there is what it plays, on a headless host the caller has just
// reset on offline::RecordingClock (a fresh process, or a test's fresh
// program state).
OfflineRun RunProgramOffline();

}  // namespace music
