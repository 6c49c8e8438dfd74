#include "encoder.h"

#include "driver/_demo.h"
#include "yuv.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

extern char** environ;

namespace render {

namespace {

// What a signal handler may touch: the encoder to end and the file to remove.
std::atomic<int> runningEncoder{0};
std::atomic<bool> partialClaimed{false};
char claimedPartial[4096];

// GIF counts delays in hundredths of a second: at 60 frames a second two
// each (50 a second), else the step's time rounded.
int GifDelay(int step) { return std::max(2, (100 * step + RefreshHz / 2) / RefreshHz); }

std::string Busy(const std::string& path) {
  return "another demo-render is writing '" + path + "'; wait for it to finish or choose another --out";
}

// A descriptor moved above the standard three and ffmpeg's audio pipe (3),
// closed in the child unless passed on by a dup.
int HighFd(int fd) {
  const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
  ::close(fd);
  return high;
}

bool Pipe(int& readEnd, int& writeEnd) {
  int fds[2];
  if (::pipe(fds) != 0) return false;
  readEnd = HighFd(fds[0]);
  writeEnd = HighFd(fds[1]);
  return readEnd >= 0 && writeEnd >= 0;
}

void AddCodec(std::vector<std::string>& args, const Options& options, bool audio) {
  const auto add = [&](std::initializer_list<const char*> items) { args.insert(args.end(), items.begin(), items.end()); };
  const bool high = options.quality == Quality::High;
  // BT.709, limited range, tagged so; 4:2:0 is what browsers and phones play.
  const auto yuv = {"-pix_fmt", options.chroma == 444 ? "yuv444p" : "yuv420p", "-colorspace", "bt709",
                    "-color_primaries", "bt709", "-color_trc", "bt709"};
  switch (options.output) {
    case Output::Mp4:
    case Output::Mkv:
      if (options.quality == Quality::Lossless) {
        // FFV1 keeps RGB as drawn, each frame on its own with a checksum on
        // every slice: an archive format that any ffmpeg decodes.
        add({"-c:v", "ffv1", "-level", "3", "-g", "1", "-slices", "4", "-slicecrc", "1", "-pix_fmt", "bgr0"});
      } else {
        add({"-c:v", "libx264", "-preset", high ? "slow" : "veryfast", "-crf", high ? "12" : "20"});
        args.insert(args.end(), yuv.begin(), yuv.end());
      }
      if (audio && options.output == Output::Mp4) add({"-c:a", "aac", "-b:a", high ? "320k" : "192k"});
      if (audio && options.output == Output::Mkv) add({"-c:a", "flac"});
      if (options.output == Output::Mp4) add({"-movflags", "+faststart", "-f", "mp4"});
      else add({"-f", "matroska"});
      break;
    case Output::Webm:
      if (high)
        add({"-c:v", "libvpx-vp9", "-deadline", "good", "-cpu-used", "4", "-row-mt", "1", "-crf", "15", "-b:v", "0"});
      else
        add({"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-row-mt", "1", "-crf", "30", "-b:v", "0"});
      args.insert(args.end(), yuv.begin(), yuv.end());
      if (audio) add({"-c:a", "libopus", "-b:a", high ? "256k" : "160k"});
      add({"-f", "webm"});
      break;
    case Output::Gif:
      add({"-loop", "0", "-f", "gif"});
      break;
    case Output::Webp:
      add({"-c:v", "libwebp_anim", "-pix_fmt", "yuv420p", "-lossless", "0", "-compression_level", "6", "-quality",
           high ? "90" : "60", "-loop", "0", "-f", "webp"});
      break;
    case Output::Folder:
      break;
  }
}

}  // namespace

FrameFormat FormatFor(const Options& options) {
  if (!IsVideo(options.output) || options.quality == Quality::Lossless) return FrameFormat::Rgb24;
  return options.chroma == 444 ? FrameFormat::Yuv444 : FrameFormat::Yuv420;
}

std::pair<int, int> EncodedSize(const Options& options, int width, int height) {
  if (FormatFor(options) != FrameFormat::Yuv420) return {width, height};
  return {width + (width & 1), height + (height & 1)};
}

std::vector<std::string> EncoderArguments(const Options& options, const std::string& ffmpeg, int width, int height,
                                          bool audio, const std::string& videoIn, const std::string& audioIn,
                                          const std::string& out) {
  const FrameFormat format = FormatFor(options);
  const auto [encodedWidth, encodedHeight] = EncodedSize(options, width, height);
  const std::string size = std::to_string(encodedWidth) + "x" + std::to_string(encodedHeight);
  // Every step-th frame of the run, played at the run's pace; a GIF's at
  // its delays (GifDelay), which are whole hundredths: its frames come in
  // at that rate, as retiming them later would drop or repeat some.
  const int step = options.frames ? options.frames->Step() : 1;
  const std::string rate = options.output == Output::Gif ? "100/" + std::to_string(GifDelay(step))
                                                         : std::to_string(RefreshHz) + "/" + std::to_string(step);
  const char* pixels = format == FrameFormat::Rgb24 ? "rgb24" : format == FrameFormat::Yuv444 ? "yuv444p" : "yuv420p";
  std::vector<std::string> args = {ffmpeg, "-hide_banner", "-nostdin", "-loglevel", "error", "-y",
                                   "-probesize", "32", "-analyzeduration", "0", "-f", "rawvideo", "-pix_fmt", pixels,
                                   "-video_size", size, "-framerate", rate, "-thread_queue_size", "64"};
  if (format != FrameFormat::Rgb24) args.insert(args.end(), {"-color_range", "tv", "-colorspace", "bt709"});
  args.insert(args.end(), {"-i", videoIn});
  if (audio)
    // Raw input needs no probing; a probe would wait for seconds of sound
    // that the run has not made yet, while we wait to hand over a frame.
    args.insert(args.end(), {"-probesize", "32", "-analyzeduration", "0", "-f", "f32le", "-ar",
                             std::to_string(SampleRate), "-ac", "2", "-thread_queue_size", "64", "-i", audioIn});
  if (options.output == Output::Gif)
    // One palette for the whole picture, made from what changes.
    args.insert(args.end(),
                {"-vf", "split[a][b];[a]palettegen=stats_mode=diff[p];[b][p]paletteuse=dither=bayer:bayer_scale=4"});
  AddCodec(args, options, audio);
  args.push_back(out);
  return args;
}

std::string PartialPath(const std::string& out) {
  const std::filesystem::path path(out);
  std::string name = path.filename().string();
  name.insert(0, 1, '.');
  name += ".part";
  return (path.parent_path() / name).string();
}

Claim ClaimOutput(const std::string& path, bool folder, int& fd, std::string& error) {
  fd = -1;
  if (folder) {
    const int dir = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
      error = "cannot write to output folder '" + path + "': " + std::strerror(errno);
      return Claim::Unwritable;
    }
    if (::flock(dir, LOCK_EX | LOCK_NB) != 0) {
      ::close(dir);
      error = Busy(path);
      return Claim::Busy;
    }
    fd = dir;
    return Claim::Ours;
  }
  const std::string partial = PartialPath(path);
  // Each pass either takes a file it made, or removes one nobody holds and
  // tries again; a file renamed or removed under us is let go.
  for (int attempt = 0; attempt < 100; ++attempt) {
    bool made = true;
    int f = ::open(partial.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (f < 0 && errno == EEXIST) {
      made = false;
      f = ::open(partial.c_str(), O_RDWR | O_CLOEXEC);
      if (f < 0 && errno == ENOENT) continue;
    }
    if (f < 0) {
      error = "cannot write '" + path + "': " + std::strerror(errno);
      return Claim::Unwritable;
    }
    if (::flock(f, LOCK_EX | LOCK_NB) != 0) {
      ::close(f);
      error = Busy(path);
      return Claim::Busy;
    }
    struct stat held {};
    struct stat named {};
    const bool current = ::fstat(f, &held) == 0 && ::stat(partial.c_str(), &named) == 0 &&
                         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
    if (current && made) {
      fd = f;
      return Claim::Ours;
    }
    if (current) ::unlink(partial.c_str());  // a killed run's
    ::close(f);
  }
  error = "cannot take '" + partial + "': other runs keep replacing it";
  return Claim::Busy;
}

void AbandonEncoderNow() {
  const int pid = runningEncoder.load();
  if (pid > 0) ::kill(pid, SIGKILL);
  if (partialClaimed.load()) ::unlink(claimedPartial);
}

std::string FindFfmpeg() {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t colon = std::min(dirs.find(':', start), dirs.size());
    const std::string dir = dirs.substr(start, colon - start);
    const std::string candidate = (dir.empty() ? "." : dir) + "/ffmpeg";
    struct stat info {};
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    start = colon + 1;
  }
  return {};
}

EncoderSink::EncoderSink(const Options& options, std::string ffmpeg)
    : options_(options),
      ffmpeg_(std::move(ffmpeg)),
      withAudio_(IsVideo(options.output) && options.audio),
      wholeRun_(IsVideo(options.output) && !options.frames),
      partial_(PartialPath(options.out)) {}

EncoderSink::~EncoderSink() { Discard(); }

Claim EncoderSink::ClaimOutput(std::string& error) {
  const Claim claim = render::ClaimOutput(options_.out, false, claimFd_, error);
  if (claim != Claim::Ours) {
    partial_.clear();  // not ours to remove
    return claim;
  }
  if (partial_.size() < sizeof claimedPartial) {
    std::memcpy(claimedPartial, partial_.c_str(), partial_.size() + 1);
    partialClaimed = true;
  }
  return claim;
}

double EncoderSink::PlayingSeconds() const {
  const int step = options_.frames ? options_.frames->Step() : 1;
  if (options_.output == Output::Gif) return framesWritten_ * GifDelay(step) / 100.0;
  return static_cast<double>(framesWritten_) * step / RefreshHz;
}

bool EncoderSink::FailStopped() {
  ReapStopped();
  return Fail("ffmpeg stopped: " + EncoderMessage());
}

bool EncoderSink::Fail(const std::string& what) {
  error_ = what;
  return false;
}

bool EncoderSink::Start(int width, int height) {
  width_ = width;
  height_ = height;
  format_ = FormatFor(options_);
  const auto [paddedWidth, paddedHeight] = EncodedSize(options_, width, height);
  if (paddedWidth != width || paddedHeight != height)
    padding_ = std::to_string(width) + " x " + std::to_string(height) + " padded to " + std::to_string(paddedWidth) +
               " x " + std::to_string(paddedHeight);
  // Sized once: the frames that follow convert into it.
  if (format_ == FrameFormat::Yuv420) yuv_.resize(Yuv420Bytes(width, height));
  if (format_ == FrameFormat::Yuv444) yuv_.resize(static_cast<std::size_t>(width) * height * 3);

  int videoRead = -1;
  int audioRead = -1;
  if (!Pipe(videoRead, videoFd_) || (withAudio_ && !Pipe(audioRead, audioFd_)))
    return Fail(std::string("cannot make a pipe: ") + std::strerror(errno));
  std::FILE* log = std::tmpfile();
  if (log == nullptr) return Fail(std::string("cannot make a temporary file: ") + std::strerror(errno));
  logFd_ = HighFd(::dup(::fileno(log)));
  std::fclose(log);

  // Videos arrive as planes made here, beside the run, rather than in the
  // encoder's process; animated pictures and lossless video as RGB.
  std::vector<std::string> args =
      EncoderArguments(options_, ffmpeg_, width, height, withAudio_, "pipe:0", "pipe:3", partial_);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, videoRead, 0);
  if (withAudio_) posix_spawn_file_actions_adddup2(&actions, audioRead, 3);
  posix_spawn_file_actions_adddup2(&actions, logFd_, 1);
  posix_spawn_file_actions_adddup2(&actions, logFd_, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A group of its own: Ctrl+C reaches only us, and we close the video so
  // that it plays up to where it stopped.
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, ffmpeg_.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(videoRead);
  if (audioRead >= 0) ::close(audioRead);
  if (spawned != 0) return Fail("cannot start " + ffmpeg_ + ": " + std::strerror(spawned));
  pid_ = pid;
  runningEncoder = pid;
  // Bigger pipes: fewer switches between us and the encoder per frame.
  ::fcntl(videoFd_, F_SETPIPE_SZ, 1 << 20);
  for (int fd : {videoFd_, audioFd_})
    if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  return true;
}

bool EncoderSink::EncoderStopped() {
  struct stat info {};
  if (logFd_ >= 0 && ::fstat(logFd_, &info) == 0 && info.st_size > 0) return true;  // it reports errors only
  int status = 0;
  if (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
    exitStatus_ = status;
    pid_ = 0;
    runningEncoder = 0;
    return true;
  }
  return false;
}

bool EncoderSink::Send(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n > 0) {
      p += n;
      size -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    // Full: wait for room. An encoder that failed (a full disk, say) may
    // wait for our other pipe instead of reading this one, so look at it
    // whenever the wait is long.
    pollfd ready{fd, POLLOUT, 0};
    if (::poll(&ready, 1, 200) == 0 && EncoderStopped()) return false;
  }
  return true;
}

std::string EncoderSink::EncoderMessage() const {
  std::string text;
  if (logFd_ >= 0) {
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::pread(logFd_, buffer, sizeof buffer, static_cast<off_t>(text.size()))) > 0)
      text.append(buffer, static_cast<std::size_t>(n));
  }
  // It prints errors only, a reason often over two lines ("Error
  // initializing output stream 0:1 -- " and the cause): all of them, on
  // one line, a line repeated once.
  std::string message;
  std::string previous;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
    std::string line = text.substr(start, end - start);
    line.erase(0, std::min(line.size(), line.find_first_not_of(' ')));
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!line.empty() && line != previous && line.rfind("Last message repeated", 0) != 0) {
      if (!message.empty()) message += message.back() == '-' ? " " : "; ";
      message += line;
      previous = line;
    }
    start = end + 1;
  }
  if (!message.empty()) return message;
  if (WIFEXITED(exitStatus_)) return "it exited with code " + std::to_string(WEXITSTATUS(exitStatus_)) + " and no message";
  if (WIFSIGNALED(exitStatus_)) return std::string("it was ended by ") + strsignal(WTERMSIG(exitStatus_));
  return "no message";
}

bool EncoderSink::WriteAudio(const AudioTrack& audio, std::uint64_t untilFrame) {
  if (audioFd_ < 0 || untilFrame <= audioWritten_) return true;
  const std::uint64_t offset = static_cast<std::uint64_t>(startFrame_) * SamplesPerRefresh;
  samples_.clear();
  const std::uint64_t got = audio.Read(offset + audioWritten_, offset + untilFrame, samples_);
  if (got == 0) return true;
  if (!Send(audioFd_, samples_.data(), samples_.size() * sizeof(float))) return false;
  audioWritten_ += got;
  return true;
}

namespace {

// The frame as it goes to the encoder: `rgb` itself, or its planes in
// `yuv`, from one pixel a block where the frame is made of blocks.
const std::uint8_t* Encoded(FrameFormat format, const std::vector<std::uint8_t>& rgb, int width, int height,
                            const std::optional<BlockLayout>& blocks, std::vector<std::uint8_t>& yuv,
                            std::size_t& bytes) {
  switch (format) {
    case FrameFormat::Yuv420:
      if (blocks) BlocksToYuv420(rgb.data(), width, height, *blocks, yuv.data());
      else ToYuv420(rgb.data(), width, height, yuv.data());
      break;
    case FrameFormat::Yuv444:
      ToYuv444(rgb.data(), width, height, yuv.data());
      break;
    case FrameFormat::Rgb24:
      bytes = rgb.size();
      return rgb.data();
  }
  bytes = yuv.size();
  return yuv.data();
}

}  // namespace

std::optional<BlockLayout> BlocksOf(host::Rect d, int clientWidth, int clientHeight) {
  // A whole multiple of the back buffer: the window at its default size, an upscale.
  if (d.width <= 0 || d.width % BackWidth != 0 || d.height != d.width / BackWidth * BackHeight) return std::nullopt;
  const BlockLayout blocks{d.x, d.y, d.width / BackWidth, BackWidth, BackHeight};
  if (!ConvertsAsBlocks(blocks, clientWidth, clientHeight)) return std::nullopt;
  return blocks;
}

std::optional<BlockLayout> BlocksOf(const headless::Presented& image) {
  return BlocksOf(image.dest, image.clientWidth, image.clientHeight);
}

bool EncoderSink::Begin(int frame, int clientWidth, int clientHeight, const AudioTrack& audio) {
  if (pid_ < 0) {
    startFrame_ = wholeRun_ ? 0 : frame;
    if (!Start(clientWidth, clientHeight)) return false;
    if (wholeRun_) {
      // The client area before the first present: the window's black background.
      const std::vector<std::uint8_t> black(static_cast<std::size_t>(width_) * height_ * 3, 0);
      std::size_t bytes = 0;
      const std::uint8_t* data = Encoded(format_, black, width_, height_, std::nullopt, yuv_, bytes);
      if (!SendFrame(data, bytes)) return false;
    }
  }
  if (clientWidth != width_ || clientHeight != height_) return Fail("the client area changed size during the run");
  // The sound up to the end of this frame's refresh goes before its
  // pictures: ffmpeg opens its inputs one after the other and, having read
  // the first frame, waits for more than one refresh of sound before it
  // reads pictures again, while a frame larger than the video pipe waits
  // for it to read them.
  if (!WriteAudio(audio, static_cast<std::uint64_t>(frame + 1 - startFrame_) * SamplesPerRefresh)) return FailStopped();
  return true;
}

bool EncoderSink::SendFrame(const std::uint8_t* data, std::size_t bytes) {
  if (!Send(videoFd_, data, bytes)) return FailStopped();
  ++framesWritten_;
  return true;
}

bool EncoderSink::TakePresent(int frame, const Present& present, const AudioTrack& audio) {
  const std::optional<BlockLayout> blocks =
      FormatFor(options_) == FrameFormat::Yuv420 ? BlocksOf(present.dest, present.clientWidth, present.clientHeight)
                                                 : std::nullopt;
  if (!blocks || !TakesBackBuffer(present.picture, *blocks) || !BackBufferIsQuicker(blocks->multiple))
    return Frame(frame, present.Client(), audio);
  if (!Begin(frame, present.clientWidth, present.clientHeight, audio)) return false;
  BackBufferToYuv420(present.picture, width_, height_, *blocks, yuv_.data());
  return SendFrame(yuv_.data(), yuv_.size());
}

bool EncoderSink::Frame(int frame, const headless::Presented& image, const AudioTrack& audio) {
  if (!Begin(frame, image.clientWidth, image.clientHeight, audio)) return false;
  std::size_t bytes = 0;
  const std::uint8_t* data = Encoded(format_, image.rgb, width_, height_, BlocksOf(image), yuv_, bytes);
  return SendFrame(data, bytes);
}

void EncoderSink::Reap(bool kill) {
  if (videoFd_ >= 0) ::close(videoFd_);
  if (audioFd_ >= 0) ::close(audioFd_);
  videoFd_ = audioFd_ = -1;
  if (pid_ > 0) {
    if (kill) ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    exitStatus_ = status;
    pid_ = 0;  // reaped: not started again
    runningEncoder = 0;
  }
}

void EncoderSink::ReapStopped() {
  if (videoFd_ >= 0) ::close(videoFd_);
  if (audioFd_ >= 0) ::close(audioFd_);
  videoFd_ = audioFd_ = -1;
  for (int i = 0; i < 500 && pid_ > 0; ++i) {  // 5 s
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      exitStatus_ = status;
      pid_ = 0;
      runningEncoder = 0;
    } else if (done < 0 && errno != EINTR) {
      break;
    } else {
      ::usleep(10000);
    }
  }
  Reap(true);
}

bool EncoderSink::Finish(int lastFrame, const AudioTrack& audio) {
  if (pid_ < 0) return Fail("no frame was recorded");
  if (pid_ > 0 && audioFd_ >= 0) {
    // The track runs to the end of the last frame; what the run did not
    // reach (after the music closed) is silence.
    const std::uint64_t until = static_cast<std::uint64_t>(lastFrame + 1 - startFrame_) * SamplesPerRefresh;
    if (!WriteAudio(audio, until)) {
      return FailStopped();
    }
    const std::vector<float> silence(2 * (until - std::min(until, audioWritten_)), 0.0f);
    if (!silence.empty() && !Send(audioFd_, silence.data(), silence.size() * sizeof(float))) {
      return FailStopped();
    }
    audioWritten_ = until;
  }
  Reap(false);
  if (!WIFEXITED(exitStatus_) || WEXITSTATUS(exitStatus_) != 0) return Fail("ffmpeg failed: " + EncoderMessage());
  // Once renamed, the name is free for another run's `.part`: a signal from
  // here on must not remove it.
  partialClaimed = false;
  if (std::rename(partial_.c_str(), options_.out.c_str()) != 0)
    return Fail("cannot write " + options_.out + ": " + std::strerror(errno));
  partial_.clear();
  if (claimFd_ >= 0) ::close(claimFd_);
  claimFd_ = -1;
  return true;
}

void EncoderSink::Discard() {
  Reap(true);
  partialClaimed = false;
  if (!partial_.empty() && claimFd_ >= 0) ::unlink(partial_.c_str());
  partial_.clear();
  if (claimFd_ >= 0) ::close(claimFd_);
  claimFd_ = -1;
  if (logFd_ >= 0) ::close(logFd_);
  logFd_ = -1;
}

}  // namespace render
