#include "record.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "driver/_chain.h"
#include "driver/_demo.h"
#include "png.h"
#include "presentation/_ddraw.h"

namespace render {

namespace {

// Refresh boundary k in whole milliseconds, where the headless host puts it.
constexpr std::int64_t Boundary(std::int64_t k) { return (k * 1000 + RefreshHz - 1) / RefreshHz; }

}  // namespace

int WholeRunPresents() {
  std::int64_t k = 0;  // the boundary the current scene starts at
  for (std::size_t scene = 0; scene < CSceneChain::Names.size(); ++scene) {
    const std::int64_t start = Boundary(k);
    do ++k;
    while (Boundary(k) - start <= std::int64_t{SceneSeconds} * 1000);
    ++k;  // the black frame
  }
  return static_cast<int>(k);
}

void AudioTrack::CatchUp(std::uint64_t micros) {
  const std::uint64_t target = micros * SampleRate / 1000000;
  if (target <= Frames()) return;
  const std::uint64_t missing = target - Frames();
  if (headless::AudioIsOpen()) {
    headless::PumpAudio(static_cast<int>(missing));
    const std::vector<float>& pumped = headless::Audio();
    samples_.insert(samples_.end(), pumped.begin() + static_cast<std::ptrdiff_t>(taken_), pumped.end());
    taken_ = pumped.size();
  } else {
    samples_.resize(samples_.size() + 2 * missing, 0.0f);
  }
}

RecordOutcome Record(const Options& options, FrameSink& sink, AudioTrack* audio, const std::function<bool()>& stop,
                     const std::function<void(int)>& progress) {
  headless::Config config;
  config.screen = host::ScreenMode{options.screenWidth, options.screenHeight, options.depth, RefreshHz};
  config.tick0 = options.tick0;
  config.tickReadMicros = RecordingTickReadMicros;
  config.audio = audio != nullptr;
  config.keepFrames = true;
  config.keepLastOnly = true;
  headless::Reset(config);

  const int last = options.frames ? options.frames->Last() : WholeRunPresents();
  if (options.fullscreen) {
    // Alt+Enter before the first frame, as a user would press it.
    headless::AtPresent(0, headless::Key(VK_RETURN, true, true));
    headless::AtPresent(0, headless::Key(VK_RETURN, false, true));
  }
  // Escape pending after the last wanted frame ends the run at its next pump step.
  if (last < WholeRunPresents()) headless::AtPresent(last, headless::Key(VK_ESCAPE, true));

  static const AudioTrack silence;
  RecordOutcome outcome;
  bool stopping = false;
  const auto deliver = [&](int frame) {
    if (audio != nullptr) audio->CatchUp(headless::NowMicros());
    if (progress) progress(frame);
    if (outcome.failed || frame > last || (options.frames && !options.frames->Contains(frame))) return;
    if (!sink.Frame(frame, headless::Frames().back(), audio != nullptr ? *audio : silence)) {
      outcome.failed = true;
      return;
    }
    outcome.lastFrame = frame;
  };
  // Called as present `index` begins, so the host's last client image is
  // that of the present before: frame `index`.
  headless::ObservePresents([&](const host::Picture&, int index) {
    if (index > 0) deliver(index);
    if (!stopping && (outcome.failed || (stop && stop()))) {
      stopping = true;
      outcome.interrupted = !outcome.failed;
      headless::AtPresent(index + 1, headless::Key(VK_ESCAPE, true));
    }
  });
  // The stream's first and last samples fall where it opens and closes.
  if (audio != nullptr)
    headless::ObserveCalls([audio](const char* call) {
      if (std::strcmp(call, "AudioOpen") == 0 || std::strcmp(call, "AudioClose") == 0)
        audio->CatchUp(headless::NowMicros());
    });

  LoadDirectDraw();
  RunDemo();
  FreeDirectDraw();

  outcome.presents = headless::PresentCount();
  if (outcome.presents > 0) deliver(outcome.presents);
  headless::ObservePresents(nullptr);
  headless::ObserveCalls(nullptr);
  if (!outcome.failed && !sink.Finish(outcome.lastFrame, audio != nullptr ? *audio : silence)) outcome.failed = true;
  if (outcome.failed) sink.Discard();
  return outcome;
}

std::string FolderSink::FileName(int frame) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%05d.png", frame);
  return name;
}

bool FolderSink::Frame(int frame, const headless::Presented& image, const AudioTrack&) {
  const std::string path = folder_ + "/" + FileName(frame);
  errno = 0;
  if (WritePng(path, image.clientWidth, image.clientHeight, image.rgb)) return true;
  const int cause = errno;
  // A picture cut short must not pass for a whole one.
  std::remove(path.c_str());
  error_ = "cannot write " + path + (cause != 0 ? std::string(": ") + std::strerror(cause) : std::string());
  return false;
}

}  // namespace render
