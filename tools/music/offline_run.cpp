#include "offline_run.h"

#include <algorithm>
#include <cmath>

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

OfflineRun RunProgramOffline() {
  OfflineRun run;
  offline::AudioTrack track;
  std::uint64_t playedUntil = 0;  // the clock at the last present with the stream open
  int scene = 0;
  bool sceneEnded = true;  // the next present is a scene's first
  offline::RunProgram(
      [&](const host::Picture& picture, host::Rect, int, int, int) {
        const std::uint64_t now = headless::NowMicros();
        run.playMicros = track.OpenMicros().value_or(0);
        if (headless::AudioIsOpen()) {
          run.played = true;
          playedUntil = now;
        }
        const std::uint64_t at = now - std::min(now, run.playMicros);
        if (sceneEnded && scene < 5) run.sceneStartMicros[static_cast<std::size_t>(scene++)] = at;
        sceneEnded = offline::IsBlack(picture);
        run.endMicros = at;
      },
      &track);
  // The stream's samples start at the track's frame of its opening; the
  // piece's audio is the frames due from there to the last present the
  // stream played through, counted from the opening.
  if (run.played) {
    const auto frameAt = [](std::uint64_t micros) { return micros * offline::SampleRate / 1000000; };
    const std::vector<float> samples = track.Samples();
    const std::uint64_t from = frameAt(run.playMicros);
    const std::uint64_t to =
        std::clamp<std::uint64_t>(from + frameAt(playedUntil - run.playMicros), from, samples.size() / 2);
    run.audio.assign(samples.begin() + static_cast<std::ptrdiff_t>(2 * from),
                     samples.begin() + static_cast<std::ptrdiff_t>(2 * to));
  }
  run.sampleRate = headless::AudioRate();
  return run;
}

}  // namespace music
