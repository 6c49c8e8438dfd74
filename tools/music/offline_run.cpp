/*
 * Runs the whole demo on the headless host and records its audio and picture timing. Two observers
 * do the work while RunDemo executes: one notes when audio opens, the other pulls the audio due at
 * each present and logs scene starts. Rms then measures loudness over a time span of such a
 * recording.
 */
#include "offline_run.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "driver/_demo.h"
#include "presentation/_ddraw.h"

namespace music {

double Rms(const OfflineRun& run, std::uint64_t fromMicros, std::uint64_t toMicros) {
  const auto frame = [&run](std::uint64_t us) {
    // Each frame holds two samples, so at 44100 Hz half a second maps to index 44100. Times past
    // the end clamp to the recording's size.
    return std::min<std::size_t>(run.audio.size(), 2 * static_cast<std::size_t>(us * static_cast<std::uint64_t>(run.sampleRate) / 1000000));
  };
  const std::size_t from = frame(fromMicros), to = frame(toMicros);
  // Also keeps the division below from dividing by zero.
  if (from >= to) return 0;
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += double{run.audio[i]} * run.audio[i];
  return std::sqrt(sum / static_cast<double>(to - from));
}

headless::Config FineClock() {
  headless::Config config;
  config.tickReadMicros = headless::RecordingTickReadMicros;
  return config;
}

OfflineRun RunProgramOffline() {
  OfflineRun run;
  headless::ObserveCalls([&run](const char* call) {
    if (std::strcmp(call, "AudioOpen") == 0 && !run.played) run.playMicros = headless::NowMicros();
  });
  std::uint64_t pulled = 0;  // audio frames pulled since the open
  int scene = 0;
  bool sceneEnded = true;  // the next present is a scene's first
  headless::ObservePresents([&](const host::Picture& picture, int) {
    const std::uint64_t now = headless::NowMicros();
    if (headless::AudioIsOpen()) {
      run.played = true;
      // Computed from the total elapsed time, so rounding does not build up from one present to
      // the next.
      const std::uint64_t due = (now - run.playMicros) * static_cast<std::uint64_t>(headless::AudioRate()) / 1000000;
      if (due > pulled) headless::PumpAudio(static_cast<int>(due - pulled));
      pulled = std::max(pulled, due);
    }
    const std::uint64_t at = now - std::min(now, run.playMicros);
    // A black picture closes a scene, so the present after it starts the next.
    if (sceneEnded && scene < 5) run.sceneStartMicros[static_cast<std::size_t>(scene++)] = at;
    sceneEnded = host::IsBlack(picture);
    run.endMicros = at;
  });
  LoadDirectDraw();
  RunDemo();
  FreeDirectDraw();
  // The observers hold references to this function's locals and must be removed before it returns.
  headless::ObservePresents(nullptr);
  headless::ObserveCalls(nullptr);
  run.audio = headless::Audio();
  run.sampleRate = headless::AudioRate();
  return run;
}

}  // namespace music
