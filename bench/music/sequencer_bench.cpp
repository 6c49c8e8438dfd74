// The sequencer's costs: how long MCI_OPEN holds the program up, how long
// until the first sound, what the soundfont costs in memory, and rendering
// and parsing speed.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "headless_host.h"
#include "midi_file.h"
#include "sequencer.h"
#include "win32_mmsystem.h"

namespace {

MCIDEVICEID Open() {
  MCI_OPEN_PARMS open{};
  open.lpstrDeviceType = "sequencer";
  open.lpstrElementName = MUSIC_MID;
  mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&open));
  return open.wDeviceID;
}

void Play(MCIDEVICEID id) {
  MCI_PLAY_PARMS play{};
  mciSendCommandA(id, MCI_PLAY, MCI_FROM, reinterpret_cast<DWORD_PTR>(&play));
}

void Close(MCIDEVICEID id) { mciSendCommandA(id, MCI_CLOSE, 0, 0); }

// Resident memory of this process in kilobytes.
long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// The time MCI_OPEN takes to return: reading and checking the file, the
// synthesizer, the audio stream; the soundfont loads behind it.
void BM_MciOpen(benchmark::State& state) {
  headless::Reset({});
  for (auto _ : state) {
    const MCIDEVICEID id = Open();
    state.PauseTiming();
    if (id == 0) state.SkipWithError("the sequencer did not open");
    Close(id);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MciOpen)->Unit(benchmark::kMillisecond);

// From MCI_OPEN to the first block of sound: the open, the play and the
// soundfont's instruments loaded.
void BM_OpenToFirstSound(benchmark::State& state) {
  headless::Reset({});
  for (auto _ : state) {
    const MCIDEVICEID id = Open();
    Play(id);
    headless::PumpAudio(512);
    state.PauseTiming();
    Close(id);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenToFirstSound)->Unit(benchmark::kMillisecond);

// What the loaded soundfont and the song's instruments add to the process,
// measured once, with the first 17-second section played.
void BM_SoundfontMemory(benchmark::State& state) {
  headless::Reset({});
  for (auto _ : state) {
    const long before = ResidentKb();
    const MCIDEVICEID id = Open();
    Play(id);
    for (int i = 0; i < 17 * 10; ++i) headless::PumpAudio(4410);
    state.counters["resident_MB"] = static_cast<double>(ResidentKb() - before) / 1024.0;
    Close(id);
  }
}
BENCHMARK(BM_SoundfontMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// Rendering one second of the piece from its chorus on (a full mix).
void BM_RenderSecond(benchmark::State& state) {
  headless::Reset({});
  const MCIDEVICEID id = Open();
  MCI_PLAY_PARMS play{};
  play.dwFrom = 34000;
  mciSendCommandA(id, MCI_PLAY, MCI_FROM, reinterpret_cast<DWORD_PTR>(&play));
  for (auto _ : state) headless::PumpAudio(44100);
  Close(id);
}
// Twenty seconds stay inside the music, before its end.
BENCHMARK(BM_RenderSecond)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_ParseMidi(benchmark::State& state) {
  std::ifstream in(MUSIC_MID, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (auto _ : state) benchmark::DoNotOptimize(portable::ParseMidi(bytes.data(), bytes.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ParseMidi);

// Closing while a hostile song floods the audio thread (a million notes at
// one tick), as Escape does: the close waits for the block being rendered,
// whose work the event budget bounds. A thread pulls 1024-frame blocks as
// SDL's audio thread does, with a pause between them as a device has.
void BM_CloseDuringAFlood(benchmark::State& state) {
  const std::string path = "/tmp/music-bench-flood.mid";
  {
    std::vector<std::uint8_t> track{0x00, 0x90, 0, 127};
    for (int i = 1; i < 1000000; ++i)
      for (int b : {0, i % 128, 127}) track.push_back(static_cast<std::uint8_t>(b));
    for (int b : {0x60, 0xFF, 0x2F, 0x00}) track.push_back(static_cast<std::uint8_t>(b));
    std::vector<std::uint8_t> file{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k'};
    for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<std::uint8_t>(track.size() >> shift));
    file.insert(file.end(), track.begin(), track.end());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                static_cast<std::streamsize>(file.size()));
  }
  for (auto _ : state) {
    state.PauseTiming();
    headless::Reset({});
    MCIERROR error = 0;
    auto sequencer = portable::Sequencer::Open(path.c_str(), error);
    if (!sequencer) {
      state.SkipWithError("the flood did not open");
      break;
    }
    sequencer->Play({});
    std::atomic<bool> stop{false};
    std::thread audio([&] {
      while (!stop) {
        headless::PumpAudio(1024);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
    while (sequencer->EventsSent() < 4 * portable::Sequencer::EventBudget) std::this_thread::yield();
    state.ResumeTiming();
    sequencer.reset();
    state.PauseTiming();
    stop = true;
    audio.join();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CloseDuringAFlood)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
