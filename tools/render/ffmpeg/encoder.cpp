#include "encoder.h"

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

void AddCodec(std::vector<std::string>& args, Output output, bool audio) {
  const auto add = [&](std::initializer_list<const char*> items) { args.insert(args.end(), items.begin(), items.end()); };
  // 4:2:0 in BT.709, limited range, tagged so: what browsers and phones play.
  const auto yuv = {"-pix_fmt", "yuv420p", "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709"};
  switch (output) {
    case Output::Mp4:
      add({"-c:v", "libx264", "-preset", "veryfast", "-crf", "20"});
      args.insert(args.end(), yuv.begin(), yuv.end());
      if (audio) add({"-c:a", "aac", "-b:a", "192k"});
      add({"-movflags", "+faststart", "-f", "mp4"});
      break;
    case Output::Mkv:
      add({"-c:v", "libx264", "-preset", "veryfast", "-crf", "20"});
      args.insert(args.end(), yuv.begin(), yuv.end());
      if (audio) add({"-c:a", "flac"});
      add({"-f", "matroska"});
      break;
    case Output::Webm:
      add({"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-row-mt", "1", "-crf", "30", "-b:v", "0"});
      args.insert(args.end(), yuv.begin(), yuv.end());
      if (audio) add({"-c:a", "libopus", "-b:a", "160k"});
      add({"-f", "webm"});
      break;
    case Output::Gif:
      add({"-loop", "0", "-f", "gif"});
      break;
    case Output::Webp:
      add({"-c:v", "libwebp_anim", "-pix_fmt", "yuv420p", "-lossless", "0", "-compression_level", "6", "-quality", "60", "-loop", "0", "-f", "webp"});
      break;
    case Output::Folder:
      break;
  }
}

}  // namespace

void ToYuv420(const std::vector<std::uint8_t>& rgb, int width, int height, std::vector<std::uint8_t>& yuv) {
  // BT.709 in limited range, 16.16 fixed point: Y = 16 + 219/255 (0.2126 R
  // + 0.7152 G + 0.0722 B), Cb and Cr 128 + 224/255 of the colour
  // differences, each chroma sample from the mean of its 2 x 2 pixels.
  // Pixels beyond an odd edge are black.
  const int w = width + (width & 1);
  const int h = height + (height & 1);
  yuv.assign(static_cast<std::size_t>(w) * h * 3 / 2, 0);
  std::uint8_t* ys = yuv.data();
  std::uint8_t* us = ys + static_cast<std::size_t>(w) * h;
  std::uint8_t* vs = us + static_cast<std::size_t>(w / 2) * (h / 2);
  const auto at = [&](int x, int y, int c) -> std::int32_t {
    return x < width && y < height ? rgb[(static_cast<std::size_t>(y) * width + x) * 3 + c] : 0;
  };
  for (int y = 0; y < h; y += 2) {
    for (int x = 0; x < w; x += 2) {
      std::int32_t r4 = 0, g4 = 0, b4 = 0;
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
          const std::int32_t r = at(x + dx, y + dy, 0), g = at(x + dx, y + dy, 1), b = at(x + dx, y + dy, 2);
          ys[static_cast<std::size_t>(y + dy) * w + x + dx] =
              static_cast<std::uint8_t>((11966 * r + 40254 * g + 4064 * b + (16 << 16) + (1 << 15)) >> 16);
          r4 += r;
          g4 += g;
          b4 += b;
        }
      const std::size_t c = static_cast<std::size_t>(y / 2) * (w / 2) + x / 2;
      us[c] = static_cast<std::uint8_t>((-6597 * r4 - 22187 * g4 + 28784 * b4 + (128 << 18) + (1 << 17)) >> 18);
      vs[c] = static_cast<std::uint8_t>((28784 * r4 - 26148 * g4 - 2636 * b4 + (128 << 18) + (1 << 17)) >> 18);
    }
  }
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
  // 4:2:0 needs even sizes: an odd row or column is padded with black.
  const int paddedWidth = width + (width & 1);
  const int paddedHeight = height + (height & 1);
  const bool yuv = IsVideo(options_.output);
  if (yuv && (paddedWidth != width || paddedHeight != height))
    padding_ = std::to_string(width) + " x " + std::to_string(height) + " padded to " + std::to_string(paddedWidth) +
               " x " + std::to_string(paddedHeight);

  int videoRead = -1;
  int audioRead = -1;
  if (!Pipe(videoRead, videoFd_) || (withAudio_ && !Pipe(audioRead, audioFd_)))
    return Fail(std::string("cannot make a pipe: ") + std::strerror(errno));
  std::FILE* log = std::tmpfile();
  if (log == nullptr) return Fail(std::string("cannot make a temporary file: ") + std::strerror(errno));
  logFd_ = HighFd(::dup(::fileno(log)));
  std::fclose(log);

  // Videos arrive as 4:2:0 made here, beside the run, rather than in the
  // encoder's process; animated pictures as RGB.
  const std::string size = yuv ? std::to_string(paddedWidth) + "x" + std::to_string(paddedHeight)
                               : std::to_string(width) + "x" + std::to_string(height);
  // Every step-th frame of the run, played at the run's pace; a GIF's at
  // its delays (GifDelay), which are whole hundredths: its frames come in
  // at that rate, as retiming them later would drop or repeat some.
  const int step = options_.frames ? options_.frames->Step() : 1;
  const std::string rate = options_.output == Output::Gif ? "100/" + std::to_string(GifDelay(step))
                                                          : std::to_string(RefreshHz) + "/" + std::to_string(step);
  std::vector<std::string> args = {ffmpeg_, "-hide_banner", "-nostdin", "-loglevel", "error", "-y",
                                   "-probesize", "32", "-analyzeduration", "0", "-f", "rawvideo", "-pix_fmt", yuv ? "yuv420p" : "rgb24", "-video_size", size, "-framerate", rate, "-thread_queue_size", "64"};
  if (yuv) args.insert(args.end(), {"-color_range", "tv", "-colorspace", "bt709"});
  args.insert(args.end(), {"-i", "pipe:0"});
  if (withAudio_)
    // Raw input needs no probing; a probe would wait for seconds of sound
    // that the run has not made yet, while we wait to hand over a frame.
    args.insert(args.end(), {"-probesize", "32", "-analyzeduration", "0", "-f", "f32le", "-ar",
                             std::to_string(SampleRate), "-ac", "2", "-thread_queue_size", "64", "-i", "pipe:3"});
  std::string filter;
  if (options_.output == Output::Gif)
    // One palette for the whole picture, made from what changes.
    filter = "split[a][b];[a]palettegen=stats_mode=diff[p];[b][p]paletteuse=dither=bayer:bayer_scale=4";
  if (!filter.empty()) args.insert(args.end(), {"-vf", filter});
  AddCodec(args, options_.output, withAudio_);
  args.push_back(partial_);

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

bool EncoderSink::Frame(int frame, const headless::Presented& image, const AudioTrack& audio) {
  if (pid_ < 0) {
    startFrame_ = wholeRun_ ? 0 : frame;
    if (!Start(image.clientWidth, image.clientHeight)) return false;
    if (wholeRun_) {
      // The client area before the first present: the window's black background.
      std::vector<std::uint8_t> black(image.rgb.size(), 0);
      if (IsVideo(options_.output)) {
        ToYuv420(std::vector<std::uint8_t>(image.rgb.size(), 0), width_, height_, black);
      }
      if (!Send(videoFd_, black.data(), black.size())) return FailStopped();
      ++framesWritten_;
    }
  }
  if (image.clientWidth != width_ || image.clientHeight != height_)
    return Fail("the client area changed size during the run");
  // The sound up to the end of this frame's refresh goes before its
  // pictures: ffmpeg opens its inputs one after the other and, having read
  // the first frame, waits for more than one refresh of sound before it
  // reads pictures again, while a frame larger than the video pipe waits
  // for it to read them.
  if (!WriteAudio(audio, static_cast<std::uint64_t>(frame + 1 - startFrame_) * SamplesPerRefresh)) return FailStopped();
  const std::vector<std::uint8_t>* bytes = &image.rgb;
  if (IsVideo(options_.output)) {
    ToYuv420(image.rgb, width_, height_, yuv_);
    bytes = &yuv_;
  }
  if (!Send(videoFd_, bytes->data(), bytes->size())) {
    return FailStopped();
  }
  ++framesWritten_;
  return true;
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
