/*
 * Runs DemoMain on the calling thread while a second thread pulls the sequencer's audio up to the
 * virtual clock. Each present publishes the clock and wakes that thread, which calls CatchUp; the
 * hooks for opening and closing the stream call it directly from the run's thread. The track's own
 * mutex guards the samples both threads extend, and readers wait on it until their frames exist or
 * the track has ended.
 */
#include "offline_runner.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "driver/_demo.h"

namespace offline {

headless::Config RecordingClock(headless::Config config) {
  config.tickReadMicros = headless::RecordingTickReadMicros;
  return config;
}

// Converts the time to whole frames, rounding down (500000 us is 22050 frames), and appends only
// what is lacking. A time the track has already reached changes nothing, so the two calling
// threads need not arrive in clock order.
void AudioTrack::CatchUp(std::uint64_t micros) {
  std::lock_guard<std::mutex> guard(lock_);
  const std::uint64_t target = micros * SampleRate / 1000000;
  const std::uint64_t have = samples_.size() / 2;
  if (target <= have) return;
  if (headless::AudioIsOpen()) {
    headless::PumpAudio(static_cast<int>(target - have));
    // The host's buffer is read from taken_ on, so samples copied by earlier calls are not
    // appended again.
    const std::vector<float>& pumped = headless::Audio();
    samples_.insert(samples_.end(), pumped.begin() + static_cast<std::ptrdiff_t>(taken_), pumped.end());
    taken_ = pumped.size();
  } else {
    samples_.resize(2 * target, 0.0f);
  }
  grown_.notify_all();
}

// CatchUp takes the same non-recursive mutex, so it has to finish before the lock here is
// acquired.
void AudioTrack::Open(std::uint64_t micros) {
  CatchUp(micros);
  std::lock_guard<std::mutex> guard(lock_);
  openMicros_ = micros;
}

std::optional<std::uint64_t> AudioTrack::OpenMicros() const {
  std::lock_guard<std::mutex> guard(lock_);
  return openMicros_;
}

void AudioTrack::Reserve(std::uint64_t frames) {
  std::lock_guard<std::mutex> guard(lock_);
  samples_.reserve(2 * frames);
}

void AudioTrack::End() {
  std::lock_guard<std::mutex> guard(lock_);
  ended_ = true;
  grown_.notify_all();
}

// After End the range is cut to what exists: asking for frames 100 to 200 of a track that ended at
// 150 appends 50, and a range wholly past the end returns 0.
std::uint64_t AudioTrack::Read(std::uint64_t from, std::uint64_t to, std::vector<float>& out) const {
  std::unique_lock<std::mutex> guard(lock_);
  grown_.wait(guard, [&] { return ended_ || samples_.size() / 2 >= to; });
  const std::uint64_t until = std::min<std::uint64_t>(to, samples_.size() / 2);
  if (until <= from) return 0;
  out.insert(out.end(), samples_.begin() + static_cast<std::ptrdiff_t>(2 * from),
             samples_.begin() + static_cast<std::ptrdiff_t>(2 * until));
  return until - from;
}

std::uint64_t AudioTrack::Frames() const {
  std::lock_guard<std::mutex> guard(lock_);
  return samples_.size() / 2;
}

std::vector<float> AudioTrack::Samples() const {
  std::lock_guard<std::mutex> guard(lock_);
  return samples_;
}

int RunProgram(const headless::ClientPresentObserver& present, AudioTrack* audio) {
  // Music synthesis on a thread of its own, up to where the run has got.
  std::mutex clockLock;
  std::condition_variable clockMoved;
  std::uint64_t heard = 0;  // the run's clock in microseconds, as far as the run has got
  bool ran = false;
  std::thread synthesis;
  if (audio != nullptr)
    synthesis = std::thread([&] {
      std::uint64_t done = 0;
      for (;;) {
        std::unique_lock<std::mutex> guard(clockLock);
        // Presents that arrive during a catch-up are merged: the next pass goes straight to the
        // newest clock.
        clockMoved.wait(guard, [&] { return ran || heard > done; });
        const std::uint64_t until = heard;
        const bool finished = ran;
        // Released before synthesising, so the run can publish its clock without waiting for the
        // audio.
        guard.unlock();
        audio->CatchUp(until);
        done = until;
        if (finished) return;
      }
    });
  const auto advance = [&](bool finished) {
    std::lock_guard<std::mutex> guard(clockLock);
    heard = headless::NowMicros();
    ran = ran || finished;
    clockMoved.notify_all();
  };

  headless::ObserveClientPresents(
      [&](const host::Picture& picture, host::Rect dest, int clientWidth, int clientHeight, int index) {
        if (audio != nullptr) advance(false);
        if (present) present(picture, dest, clientWidth, clientHeight, index);
      });
  // The stream's first and last samples fall where it opens and closes.
  if (audio != nullptr)
    headless::ObserveCalls([audio](const char* call) {
      if (std::strcmp(call, "AudioOpen") == 0) audio->Open(headless::NowMicros());
      if (std::strcmp(call, "AudioClose") == 0) audio->CatchUp(headless::NowMicros());
    });

  const int code = DemoMain();
  // The observers hold references to locals of this function, so they are removed before it
  // returns.
  headless::ObserveClientPresents(nullptr);
  headless::ObserveCalls(nullptr);

  if (audio != nullptr) {
    // The final clock and the finish flag are set under one lock, so the thread's last pass
    // reaches the end of the run; End follows the join because no samples may be added after it.
    advance(true);
    synthesis.join();
    audio->End();
  }
  return code;
}

bool IsBlack(const host::Picture& picture) {
  // Only the bytes of visible pixels are compared; padding up to pitch is ignored.
  const int rowBytes = picture.width * (picture.bitsPerPixel / 8);
  for (int y = 0; y < picture.height; ++y) {
    const auto* row =
        static_cast<const std::uint8_t*>(picture.pixels) + static_cast<std::ptrdiff_t>(y) * picture.pitch;
    for (int i = 0; i < rowBytes; ++i)
      if (row[i] != 0) return false;
  }
  return true;
}

}  // namespace offline
