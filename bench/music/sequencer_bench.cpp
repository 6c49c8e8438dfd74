// The sequencer's costs: how long MCI_OPEN holds the program up, how long
// until the first sound, what the soundfont costs in memory, and rendering
// and parsing speed.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "headless_host.h"
#include "midi_file.h"
#include "win32.h"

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

}  // namespace
