#include "record.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "driver/_chain.h"
#include "driver/_demo.h"
#include "png.h"

namespace render {

namespace {

// Refresh boundary k in whole milliseconds, where the headless host puts it.
constexpr std::int64_t Boundary(std::int64_t k) { return (k * 1000 + RefreshHz - 1) / RefreshHz; }

}  // namespace

int WholeRunPresents() {
  std::int64_t k = 0;  // the boundary the current scene starts at
  for (std::size_t scene = 0; scene < CSceneChain::Names.size(); ++scene) {
    // Boundaries round up to whole milliseconds: at 60 Hz, boundary 1 is (1000 + 59) / 60 = 17 and
    // boundary 3 is 50.
    const std::int64_t start = Boundary(k);
    // A boundary exactly at the limit still belongs to the scene. At 60 Hz and 10 seconds, a scene
    // from 0 would stop at k = 601, since boundary 600 is 10000 ms and boundary 601 is 10017.
    do ++k;
    while (Boundary(k) - start <= std::int64_t{SceneSeconds} * 1000);
    ++k;  // the black frame
  }
  return static_cast<int>(k);
}

namespace {

// A present as the host was handed it, copied out of the back buffer.
struct Shot {
  int frame = 0;
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
  host::Rect dest{};
  int clientWidth = 0;
  int clientHeight = 0;
  std::vector<std::uint8_t> pixels;  // rows packed, width x pixel size bytes
};

// Hands shots from the run's thread to the one that stretches and writes
// them, a few at a time, in a ring whose buffers are reused: nothing is
// allocated per frame once each slot has held a frame.
class ShotQueue {
 public:
  static constexpr std::size_t Depth = 6;

  // The next free slot, to fill and then Push.
  Shot& TakeEmpty() {
    std::unique_lock<std::mutex> guard(lock_);
    changed_.wait(guard, [&] { return count_ < Depth; });
    return ring_[(first_ + count_) % Depth];
  }
  void Push() {
    std::lock_guard<std::mutex> guard(lock_);
    ++count_;
    changed_.notify_all();
  }
  void Close() {
    std::lock_guard<std::mutex> guard(lock_);
    closed_ = true;
    changed_.notify_all();
  }
  // The oldest full slot, to read and then Release; null once closed and drained.
  Shot* Pop() {
    std::unique_lock<std::mutex> guard(lock_);
    changed_.wait(guard, [&] { return closed_ || count_ > 0; });
    return count_ == 0 ? nullptr : &ring_[first_];
  }
  void Release() {
    std::lock_guard<std::mutex> guard(lock_);
    first_ = (first_ + 1) % Depth;
    --count_;
    changed_.notify_all();
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::array<Shot, Depth> ring_;
  std::size_t first_ = 0;  // the oldest full slot
  std::size_t count_ = 0;  // full slots
  bool closed_ = false;
};

}  // namespace

RecordOutcome Record(const Options& options, FrameSink& sink, AudioTrack* audio, const std::function<bool()>& stop,
                     const std::function<void(int)>& progress) {
  headless::Config config;
  config.screen = host::ScreenMode{options.screenWidth, options.screenHeight, options.depth, RefreshHz};
  config.tick0 = options.tick0;
  config.audio = audio != nullptr;
  headless::Reset(offline::RecordingClock(config));

  const int last = options.frames ? options.frames->Last() : WholeRunPresents();
  if (options.fullscreen) {
    // Alt+Enter before the first frame, as a user would press it.
    headless::AtPresent(0, headless::Key(VK_RETURN, true, true));
    headless::AtPresent(0, headless::Key(VK_RETURN, false, true));
  }
  // Escape pending after the last wanted frame ends the run at its next pump step.
  if (last < WholeRunPresents()) headless::AtPresent(last, headless::Key(VK_ESCAPE, true));

  // The track reaches the end of the last frame's refresh, and teardown after it.
  if (audio != nullptr) audio->Reserve(static_cast<std::uint64_t>(last + RefreshHz) * SamplesPerRefresh);
  static AudioTrack silence;
  if (audio == nullptr) silence.End();
  AudioTrack& track = audio != nullptr ? *audio : silence;

  // Stretching and writing on a thread of its own, beside the run and its music.
  ShotQueue shots;
  std::atomic<bool> failed{false};
  std::atomic<int> lastWritten{0};
  std::thread writer([&] {
    headless::ClientImage client;
    while (Shot* shot = shots.Pop()) {
      const int bytes = shot->bitsPerPixel / 8;
      const host::Picture picture{shot->pixels.data(), shot->width, shot->height, shot->width * bytes,
                                  shot->bitsPerPixel};
      if (!failed && sink.TakePresent(shot->frame, Present(picture, shot->dest, shot->clientWidth, shot->clientHeight, client),
                                      track))
        lastWritten = shot->frame;
      else
        failed = true;
      shots.Release();
    }
  });

  RecordOutcome outcome;
  bool stopping = false;
  const auto present = [&](const host::Picture& picture, host::Rect dest, int clientWidth, int clientHeight, int index) {
    const int frame = index + 1;
    if (progress) progress(frame);
    if (!failed && frame <= last && (!options.frames || options.frames->Contains(frame))) {
      Shot& shot = shots.TakeEmpty();
      shot.frame = frame;
      shot.width = picture.width;
      shot.height = picture.height;
      shot.bitsPerPixel = picture.bitsPerPixel;
      shot.dest = dest;
      shot.clientWidth = clientWidth;
      shot.clientHeight = clientHeight;
      if (options.upscale) {
        // The picture whole, at its multiple, in a frame of the asked size.
        const Upscale& u = *options.upscale;
        shot.dest = host::Rect{u.left, u.top, picture.width * u.multiple, picture.height * u.multiple};
        shot.clientWidth = u.width;
        shot.clientHeight = u.height;
      }
      const std::size_t row = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.bitsPerPixel / 8);
      shot.pixels.resize(row * static_cast<std::size_t>(picture.height));
      for (int y = 0; y < picture.height; ++y)
        std::memcpy(shot.pixels.data() + row * static_cast<std::size_t>(y),
                    static_cast<const std::uint8_t*>(picture.pixels) + static_cast<std::ptrdiff_t>(y) * picture.pitch, row);
      shots.Push();
    }
    if (!stopping && (failed || (stop && stop()))) {
      stopping = true;
      outcome.interrupted = !failed;
      headless::AtPresent(index + 1, headless::Key(VK_ESCAPE, true));
    }
  };
  offline::RunProgram(present, audio);
  shots.Close();
  writer.join();
  outcome.presents = headless::PresentCount();
  outcome.lastFrame = lastWritten;
  outcome.failed = failed;
  if (!outcome.failed && !sink.Finish(outcome.lastFrame, track)) outcome.failed = true;
  if (outcome.failed) sink.Discard();
  return outcome;
}

std::string FolderSink::FileName(int frame) {
  char name[32];
  // The 5 is a minimum width: 7 gives frame-00007.png, while 1000000 takes all its seven digits.
  std::snprintf(name, sizeof name, "frame-%05d.png", frame);
  return name;
}

bool FolderSink::Frame(int frame, const headless::Presented& image, const AudioTrack&) {
  // Overwritten on each call, so error_ tells how the latest write went.
  error_ = WritePng(folder_ + "/" + FileName(frame), image.clientWidth, image.clientHeight, image.rgb);
  return error_.empty();
}

}  // namespace render
