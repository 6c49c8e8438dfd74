/*
 * Plays a recording back through ffmpeg as raw RGB on a pipe and compares it with the frames a run
 * hands in. Open comes first: it gets the frame size from ffprobe, against which the first Frame
 * checks the run and from which Start sizes the decode buffer. That first Frame starts the
 * decoder, and each call takes one frame's bytes off the pipe, so the two streams are matched by
 * order alone. Differing pixels are only counted, while a stream that ends early makes Frame
 * return false. Finish then expects the stream to be at its end.
 */
#include "check.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

extern char** environ;

namespace render {

namespace {

namespace fs = std::filesystem;

// Runs `args` with its standard output on a pipe, errors discarded; the
// pipe's read end in `fd`.
int Spawn(const std::vector<std::string>& args, int& fd) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The duplicate on descriptor 1 survives the exec, while both original ends close there by
  // O_CLOEXEC. With the parent's write end closed after the spawn, the child holds the last one,
  // so its exit is what ends the stream for ReadAll.
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A group of its own, as the encoder: a stop signal reaches only us.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // argv wants writable char pointers, so they point into this copy, which has to stay unchanged
  // until posix_spawn returns.
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(fds[1]);
  if (spawned != 0) {
    ::close(fds[0]);
    return -1;
  }
  fd = fds[0];
  return pid;
}

// Reads `size` bytes unless the stream ends first; how many it read.
std::size_t ReadAll(int fd, std::uint8_t* data, std::size_t size) {
  std::size_t got = 0;
  // A pipe hands over what it holds at the moment, often less than a whole frame, so reads are
  // added up; an interrupted read is tried again.
  while (got < size) {
    const ssize_t n = ::read(fd, data + got, size - got);
    if (n > 0)
      got += static_cast<std::size_t>(n);
    else if (n == 0 || errno != EINTR)
      break;
  }
  return got;
}

// Ends a child and resets both handles to -1, so a second call does nothing. The pipe is closed
// before the wait: a child blocked on writing to a full pipe would otherwise never exit, and the
// wait would hang.
void Reap(int& pid, int& fd, bool kill) {
  if (fd >= 0) ::close(fd);
  fd = -1;
  if (pid > 0) {
    if (kill) ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  pid = -1;
}

// image2's glob pattern for the folder's pictures, its own characters escaped.
std::string PictureGlob(const std::string& folder) {
  std::string pattern;
  for (char c : folder) {
    // A folder "a[1]" becomes "a\[1\]/frame-*.png", so only the star added below acts as a
    // wildcard.
    if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') pattern += '\\';
    pattern += c;
  }
  return pattern + "/frame-*.png";
}

}  // namespace

CheckSink::CheckSink(const Options& options, std::string ffmpeg)
    : options_(options), ffmpeg_(std::move(ffmpeg)), folder_(options.output == Output::Folder) {}

// Ends a decoder left over from a run that stopped early; after Finish has reaped it there is
// nothing left to do.
CheckSink::~CheckSink() { Stop(); }

void CheckSink::Stop() { Reap(pid_, readFd_, true); }

bool CheckSink::Open(std::string& error) {
  std::error_code ec;
  const fs::path path(options_.out);
  fs::path first;
  if (folder_) {
    if (!fs::is_directory(path, ec)) {
      error = "no folder '" + options_.out + "' to check";
      return false;
    }
    // A folder that cannot be listed yields no entries here, so it ends in the "no pictures" error
    // below. The smallest path is kept because directory order is unspecified.
    for (const auto& e : fs::directory_iterator(path, ec)) {
      const std::string name = e.path().filename().string();
      if (name.rfind("frame-", 0) == 0 && e.path().extension() == ".png" &&
          (first.empty() || e.path() < first))
        first = e.path();
    }
    if (first.empty()) {
      error = "no pictures (frame-NNNNN.png) in '" + options_.out + "' to check";
      return false;
    }
  } else {
    if (!fs::is_regular_file(path, ec)) {
      error = "no file '" + options_.out + "' to check";
      return false;
    }
    first = path;
  }
  // The frame size, from ffprobe beside ffmpeg.
  const std::string ffprobe = (fs::path(ffmpeg_).parent_path() / "ffprobe").string();
  int fd = -1;
  int pid = Spawn({ffprobe, "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=width,height",
                   "-of", "csv=p=0:s=x", first.string()},
                  fd);
  if (pid < 0) {
    error = "cannot start " + ffprobe + ": " + std::strerror(errno);
    return false;
  }
  // ffprobe prints the size as, say, "640x400"; one byte is held back for the terminator that
  // sscanf needs.
  char text[64] = {};
  const std::size_t n = ReadAll(fd, reinterpret_cast<std::uint8_t*>(text), sizeof text - 1);
  Reap(pid, fd, false);
  text[n] = '\0';
  if (std::sscanf(text, "%dx%d", &width_, &height_) != 2 || width_ <= 0 || height_ <= 0) {
    error = "no video that ffmpeg can read in " + first.string();
    return false;
  }
  return true;
}

bool CheckSink::Start() {
  const std::string input = folder_ ? PictureGlob(options_.out) : options_.out;
  std::vector<std::string> args = {ffmpeg_, "-hide_banner", "-nostdin", "-loglevel", "error"};
  if (folder_) args.insert(args.end(), {"-f", "image2", "-pattern_type", "glob"});
  // Every frame as stored, none dropped or repeated to keep a rate.
  args.insert(args.end(), {"-i", input, "-map", "0:v:0", "-fps_mode", "passthrough", "-f", "rawvideo",
                           "-pix_fmt", "rgb24", "pipe:1"});
  pid_ = Spawn(args, readFd_);
  if (pid_ < 0) {
    error_ = "cannot start " + ffmpeg_ + ": " + std::strerror(errno);
    return false;
  }
  // 3 bytes a pixel, so 320 x 200 takes 192000 bytes. ReadFrame takes its byte count from this
  // size, so it must be set before the first read.
  decoded_.resize(static_cast<std::size_t>(width_) * height_ * 3);
  return true;
}

// A frame cut off part way counts as missing, the same as no frame at all.
bool CheckSink::ReadFrame() { return ReadAll(readFd_, decoded_.data(), decoded_.size()) == decoded_.size(); }

void CheckSink::Compare(int frame, const std::vector<std::uint8_t>& rgb) {
  ++compared_;
  // Most frames are equal: one comparison of the whole frame, the pixels
  // counted only when it differs.
  if (std::memcmp(rgb.data(), decoded_.data(), rgb.size()) == 0) return;
  std::size_t pixels = 0;
  // rgb.size() stands for "none yet"; a pixel index is at most a third of it, so the two cannot be
  // confused. At width 320, a first difference at byte 38436 is pixel 12812, reported as 12, 40.
  std::size_t first = rgb.size();
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    if (std::memcmp(&rgb[i], &decoded_[i], 3) == 0) continue;
    if (first == rgb.size()) first = i / 3;
    ++pixels;
  }
  if (pixels == 0) return;
  if (++differing_ == 1)
    firstDifference_ = "frame " + std::to_string(frame) + " differs in " + std::to_string(pixels) + " of " +
                       std::to_string(rgb.size() / 3) + " pixels, the first at " +
                       std::to_string(first % static_cast<std::size_t>(width_)) + ", " +
                       std::to_string(first / static_cast<std::size_t>(width_));
}

bool CheckSink::Frame(int frame, const headless::Presented& image, const AudioTrack&) {
  // No decoder yet, so this is the first frame of the run.
  if (pid_ < 0) {
    if (image.clientWidth != width_ || image.clientHeight != height_) {
      error_ = "'" + options_.out + "' holds " + std::to_string(width_) + " x " + std::to_string(height_) +
               " frames, the run " + std::to_string(image.clientWidth) + " x " +
               std::to_string(image.clientHeight) + ": give the options it was made with";
      return false;
    }
    if (!Start()) return false;
    // A whole-run video starts with the black client area before the first present.
    if (IsVideo(options_.output) && !options_.frames) {
      // This leading frame has to be taken off the pipe, or every later comparison would be one
      // frame out. It counts in compared_ too.
      if (!ReadFrame()) return Fail(0);
      Compare(0, std::vector<std::uint8_t>(decoded_.size(), 0));
    }
  }
  // The glob skips gaps in the numbering, so without this test a missing picture would shift the
  // following ones onto the wrong frames.
  if (folder_ && !fs::exists(fs::path(options_.out) / FolderSink::FileName(frame))) {
    error_ = "'" + options_.out + "' has no " + FolderSink::FileName(frame);
    return false;
  }
  if (!ReadFrame()) return Fail(frame);
  Compare(frame, image.rgb);
  return true;
}

bool CheckSink::Fail(int frame) {
  error_ = "'" + options_.out + "' ends before frame " + std::to_string(frame) + " of the run";
  return false;
}

bool CheckSink::Finish(int lastFrame, const AudioTrack&) {
  if (pid_ < 0) {
    error_ = "no frame of the run was compared";
    return false;
  }
  // One byte past the last frame is enough to show that more follows. If so, the decoder is killed
  // rather than left to work through the rest; at the end of the stream it is left to exit by
  // itself.
  std::uint8_t extra = 0;
  const bool more = ReadAll(readFd_, &extra, 1) == 1;
  Reap(pid_, readFd_, more);
  if (more) {
    error_ = "'" + options_.out + "' holds more frames than the run's " + std::to_string(lastFrame) +
             " (give the --frames it was made with)";
    return false;
  }
  return true;
}

}  // namespace render
