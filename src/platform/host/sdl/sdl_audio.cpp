// The SDL host's sound: the program's samples pulled by SDL's audio thread.
#include <SDL.h>
#include <dlfcn.h>

#include <chrono>

#include "host.h"

namespace {

using Clock = std::chrono::steady_clock;

// A pull later than the stream's pace by more than this means the stream
// stood still; scheduling alone never delays one so long.
constexpr auto StallMs = std::chrono::milliseconds(250);

struct Audio {
  SDL_AudioDeviceID device = 0;
  host::AudioFill fill = nullptr;
  void* fillUser = nullptr;
  int rate = 0;
  // The audio thread's own: when the last pull came and how long it lasts.
  bool pulled = false;
  Clock::time_point lastPull{};
  Clock::duration lastLength{};
};

Audio& A() {
  static Audio audio;
  return audio;
}

void AudioPull(void* user, Uint8* stream, int bytes) {
  auto* a = static_cast<Audio*>(user);
  const int frames = bytes / static_cast<int>(2 * sizeof(float));
  // The device asks again once the last pull's frames are played; what came
  // later than that went by unplayed.
  const Clock::time_point now = Clock::now();
  std::uint64_t missed = 0;
  if (a->pulled) {
    const Clock::duration late = now - a->lastPull - a->lastLength;
    if (late > StallMs)
      missed = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(late).count()) *
               static_cast<std::uint64_t>(a->rate) / 1000000;
  }
  a->pulled = true;
  a->lastPull = now;
  a->lastLength = std::chrono::duration_cast<Clock::duration>(std::chrono::microseconds(
      static_cast<std::int64_t>(frames) * 1000000 / (a->rate > 0 ? a->rate : 1)));
  a->fill(a->fillUser, reinterpret_cast<float*>(stream), frames, missed);
}

// ALSA reports every failed probe of a machine without a sound card on
// standard error, line after line; the open failing is all we need to know.
// SDL loads ALSA itself, so reach its error hook through the same library.
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsa() {
  static bool done = false;
  if (done) return;
  done = true;
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
  if (alsa == nullptr) alsa = dlopen("libasound.so.2", RTLD_NOW);
  if (alsa == nullptr) return;
  using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(ErrorHandler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(IgnoreAlsaError);
}

}  // namespace

namespace host {

bool AudioOpen(int sampleRate, AudioFill fill, void* user) {
  QuietAlsa();
  Audio& a = A();
  if (fill == nullptr || sampleRate <= 0) return false;
  AudioClose();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  a.fill = fill;
  a.fillUser = user;
  a.pulled = false;
  SDL_AudioSpec want{};
  want.freq = sampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = AudioPull;
  want.userdata = &a;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the device plays.
  a.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (a.device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  a.rate = have.freq;
  SDL_PauseAudioDevice(a.device, 0);
  return true;
}

void AudioClose() {
  Audio& a = A();
  if (a.device == 0) return;
  SDL_CloseAudioDevice(a.device);  // returns once the callback has finished
  a.device = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace host
