// The recorder's share, and the whole run against ffmpeg alone.
//
// The colour conversion of one client frame (640 x 400, and 3840 x 2160 as
// --upscale makes it): from one pixel a block of the back buffer at both
// depths, as the recorder converts these frames, the same from the client
// image, and the general conversion's vector and scalar loops and
// the plain twin, beside a memset of its output bytes, the floor it is
// measured against.
// Then the whole run to the default .mp4 through the recorder, and ffmpeg
// alone encoding the same frames and music, from files, with the same
// arguments: both on the cores the benchmark is given (taskset), in one
// run, each reported as its multiple of real time; the ratio of the two is
// the recorder's cost. The upscaled 3840 x 2160 run likewise, ffmpeg alone
// scaling the 640 x 400 planes to it by whole multiples (which gives the
// same planes).
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "driver/_demo.h"
#include "ffmpeg/encoder.h"
#include "harness.h"
#include "plain_yuv.h"
#include "record.h"
#include "yuv.h"

namespace {

namespace fs = std::filesystem;

// Both calls ignore their arguments and report success, so the recording runs on at no cost to the
// sink.
class NullSink : public render::FrameSink {
 public:
  bool Frame(int, const headless::Presented&, const render::AudioTrack&) override { return true; }
  bool Finish(int, const render::AudioTrack&) override { return true; }
};

// The music is looked up in the working directory.
struct MusicHere {
  // Member initialisers run before the constructor body, so this holds the directory as it was
  // before the change.
  fs::path old = fs::current_path();
  // The process id keeps two runs at the same time out of each other's directory.
  fs::path dir = fs::temp_directory_path() / ("record-bench-" + std::to_string(::getpid()));
  MusicHere() {
    fs::create_directories(dir);
    fs::copy_file(MUSIC_MID, dir / MusicFile, fs::copy_options::overwrite_existing);
    fs::current_path(dir);
  }
  ~MusicHere() {
    // Steps out of the directory before removing it, so the process is not left in one that no
    // longer exists.
    fs::current_path(old);
    fs::remove_all(dir);
  }
};

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Report(benchmark::State& state, double runSeconds, double seconds) {
  state.counters["run_s"] = runSeconds;
  state.counters["x_real_time"] = runSeconds / seconds;
  state.SetIterationTime(seconds);
}

// Records present 1322 of the whole run (the bars) into `sink`, at 640 x 400
// or upscaled to 3840 x 2160, at `depth`.
void RecordBarsFrame(render::FrameSink& sink, bool upscaled, int depth) {
  harness::ResetProgram({});
  render::Options options;
  options.mode = render::Mode::All;
  options.depth = depth;
  options.frames = render::FrameList::Range(1322, 1322);
  if (upscaled) options.upscale = render::UpscaleInto(3840, 2160);
  render::Record(options, sink, nullptr, {}, {});
}

// A client frame of the run: the bars at present 1322 (--upscale: the same
// at 10x in 3840 x 2160).
const headless::Presented& RunFrame(bool upscaled) {
  static headless::Presented frames[2];
  headless::Presented& frame = frames[upscaled];
  if (!frame.rgb.empty()) return frame;
  struct Keep : NullSink {
    headless::Presented* into;
    bool Frame(int, const headless::Presented& image, const render::AudioTrack&) override {
      *into = image;
      return true;
    }
  } keep;
  keep.into = &frame;
  RecordBarsFrame(keep, upscaled, 32);
  return frame;
}

void BM_ToYuv420(benchmark::State& state) {
  const headless::Presented& frame = RunFrame(state.range(0) != 0);
  const render::Loops loops = state.range(1) == 0 ? render::Loops::Vector : render::Loops::Scalar;
  std::vector<std::uint8_t> yuv(render::Yuv420Bytes(frame.clientWidth, frame.clientHeight));
  for (auto _ : state) {
    render::ToYuv420(frame.rgb.data(), frame.clientWidth, frame.clientHeight, yuv.data(), loops);
    benchmark::DoNotOptimize(yuv.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * yuv.size()));
}
BENCHMARK(BM_ToYuv420)->ArgNames({"4k", "scalar"})->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);

// What the recorder runs on those frames: one pixel a block (2 x 2 at
// 640 x 400, 10 x 10 at 3840 x 2160), in the widest loops the processor
// has or the portable ones.
void BM_BlocksToYuv420(benchmark::State& state) {
  const headless::Presented& frame = RunFrame(state.range(0) != 0);
  const render::BlockLoops loops = state.range(1) == 0 ? render::BlockLoops::Widest : render::BlockLoops::Portable;
  const std::optional<render::BlockLayout> layout = render::BlocksOf(frame);
  if (!layout) {
    state.SkipWithError("the frame is not made of blocks");
    return;
  }
  std::vector<std::uint8_t> yuv(render::Yuv420Bytes(frame.clientWidth, frame.clientHeight));
  for (auto _ : state) {
    render::BlocksToYuv420(frame.rgb.data(), frame.clientWidth, frame.clientHeight, *layout, yuv.data(), loops);
    benchmark::DoNotOptimize(yuv.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * yuv.size()));
  if (loops == render::BlockLoops::Widest) state.SetLabel(render::WidestBlockLoops());
}
BENCHMARK(BM_BlocksToYuv420)->ArgNames({"4k", "portable"})->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);

// The back buffer of that present (the bars at 1322) as the host was handed
// it, at depth 16 or 32, and where the client area shows it.
struct BackFrame {
  std::vector<std::uint8_t> pixels;
  host::Picture picture{};
  host::Rect dest{};
  int clientWidth = 0, clientHeight = 0;
};
const BackFrame& RunBackBuffer(bool upscaled, int depth) {
  static BackFrame frames[2][2];
  BackFrame& frame = frames[upscaled][depth == 16];
  if (!frame.pixels.empty()) return frame;
  struct Keep : NullSink {
    BackFrame* into;
    bool TakePresent(int, const render::Present& present, const render::AudioTrack&) override {
      const host::Picture& p = present.picture;
      into->pixels.assign(static_cast<const std::uint8_t*>(p.pixels),
                          static_cast<const std::uint8_t*>(p.pixels) + static_cast<std::size_t>(p.pitch) * p.height);
      into->picture = host::Picture{into->pixels.data(), p.width, p.height, p.pitch, p.bitsPerPixel};
      into->dest = present.dest;
      into->clientWidth = present.clientWidth;
      into->clientHeight = present.clientHeight;
      return true;
    }
  } keep;
  keep.into = &frame;
  RecordBarsFrame(keep, upscaled, depth);
  return frame;
}

// What the recorder runs on those frames now: the same blocks read from the
// back buffer (128,000 bytes at depth 16, 256,000 at 32), no client image.
void BM_BackBufferToYuv420(benchmark::State& state) {
  const BackFrame& frame = RunBackBuffer(state.range(0) != 0, state.range(1) != 0 ? 16 : 32);
  const render::BlockLoops loops = state.range(2) == 0 ? render::BlockLoops::Widest : render::BlockLoops::Portable;
  const std::optional<render::BlockLayout> layout = render::BlocksOf(frame.dest, frame.clientWidth, frame.clientHeight);
  if (!layout || !render::TakesBackBuffer(frame.picture, *layout)) {
    state.SkipWithError("the frame is not made of blocks");
    return;
  }
  std::vector<std::uint8_t> yuv(render::Yuv420Bytes(frame.clientWidth, frame.clientHeight));
  for (auto _ : state) {
    render::BackBufferToYuv420(frame.picture, frame.clientWidth, frame.clientHeight, *layout, yuv.data(), loops);
    benchmark::DoNotOptimize(yuv.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * yuv.size()));
  if (loops == render::BlockLoops::Widest) state.SetLabel(render::WidestBlockLoops());
}
BENCHMARK(BM_BackBufferToYuv420)
    ->ArgNames({"4k", "depth16", "portable"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// The plain twin the tests compare it with: the recorder's first conversion.
void BM_PlainToYuv420(benchmark::State& state) {
  const headless::Presented& frame = RunFrame(state.range(0) != 0);
  std::vector<std::uint8_t> yuv;
  for (auto _ : state) {
    plain::ToYuv420(frame.rgb, frame.clientWidth, frame.clientHeight, yuv);
    benchmark::DoNotOptimize(yuv.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * yuv.size()));
}
BENCHMARK(BM_PlainToYuv420)->ArgNames({"4k"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ToYuv444(benchmark::State& state) {
  const headless::Presented& frame = RunFrame(state.range(0) != 0);
  std::vector<std::uint8_t> yuv(frame.rgb.size());
  for (auto _ : state) {
    render::ToYuv444(frame.rgb.data(), frame.clientWidth, frame.clientHeight, yuv.data());
    benchmark::DoNotOptimize(yuv.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * yuv.size()));
}
BENCHMARK(BM_ToYuv444)->ArgNames({"4k"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The floor: writing the conversion's output bytes and nothing else.
void BM_MemsetOfToYuv420Output(benchmark::State& state) {
  const headless::Presented& frame = RunFrame(state.range(0) != 0);
  std::vector<std::uint8_t> yuv(render::Yuv420Bytes(frame.clientWidth, frame.clientHeight));
  int value = 0;
  for (auto _ : state) {
    std::memset(yuv.data(), ++value & 0xFF, yuv.size());
    benchmark::DoNotOptimize(yuv.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * yuv.size()));
}
BENCHMARK(BM_MemsetOfToYuv420Output)->ArgNames({"4k"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Converts each frame to 4:2:0 as the encoder does (from the back buffer
// where the frame is made of blocks, else from its client image) and keeps nothing.
class ConvertingSink : public NullSink {
 public:
  bool TakePresent(int, const render::Present& present, const render::AudioTrack&) override {
    yuv_.resize(render::Yuv420Bytes(present.clientWidth, present.clientHeight));
    const std::optional<render::BlockLayout> blocks =
        render::BlocksOf(present.dest, present.clientWidth, present.clientHeight);
    if (blocks && render::TakesBackBuffer(present.picture, *blocks) && render::BackBufferIsQuicker(blocks->multiple))
      render::BackBufferToYuv420(present.picture, present.clientWidth, present.clientHeight, *blocks, yuv_.data());
    else
      render::ToYuv420(present.Client().rgb.data(), present.clientWidth, present.clientHeight, yuv_.data());
    benchmark::DoNotOptimize(yuv_.data());
    return true;
  }

 private:
  std::vector<std::uint8_t> yuv_;
};

// The recorder's own share: the run, its music and the conversion of its
// frames, into a sink that keeps nothing (arg 1: at 3840 x 2160).
void BM_WholeRunProgramShare(benchmark::State& state) {
  MusicHere music;
  for (auto _ : state) {
    harness::ResetProgram({});
    render::Options options;
    options.mode = render::Mode::All;
    if (state.range(0) != 0) options.upscale = render::UpscaleInto(3840, 2160);
    ConvertingSink sink;
    render::AudioTrack audio;
    const auto start = std::chrono::steady_clock::now();
    const render::RecordOutcome outcome = render::Record(options, sink, &audio, {}, {});
    Report(state, static_cast<double>(outcome.presents) / render::RefreshHz, Since(start));
  }
}
BENCHMARK(BM_WholeRunProgramShare)->ArgName("4k")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseManualTime();

render::Options Mp4Options(const fs::path& dir, bool upscaled) {
  render::Options options;
  options.mode = render::Mode::All;
  options.output = render::Output::Mp4;
  options.out = (dir / "run.mp4").string();
  if (upscaled) options.upscale = render::UpscaleInto(3840, 2160);
  return options;
}

// The recorder making the .mp4 (arg 1: upscaled to 3840 x 2160).
void BM_WholeRunToMp4(benchmark::State& state) {
  MusicHere music;
  const std::string ffmpeg = render::FindFfmpeg();
  if (ffmpeg.empty()) {
    state.SkipWithError("no ffmpeg");
    return;
  }
  for (auto _ : state) {
    harness::ResetProgram({});
    const render::Options options = Mp4Options(music.dir, state.range(0) != 0);
    render::EncoderSink sink(options, ffmpeg);
    render::AudioTrack audio;
    const auto start = std::chrono::steady_clock::now();
    const render::RecordOutcome outcome = render::Record(options, sink, &audio, {}, {});
    Report(state, static_cast<double>(outcome.presents) / render::RefreshHz, Since(start));
    if (outcome.failed) state.SkipWithError(sink.Error().c_str());
  }
}
BENCHMARK(BM_WholeRunToMp4)->ArgName("4k")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseManualTime();

// The whole run's frames at 640 x 400 as the encoder takes them, the black
// client first, and its music, as files.
class FilesSink : public render::FrameSink {
 public:
  FilesSink(const fs::path& video) : out_(video, std::ios::binary) {}
  int frames = 0;
  bool Frame(int, const headless::Presented& image, const render::AudioTrack&) override {
    yuv_.resize(render::Yuv420Bytes(image.clientWidth, image.clientHeight));
    if (frames == 0) {
      const std::vector<std::uint8_t> black(image.rgb.size(), 0);
      render::ToYuv420(black.data(), image.clientWidth, image.clientHeight, yuv_.data());
      Write();
    }
    render::ToYuv420(image.rgb.data(), image.clientWidth, image.clientHeight, yuv_.data());
    Write();
    return bool(out_);
  }
  bool Finish(int, const render::AudioTrack&) override { return bool(out_.flush()); }

 private:
  void Write() {
    out_.write(reinterpret_cast<const char*>(yuv_.data()), static_cast<std::streamsize>(yuv_.size()));
    ++frames;
  }
  std::ofstream out_;
  std::vector<std::uint8_t> yuv_;
};

// ffmpeg alone: the same arguments as the recorder's, its inputs files.
void BM_FfmpegAloneToMp4(benchmark::State& state) {
  MusicHere music;
  const std::string ffmpeg = render::FindFfmpeg();
  if (ffmpeg.empty()) {
    state.SkipWithError("no ffmpeg");
    return;
  }
  const bool upscaled = state.range(0) != 0;
  const fs::path video = music.dir / "frames.yuv";
  const fs::path sound = music.dir / "music.f32";
  harness::ResetProgram({});
  render::Options made = Mp4Options(music.dir, false);
  FilesSink files(video);
  render::AudioTrack audio;
  const render::RecordOutcome outcome = render::Record(made, files, &audio, {}, {});
  {
    std::vector<float> samples = audio.Samples();
    samples.resize(static_cast<std::size_t>(files.frames) * render::SamplesPerRefresh * 2, 0.0f);
    std::ofstream(sound, std::ios::binary)
        .write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 4));
  }
  const render::Options options = Mp4Options(music.dir, upscaled);
  std::vector<std::string> args =
      render::EncoderArguments(made, ffmpeg, 640, 400, true, video.string(), sound.string(), options.out);
  if (upscaled) {
    // 640 x 400 planes at 5x are the 320 x 200 picture at 10x, centred as --upscale centres it.
    const render::Upscale u = *options.upscale;
    const std::string filter = "scale=" + std::to_string(320 * u.multiple) + ":" + std::to_string(200 * u.multiple) +
                               ":flags=neighbor,pad=" + std::to_string(u.width) + ":" + std::to_string(u.height) +
                               ":" + std::to_string(u.left) + ":" + std::to_string(u.top) + ":black";
    args.insert(args.end() - 1, {"-vf", filter});
  }
  std::string command;
  for (const std::string& a : args) command += "'" + a + "' ";
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    Report(state, static_cast<double>(outcome.presents) / render::RefreshHz, Since(start));
    if (status != 0) state.SkipWithError("ffmpeg failed");
  }
}
BENCHMARK(BM_FfmpegAloneToMp4)->ArgName("4k")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseManualTime();

}  // namespace
