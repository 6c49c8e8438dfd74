// A lossless recording read back and compared, frame by frame, with the
// run that made it: FFV1 in a .mkv, or a folder of PNG pictures, decoded by
// ffmpeg to RGB. POSIX only.
#pragma once

#include <string>
#include <vector>

#include "record.h"

namespace render {

class CheckSink : public FrameSink {
 public:
  // `options.out` is the recording; the other options are those it was made with.
  CheckSink(const Options& options, std::string ffmpeg);
  ~CheckSink() override;

  // The recording is there and holds frames of one size; else `error` says why.
  bool Open(std::string& error);

  // Compares `image` with the recording's next frame. False only when the
  // recording cannot be read; a frame that differs is counted and the run goes on.
  bool Frame(int frame, const headless::Presented& image, const AudioTrack& audio) override;
  // The recording has no frame beyond the last.
  bool Finish(int lastFrame, const AudioTrack& audio) override;

  int Compared() const { return compared_; }
  int Differing() const { return differing_; }
  // "frame 1325 differs in 1200 of 256000 pixels, the first at 12, 40", or empty.
  const std::string& FirstDifference() const { return firstDifference_; }
  // The recording's frame size.
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  bool Start();
  bool ReadFrame();
  // The recording ended before `frame`.
  bool Fail(int frame);
  void Compare(int frame, const std::vector<std::uint8_t>& rgb);
  void Stop();

  Options options_;
  std::string ffmpeg_;
  bool folder_;
  int width_ = 0;
  int height_ = 0;
  int pid_ = -1;
  int readFd_ = -1;
  int compared_ = 0;
  int differing_ = 0;
  std::string firstDifference_;
  std::vector<std::uint8_t> decoded_;  // one frame of the recording, sized once
};

}  // namespace render
