// render-music OUT.wav: plays the whole program offline on the headless host,
// as the recordings time it, and writes what its sequencer played as 16-bit
// stereo WAV; prints when each scene started, after PlayMidi.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "offline_run.h"

namespace {

// Emits the low `bytes` bytes of v, least significant first, as WAV fields are stored: Put(wav,
// 16, 4) appends 10 00 00 00 in hex. A negative sample passed as unsigned keeps its two's
// complement low half.
void Put(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

int main(int argc, char** argv) {
  // An option is never an output name: `--help` must not become a file.
  if (argc != 2 || argv[1][0] == '-') {
    const bool help = argc == 2 && std::strcmp(argv[1], "--help") == 0;
    std::fprintf(help ? stdout : stderr, "usage: render-music OUT.wav (run where music.mid is)\n");
    return help ? 0 : 2;
  }
  // Must come before the run, which expects a host just reset on this clock.
  headless::Reset(offline::RecordingClock());
  const music::OfflineRun run = music::RunProgramOffline();
  if (!run.played) {
    std::fprintf(stderr, "render-music: the music did not play (is music.mid in the working directory?)\n");
    return 1;
  }
  for (std::size_t i = 0; i < run.sceneStartMicros.size(); ++i)
    std::printf("scene %zu starts %llu us after PlayMidi\n", i + 1,
                static_cast<unsigned long long>(run.sceneStartMicros[i]));
  std::printf("last present %llu us after PlayMidi\n", static_cast<unsigned long long>(run.endMicros));
  // Full scale (1.0) gives 0 dB and 0.5 about -6.0; silence has no logarithm, so it prints as
  // -999.
  const auto db = [](double rms) { return rms > 0 ? 20 * std::log10(rms) : -999.0; };
  double loudest = 0;
  for (std::size_t i = 0; i < run.sceneStartMicros.size(); ++i) {
    // The first scene is measured from PlayMidi itself, so music heard before its first picture
    // counts too.
    const std::uint64_t from = i == 0 ? 0 : run.sceneStartMicros[i];
    const std::uint64_t to = i + 1 < run.sceneStartMicros.size() ? run.sceneStartMicros[i + 1] : run.endMicros;
    const double rms = music::Rms(run, from, to);
    loudest = std::max(loudest, rms);
    std::printf("scene %zu: %.1f dBFS RMS\n", i + 1, db(rms));
  }
  const double tail = music::Rms(run, run.endMicros - 500000, run.endMicros);
  std::printf("last half second: %.1f dBFS RMS, %.1f %% of the loudest scene\n", db(tail), 100 * tail / loudest);

  std::string wav;
  // Both channels are already in the sample count, so only the two bytes a sample are multiplied
  // in.
  const auto dataBytes = static_cast<std::uint32_t>(run.audio.size() * 2);
  wav += "RIFF";
  // The RIFF size leaves out its own eight leading bytes: the 44-byte header less 8, plus the
  // data.
  Put(wav, 36 + dataBytes, 4);
  wav += "WAVEfmt ";
  Put(wav, 16, 4);
  Put(wav, 1, 2);  // PCM
  Put(wav, 2, 2);
  Put(wav, static_cast<std::uint32_t>(run.sampleRate), 4);
  Put(wav, static_cast<std::uint32_t>(run.sampleRate) * 4, 4);
  Put(wav, 4, 2);
  Put(wav, 16, 2);
  wav += "data";
  Put(wav, dataBytes, 4);
  for (float s : run.audio) {
    // Clamping first makes loud peaks saturate instead of wrapping round in 16 bits; the results
    // span -32767 to 32767.
    const long v = std::lround(std::fmax(-1.0f, std::fmin(1.0f, s)) * 32767.0f);
    Put(wav, static_cast<std::uint32_t>(static_cast<std::int32_t>(v)), 2);
  }
  std::FILE* file = std::fopen(argv[1], "wb");
  // fclose is checked too, since buffered bytes may fail to reach the disk only there.
  if (file == nullptr || std::fwrite(wav.data(), 1, wav.size(), file) != wav.size() || std::fclose(file) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
