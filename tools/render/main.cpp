// demo-render: the demonstration rendered offline on the headless host.
//
//   demo-render --scene NAME --frames LIST [--depth 16|32] [--tick0 MS] --out DIR
//     DIR/<scene>-<frame>.png: one scene's back buffer after each chosen
//     frame. The scenes before it are prepared (not run) in chain order, so
//     the shared generator is in the state the real run has; the back
//     buffer starts black.
//   demo-render --all --out FILE|DIR [--frames LIST] [--screen WxH] ...
//     the whole run as the window shows it: pictures, a video with the
//     music, or an animated picture (see --help).
//
// Every refusal is one line on standard error and exit code 2, before any
// work and with nothing written; an output another run is writing is
// refused so with code 75; a failure while writing is exit code 1 and
// leaves no cut-short file; Ctrl+C, SIGTERM, SIGHUP and SIGQUIT end a
// recording early, closed where it stopped, with code 128 + the signal.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "driver/_chain.h"
#include "driver/_demo.h"
#include "headless_host.h"
#include "options.h"
#include "png.h"
#include "presentation/_ddraw.h"
#include "presentation/_display.h"
#include "progress.h"
#include "record.h"
#ifndef _WIN32
#include "ffmpeg/check.h"
#include "ffmpeg/encoder.h"
#endif

#ifndef DEMO_VERSION
#define DEMO_VERSION "1.0.0"
#endif

namespace {

namespace fs = std::filesystem;

constexpr int WorkError = 1;
constexpr int UsageError = 2;
// The arguments are right and the same command works once the other run
// has finished: sysexits' "temporary failure, try again", not 2.
constexpr int BusyError = 75;

// The signals that end a recording early, with the name the summary gives.
constexpr struct {
  int signal;
  const char* name;
} StopSignals[] = {
    {SIGINT, "Ctrl+C"}, {SIGTERM, "SIGTERM"},
#ifdef SIGHUP
    {SIGHUP, "SIGHUP"}, {SIGQUIT, "SIGQUIT"},
#endif
};

volatile std::sig_atomic_t stopSignal = 0;

void OnStop(int signal) {
  if (stopSignal == 0) {
    stopSignal = signal;
    return;
  }
  // A second one ends the program at once, with nothing left behind.
#ifndef _WIN32
  render::AbandonEncoderNow();
#endif
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void CatchStopSignals(bool on) {
  for (const auto& s : StopSignals) std::signal(s.signal, on ? OnStop : SIG_DFL);
}

const char* StopSignalName(int signal) {
  for (const auto& s : StopSignals)
    if (s.signal == signal) return s.name;
  return "a signal";
}

int Refuse(const std::string& error, int code = UsageError) {
  std::fprintf(stderr, "demo-render: %s\n", error.c_str());
  return code;
}

void ReportMessageBoxes() {
  for (const auto& box : headless::MessageBoxes())
    std::fprintf(stderr, "demo-render: %s: %s\n", box.caption.c_str(), box.text.c_str());
}

bool WritableDirectory(const fs::path& dir) {
  std::error_code ec;
  return fs::is_directory(dir, ec) && access(dir.string().c_str(), W_OK | X_OK) == 0;
}

// A folder that exists and is writable, or can be made under the nearest
// folder that does. Nothing is created here.
bool CheckFolder(const std::string& path, std::string& error) {
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  if (!ec && fs::exists(p, ec)) {
    if (WritableDirectory(p)) return true;
  } else if (!ec) {
    while (p.has_parent_path() && p.parent_path() != p && !fs::exists(p, ec)) p = p.parent_path();
    if (WritableDirectory(p)) return true;
  }
  error = "cannot write to output folder '" + path + "'";
  return false;
}

// Makes the folder and any above it that are missing; `made` is the
// topmost one made here (empty when it existed).
bool MakeFolder(const std::string& path, std::string& error, fs::path* made = nullptr) {
  std::error_code ec;
  fs::path top;
  for (fs::path p = fs::absolute(path, ec); !ec && !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
    top = p;
    if (p == p.parent_path()) break;
  }
  fs::create_directories(path, ec);
  if (made != nullptr && !ec) *made = top;
  if (!ec && WritableDirectory(path)) return true;
  error = "cannot write to output folder '" + path + "'";
  return false;
}

// Removes the folders MakeFolder made, from `path` up to `made`, those
// that are empty: a failed run leaves no empty folder behind.
void RemoveMadeFolders(const std::string& path, const fs::path& made) {
  if (made.empty()) return;
  std::error_code ec;
  for (fs::path p = fs::absolute(path, ec); !ec && !p.empty(); p = p.parent_path()) {
    if (!fs::is_empty(p, ec) || !fs::remove(p, ec) || p == made || p == p.parent_path()) break;
  }
}

#ifndef _WIN32
// Some file systems (/proc, /sys) pass every permission check for root
// and still make no file: a folder is tried with a file made and removed.
bool CanMakeFiles(const std::string& folder, std::string& error) {
  std::string name = folder + "/.demo-render-XXXXXX";
  const int fd = ::mkstemp(name.data());
  if (fd >= 0) {
    ::close(fd);
    ::unlink(name.c_str());
    return true;
  }
  error = "cannot write to output folder '" + folder + "': " + std::strerror(errno);
  return false;
}
#endif

// A file that can be made in a folder that exists.
bool CheckFile(const std::string& path, std::string& error) {
  std::error_code ec;
  const fs::path p = fs::absolute(path, ec);
  if (!ec && !fs::is_directory(p, ec) && WritableDirectory(p.parent_path()) &&
      (!fs::exists(p, ec) || access(p.string().c_str(), W_OK) == 0))
    return true;
  error = "cannot write '" + path + "'";
  return false;
}

// The music as the program opens it, on a host with a sound device: the
// recording carries it, so a missing piece or soundfont is refused up front.
std::optional<std::string> MusicProblem() {
  headless::Config config;
  config.audio = true;
  headless::Reset(config);
  MCI_OPEN_PARMS open{};
  open.lpstrDeviceType = "sequencer";
  open.lpstrElementName = MusicFile;
  const MCIERROR error =
      mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&open));
  if (error == 0) {
    mciSendCommandA(open.wDeviceID, MCI_CLOSE, 0, 0);
    return std::nullopt;
  }
  if (error == MCIERR_SEQ_NOMIDIPRESENT)
    return std::string("no General MIDI soundfont for the music (Debian: fluid-soundfont-gm); --no-audio records without it");
  return std::string("cannot play ") + MusicFile + " (looked up as the program looks it up); --no-audio records without it";
}

int RenderScene(const render::Options& options) {
  std::string error;
  if (!CheckFolder(options.out, error) || !MakeFolder(options.out, error)) return Refuse(error);

  headless::Config config;
  config.screen.bitsPerPixel = options.depth;
  config.tick0 = options.tick0;
  config.audio = false;
  headless::Reset(config);

  const render::FrameList& frames = *options.frames;
  // Frame k is presented as present k - 1; Escape pending after the last
  // wanted one stops the scene at its next pump step.
  headless::AtPresent(frames.Last(), headless::Key(VK_ESCAPE, true));

  LoadDirectDraw();
  const DemoStage stage = OpenStage();
  CDisplay* display = stage.Display;
  if (display->Back != nullptr) display->Back->Fill(0);

  render::Progress progress(frames.Count(), !options.quiet && isatty(STDERR_FILENO) != 0);
  long long written = 0;
  bool failed = false;
  std::vector<std::uint8_t> rgb;  // one frame's pixels, kept between frames
  headless::ObservePresents([&](const host::Picture& picture, int index) {
    const int frame = index + 1;
    if (failed || !frames.Contains(frame) || display->Back == nullptr) return;
    rgb.resize(static_cast<std::size_t>(picture.width) * picture.height * 3);  // every byte written below
    const CSurface& back = *display->Back;
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        RGBTriple t{0, 0, 0};
        back.ColorToRGB(back.GetPixel(x, y), t);
        std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * picture.width + x) * 3];
        p[0] = t.R;
        p[1] = t.G;
        p[2] = t.B;
      }
    }
    const std::string path = options.out + "/" + options.scene + "-" + std::to_string(frame) + ".png";
    const std::string problem = render::WritePng(path, picture.width, picture.height, rgb);
    if (!problem.empty()) {
      std::fprintf(stderr, "demo-render: %s\n", problem.c_str());
      failed = true;
      return;
    }
    progress.Update(++written);
  });

  {
    // The scenes before the chosen one are prepared, not run; the chosen one
    // runs until the scripted Escape.
    CSceneChain chain;
    chain.VisitInOrder([&](std::size_t index, auto& scene) {
      scene.Prepare(stage.Window, display);
      if (CSceneChain::Names[index] != options.scene) return true;
      scene.Run(stage.Window, display, 0);
      return false;
    });
  }
  progress.End();
  CloseStage(stage);
  FreeDirectDraw();

  ReportMessageBoxes();
  if (failed) return WorkError;
  if (written != frames.Count()) {
    std::fprintf(stderr, "demo-render: only %lld of %lld frames were drawn\n", written, frames.Count());
    return WorkError;
  }
  return 0;
}

#ifndef _WIN32
// --check: the run again, each frame compared with the recording's.
int CheckRecording(const render::Options& options) {
  const std::string ffmpeg = render::FindFfmpeg();
  if (ffmpeg.empty()) return Refuse("ffmpeg is not on PATH; it reads the recording to check (Debian: ffmpeg)");
  render::CheckSink sink(options, ffmpeg);
  std::string error;
  if (!sink.Open(error)) return Refuse(error);
  CatchStopSignals(true);
  const int last = options.frames ? options.frames->Last() : render::WholeRunPresents();
  render::Progress progress(last, !options.quiet && isatty(STDERR_FILENO) != 0);
  const render::RecordOutcome outcome = render::Record(
      options, sink, nullptr, [] { return stopSignal != 0; }, [&](int frame) { progress.Update(frame); });
  progress.End();
  CatchStopSignals(false);
  ReportMessageBoxes();
  if (outcome.interrupted) {
    std::fprintf(stderr, "demo-render: stopped by %s after %d frames compared, %d differing\n",
                 StopSignalName(stopSignal), sink.Compared(), sink.Differing());
    return 128 + stopSignal;
  }
  if (outcome.failed || sink.Differing() > 0) {
    // The frames that differ, then why the check could not go on.
    std::string line;
    if (sink.Differing() > 0)
      line = std::to_string(sink.Differing()) + " of the " + std::to_string(sink.Compared()) + " frames of " +
             options.out + " differ from the run's; " + sink.FirstDifference();
    if (outcome.failed) line += (line.empty() ? "" : "; ") + sink.Error();
    std::fprintf(stderr, "demo-render: %s\n", line.c_str());
    return WorkError;
  }
  if (!options.quiet)
    std::printf("demo-render: all %d frames of %s (%d x %d) equal the run's, byte for byte, in %.1f s\n",
                sink.Compared(), options.out.c_str(), sink.Width(), sink.Height(), progress.Seconds());
  return 0;
}
#endif

int RecordAll(const render::Options& options) {
  using render::Output;
  const int total = render::WholeRunPresents();
  if (options.frames && options.frames->Last() > total)
    return Refuse("frame " + std::to_string(options.frames->Last()) + " lies beyond the run, which has " +
                  std::to_string(total) + " frames");
  if (options.check) {
#ifdef _WIN32
    return Refuse("--check needs ffmpeg, which this build does not drive");
#else
    return CheckRecording(options);
#endif
  }
  const bool withAudio = render::IsVideo(options.output) && options.audio;
  std::string ffmpeg;
  if (render::NeedsEncoder(options.output)) {
#ifdef _WIN32
    return Refuse("videos and animated pictures need ffmpeg, which this build does not drive; write a folder");
#else
    ffmpeg = render::FindFfmpeg();
    if (ffmpeg.empty()) return Refuse("ffmpeg is not on PATH; it makes videos and animated pictures (Debian: ffmpeg)");
#endif
  }
  if (withAudio)
    if (const std::optional<std::string> problem = MusicProblem()) return Refuse(*problem);
  std::string error;
  const bool folder = options.output == Output::Folder;
  if (folder ? !CheckFolder(options.out, error) : !CheckFile(options.out, error)) return Refuse(error);

  // From here a stop signal ends the run where it is, and what was made is
  // closed or removed.
  CatchStopSignals(true);
  std::unique_ptr<render::FrameSink> sink;
  fs::path madeFolder;
  int folderLock = -1;
#ifndef _WIN32
  render::EncoderSink* encoder = nullptr;
  if (!folder) {
    auto e = std::make_unique<render::EncoderSink>(options, ffmpeg);
    const render::Claim claim = e->ClaimOutput(error);
    if (claim != render::Claim::Ours) return Refuse(error, claim == render::Claim::Busy ? BusyError : UsageError);
    encoder = e.get();
    sink = std::move(e);
  }
#endif
  if (folder) {
    if (!MakeFolder(options.out, error, &madeFolder)) return Refuse(error);
#ifndef _WIN32
    const render::Claim claim = render::ClaimOutput(options.out, true, folderLock, error);
    if (claim != render::Claim::Ours || !CanMakeFiles(options.out, error)) {
      RemoveMadeFolders(options.out, madeFolder);
      return Refuse(error, claim == render::Claim::Busy ? BusyError : UsageError);
    }
#endif
    sink = std::make_unique<render::FolderSink>(options.out);
  }

#ifdef SIGPIPE
  // An encoder that stops is seen as a failed write, not as our death.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  const int last = options.frames ? options.frames->Last() : total;
  render::Progress progress(last, !options.quiet && isatty(STDERR_FILENO) != 0);
  render::AudioTrack audio;
  const render::RecordOutcome outcome = render::Record(
      options, *sink, withAudio ? &audio : nullptr, [] { return stopSignal != 0; },
      [&](int frame) { progress.Update(frame); });
  progress.End();
  ReportMessageBoxes();
  if (outcome.failed) {
    std::fprintf(stderr, "demo-render: %s\n", sink->Error().c_str());
    if (folder) RemoveMadeFolders(options.out, madeFolder);
    return WorkError;
  }
  if (folderLock >= 0) ::close(folderLock);

  if (!options.quiet) {
    const double seconds = progress.Seconds();
    const double runSeconds = static_cast<double>(outcome.presents) / render::RefreshHz;
    const std::string stopped =
        outcome.interrupted ? std::string("partial, stopped by ") + StopSignalName(stopSignal) + ": " : "";
    char made[160];
    std::snprintf(made, sizeof made, "the run up to %.2f s, made in %.1f s (%.1fx real time)", runSeconds, seconds,
                  seconds > 0 ? runSeconds / seconds : 0.0);
#ifndef _WIN32
    if (encoder != nullptr) {
      // What it plays, which a step or a GIF's whole hundredths make
      // differ from the stretch of the run it shows.
      const std::string padding = encoder->Padding().empty() ? "" : " (" + encoder->Padding() + ")";
      std::printf("demo-render: %s%d frames playing %.2f s, %s: %s%s\n", stopped.c_str(), encoder->VideoFrames(),
                  encoder->PlayingSeconds(), made, options.out.c_str(), padding.c_str());
    }
#endif
    if (folder) {
      // A name without an extension is a folder: said here, as `ofile`
      // might have been meant as a file.
      const long long pictures =
          options.frames ? options.frames->CountThrough(outcome.presents) : outcome.presents;
      std::printf("demo-render: %s%lld pictures in the folder %s/ (%s ...), %s\n", stopped.c_str(), pictures,
                  options.out.c_str(), render::FolderSink::FileName(1).c_str(), made);
    }
  }
  CatchStopSignals(false);
  return outcome.interrupted ? 128 + stopSignal : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  const std::optional<render::Options> options = render::ParseOptions(args, error);
  if (!options) return Refuse(error);
  switch (options->mode) {
    case render::Mode::Help:
      std::fputs(render::Usage, stdout);
      return 0;
    case render::Mode::Version:
      std::printf("demo-render %s\n", DEMO_VERSION);
      return 0;
    case render::Mode::Scene:
      return RenderScene(*options);
    case render::Mode::All:
      return RecordAll(*options);
  }
  return UsageError;
}
