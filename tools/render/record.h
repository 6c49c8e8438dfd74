// The whole run, recorded: the program's own driver on the headless host,
// with a clock on which every frame fits one refresh, as on a real screen.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "headless_host.h"
#include "offline_runner.h"
#include "options.h"

namespace render {

inline constexpr int RefreshHz = 60;
inline constexpr int SampleRate = offline::SampleRate;
inline constexpr int SamplesPerRefresh = SampleRate / RefreshHz;

// Presents of a whole run on the recording clock, from the driver's timing
// rules: a scene that starts at a refresh boundary presents a frame at each
// following boundary until one lies more than its 17 s after its start, then
// its black frame; the next scene starts at that boundary.
int WholeRunPresents();

// The track a recording's sound is written from.
using offline::AudioTrack;

// A present on its way to a sink: the back buffer as the host was handed it
// and where the client area shows it. The client image is painted only
// when a sink asks for it.
class Present {
 public:
  Present(const host::Picture& shown, host::Rect where, int width, int height, headless::ClientImage& painter)
      : picture(shown), dest(where), clientWidth(width), clientHeight(height), painter_(painter) {}
  const host::Picture& picture;
  const host::Rect dest;
  const int clientWidth;
  const int clientHeight;
  // Whether a sink has asked for the client image.
  bool Painted() const { return painted_ != nullptr; }
  // The client image, painted on the first call.
  const headless::Presented& Client() const {
    if (painted_ == nullptr) painted_ = &painter_.Paint(picture, dest, clientWidth, clientHeight);
    return *painted_;
  }

 private:
  headless::ClientImage& painter_;
  mutable const headless::Presented* painted_ = nullptr;
};

// Where recorded frames go. Its calls come one at a time, not from the run's thread.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  // What the recorder hands over: by default the client image, to Frame. A
  // sink that can use the back buffer itself overrides it.
  virtual bool TakePresent(int frame, const Present& present, const AudioTrack& audio) {
    return Frame(frame, present.Client(), audio);
  }
  // Present `frame` (from 1) as the client area shows it. False when it
  // cannot be written; `Error()` then says why in one line.
  virtual bool Frame(int frame, const headless::Presented& image, const AudioTrack& audio) = 0;
  // After the last frame; `lastFrame` is the last one handed over (0: none).
  virtual bool Finish(int lastFrame, const AudioTrack& audio) = 0;
  // Removes what was written, after a failure.
  virtual void Discard() {}
  const std::string& Error() const { return error_; }

 protected:
  std::string error_;
};

struct RecordOutcome {
  int presents = 0;     // presents the run made
  int lastFrame = 0;    // the last frame handed to the sink
  bool interrupted = false;
  bool failed = false;
};

// Runs the demonstration on the headless host exactly as the program does
// (the driver's own DemoMain, through the offline runner) and hands `sink`
// each presented frame that `options.frames` holds (all without a list).
// The run stops after the last wanted frame, or after the frame at which
// `stop()` first answers true, as if Escape had been pressed. `audio`, when
// given, follows the
// run's clock. `progress(frame)` is called for every present. The run, the
// music synthesis and the stretching and writing of frames go on in three
// threads.
RecordOutcome Record(const Options& options, FrameSink& sink, AudioTrack* audio, const std::function<bool()>& stop,
                     const std::function<void(int)>& progress);

// Numbered pictures in a folder: DIR/frame-00001.png, ...
class FolderSink : public FrameSink {
 public:
  explicit FolderSink(std::string folder) : folder_(std::move(folder)) {}
  bool Frame(int frame, const headless::Presented& image, const AudioTrack& audio) override;
  bool Finish(int, const AudioTrack&) override { return true; }
  static std::string FileName(int frame);

 private:
  std::string folder_;
};

}  // namespace render
