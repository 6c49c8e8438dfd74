// The whole run recorded, as demo-render --all does it: the program's own
// share (frames, stretch, presents, music synthesis) into a sink that keeps
// nothing, and the same with ffmpeg making the .mp4. Each reports the
// multiple of real time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "driver/_demo.h"
#include "ffmpeg/encoder.h"
#include "harness.h"
#include "record.h"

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

// Presents divided by the refresh rate give the length of the run in seconds. At 60 Hz, 3600
// presents would be a 60 s run; recorded in 20 s, that reports 3.
void Report(benchmark::State& state, const render::RecordOutcome& outcome, double seconds) {
  const double run = static_cast<double>(outcome.presents) / render::RefreshHz;
  state.counters["run_s"] = run;
  state.counters["x_real_time"] = run / seconds;
}

void BM_WholeRunProgramShare(benchmark::State& state) {
  MusicHere music;
  for (auto _ : state) {
    harness::ResetProgram({});
    render::Options options;
    options.mode = render::Mode::All;
    NullSink sink;
    render::AudioTrack audio;
    const auto start = std::chrono::steady_clock::now();
    const render::RecordOutcome outcome = render::Record(options, sink, &audio, {}, {});
    Report(state, outcome, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}
BENCHMARK(BM_WholeRunProgramShare)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_WholeRunToMp4(benchmark::State& state) {
  MusicHere music;
  const std::string ffmpeg = render::FindFfmpeg();
  if (ffmpeg.empty()) {
    state.SkipWithError("no ffmpeg");
    return;
  }
  for (auto _ : state) {
    harness::ResetProgram({});
    render::Options options;
    options.mode = render::Mode::All;
    options.output = render::Output::Mp4;
    // Written inside the temporary directory, so the film is deleted with it when the benchmark
    // ends.
    options.out = (music.dir / "run.mp4").string();
    // Built before the clock is read, so its construction stays out of the reported multiple,
    // though the benchmark's own time includes it.
    render::EncoderSink sink(options, ffmpeg);
    render::AudioTrack audio;
    const auto start = std::chrono::steady_clock::now();
    const render::RecordOutcome outcome = render::Record(options, sink, &audio, {}, {});
    Report(state, outcome, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}
// Real time is used because ffmpeg's work in a process of its own would not show in this one's
// processor time.
BENCHMARK(BM_WholeRunToMp4)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
