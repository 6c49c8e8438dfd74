// The whole program run offline on the headless host, as the tools run it:
// on the recording clock, with the sound card's part played by pulling the
// sequencer's audio up to the virtual clock. render-music and demo-render
// --all both run the program through here, so the piece is timed against
// the very run the recordings show.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "headless_host.h"

namespace offline {

inline constexpr int SampleRate = 44100;  // the sequencer's, in sample frames a second

// `config` on the recording clock: a tick read costs 0.1 ms, as on a
// machine where reading the clock is cheap, so that paced frames fit one
// refresh. The scene times the piece is composed against are this clock's.
headless::Config RecordingClock(headless::Config config = {});

// The audio the program plays, on the run's clock: interleaved stereo from
// the run's start, silence while no stream is open (before PlayMidi, after
// StopMidi), the stream's own samples while one is. It is made on one
// thread and read on another.
class AudioTrack {
 public:
  // Brings the track up to `micros` on the virtual clock.
  void CatchUp(std::uint64_t micros);
  // The program asks the host for its stream at `micros`: the track is
  // silent up to there, and the stream's first sample frame follows.
  void Open(std::uint64_t micros);
  // When the stream was last asked for (PlayMidi), once it has been.
  std::optional<std::uint64_t> OpenMicros() const;
  // No more samples will come.
  void End();
  // Room for `frames` sample frames, so the track grows without moving.
  void Reserve(std::uint64_t frames);
  // Appends sample frames [from, to) to `out`, waiting until the track has
  // them or has ended. Returns how many it appended.
  std::uint64_t Read(std::uint64_t from, std::uint64_t to, std::vector<float>& out) const;
  std::uint64_t Frames() const;
  std::vector<float> Samples() const;

 private:
  mutable std::mutex lock_;
  mutable std::condition_variable grown_;
  std::vector<float> samples_;
  std::size_t taken_ = 0;  // of headless::Audio()
  bool ended_ = false;
  std::optional<std::uint64_t> openMicros_;
};

// Runs the program from start-up to teardown (DemoMain) in the working
// directory, so "music.mid" there is what it plays, on a headless host the
// caller has just reset on the recording clock. `present` sees every
// present on the run's thread, before it is counted. `audio`, when given,
// follows the run's clock: a thread of its own synthesises up to each
// present while the run goes on, and the stream is caught up where it opens
// and closes, so its first and last samples fall there; the track has ended
// when this returns. Returns DemoMain's exit code.
int RunProgram(const headless::ClientPresentObserver& present, AudioTrack* audio);

// Whether every pixel of the picture is 0 (black at both depths): the frame
// a scene presents last, by which an offline run tells the scenes apart.
bool IsBlack(const host::Picture& picture);

}  // namespace offline
