// Videos and animated pictures through an ffmpeg process fed over pipes:
// RGB frames on its standard input, the music as 32-bit float stereo on a
// second pipe. POSIX only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "record.h"
#include "yuv.h"

namespace render {

// How frames go to the encoder: RGB for what is lossless or has no chroma
// (animated pictures), else the video's own planes, made here.
enum class FrameFormat { Rgb24, Yuv420, Yuv444 };
FrameFormat FormatFor(const Options& options);

// The size frames of width x height go to the encoder at: 4:2:0 needs even
// sizes, an odd row or column padded with black.
std::pair<int, int> EncodedSize(const Options& options, int width, int height);

// The blocks a client frame shows the back buffer as, when its 4:2:0 planes
// can be made from one pixel a block (BlocksToYuv420); none when the frame
// is stretched by another factor (--screen, --fullscreen) or its blocks
// would share a chroma sample (an odd multiple or place).
std::optional<BlockLayout> BlocksOf(host::Rect dest, int clientWidth, int clientHeight);
std::optional<BlockLayout> BlocksOf(const headless::Presented& image);

// ffmpeg's whole command line for `options`' output: video frames of
// width x height (as FormatFor gives them) read from `videoIn`, the music
// (with `audio`) as 32-bit float stereo from `audioIn`, written to `out`.
std::vector<std::string> EncoderArguments(const Options& options, const std::string& ffmpeg, int width, int height,
                                          bool audio, const std::string& videoIn, const std::string& audioIn,
                                          const std::string& out);

// The ffmpeg on PATH, or empty.
std::string FindFfmpeg();

// What claiming an output found.
enum class Claim { Ours, Busy, Unwritable };

// Locks an output for this run alone: a folder by its own descriptor, a
// file by its hidden `.NAME.part` beside it, which is what ffmpeg writes.
// A `.part` that no live run holds was left by one that was killed: it is
// removed and made afresh, so that an encoder still closing it writes into
// a file no longer in the folder. The lock goes with the descriptor, so a
// killed run's lock is gone at once. `fd` is the descriptor to keep open;
// `error` says why on Busy and Unwritable.
Claim ClaimOutput(const std::string& path, bool folder, int& fd, std::string& error);

// The hidden file a video is written to until it is whole: DIR/.NAME.part.
std::string PartialPath(const std::string& out);

// Async-signal-safe: ends the running encoder at once and removes its
// `.part`. For a signal that must end the program before the video can be
// closed.
void AbandonEncoderNow();

class EncoderSink : public FrameSink {
 public:
  // A video carries the run's audio track unless told not to. A video of the
  // whole run (no frame list) starts at the program's start, with the black
  // client area before the first present as its first frame, so that sound
  // and pictures keep the run's own timing; otherwise it starts at the first
  // frame.
  EncoderSink(const Options& options, std::string ffmpeg);
  ~EncoderSink() override;

  // Claims the output (see ClaimOutput) before any work.
  Claim ClaimOutput(std::string& error);

  // A 4:2:0 frame of blocks is converted from the back buffer, its client
  // image not painted; every other frame goes to Frame.
  bool TakePresent(int frame, const Present& present, const AudioTrack& audio) override;
  bool Frame(int frame, const headless::Presented& image, const AudioTrack& audio) override;
  bool Finish(int lastFrame, const AudioTrack& audio) override;
  void Discard() override;

  int VideoFrames() const { return framesWritten_; }
  // How long what was written plays: a GIF's frames at their whole
  // hundredths of a second, anything else at 60 / step frames a second.
  double PlayingSeconds() const;
  // "640 x 375 padded to 640 x 376" when an odd size was padded, else empty.
  const std::string& Padding() const { return padding_; }

 private:
  bool Start(int width, int height);
  // Before a frame's pictures: the encoder started (and the black client
  // before a whole run) at the first, the size checked, the frame's sound.
  bool Begin(int frame, int clientWidth, int clientHeight, const AudioTrack& audio);
  bool SendFrame(const std::uint8_t* data, std::size_t bytes);
  bool WriteAudio(const AudioTrack& audio, std::uint64_t untilFrame);
  bool Fail(const std::string& what);
  // Fails once ffmpeg has stopped taking data, with what it said.
  bool FailStopped();
  bool Send(int fd, const void* data, std::size_t size);
  bool EncoderStopped();
  std::string EncoderMessage() const;
  // Closes our pipes and waits for the encoder; `kill`: after a failure.
  void Reap(bool kill);
  // Closes our pipes and gives the encoder a few seconds to exit by
  // itself, so that its message is whole; then kills it.
  void ReapStopped();

  Options options_;
  std::string ffmpeg_;
  const bool withAudio_;
  const bool wholeRun_;
  std::string partial_;  // what ffmpeg writes until the video is whole
  int pid_ = -1;
  int videoFd_ = -1;
  int audioFd_ = -1;
  int logFd_ = -1;
  int claimFd_ = -1;  // holds the lock on partial_
  int width_ = 0;
  int height_ = 0;
  int startFrame_ = 0;              // present shown as the video's first frame (0: the black client)
  std::uint64_t audioWritten_ = 0;  // sample frames of the track handed over, from startFrame_'s time
  int framesWritten_ = 0;
  std::string padding_;
  int exitStatus_ = 0;
  std::vector<float> samples_;  // the next part of the track to hand over
  FrameFormat format_ = FrameFormat::Rgb24;
  std::vector<std::uint8_t> yuv_;  // a video frame as it goes to the encoder, sized once
};

}  // namespace render
