// The SDL host's word when the music cannot play: one line on standard error
// saying what is missing and how to fix it. The program itself reports
// nothing; this is the platform speaking, as a missing display is.
#include <SDL.h>

#include <cstdio>
#include <string>

#include "host.h"

namespace {

// One line of readable text: anything else in a path or SDL's error would
// break the line or the terminal.
std::string Printable(const char* text) {
  std::string out;
  for (const char* c = text; c != nullptr && *c != '\0' && out.size() < 400; ++c)
    out += (*c >= 0x20 && *c < 0x7F) ? *c : '?';
  return out;
}

}  // namespace

namespace host {

void SoundUnavailable(SoundProblem problem, const char* detail) {
  const std::string what = Printable(detail);
  switch (problem) {
    case SoundProblem::FileNotFound:
      std::fprintf(stderr,
                   "demo: no music: %s; keep music.mid beside the program or in the folder it is started from\n",
                   what.c_str());
      break;
    case SoundProblem::FileUnreadable:
      std::fprintf(stderr, "demo: no music: %s; put back the music.mid that came with the program\n", what.c_str());
      break;
    case SoundProblem::NoSoundFont:
      std::fprintf(stderr,
                   "demo: no music: no General MIDI soundfont (looked in %s); install one: "
                   "sudo apt-get install fluid-soundfont-gm\n",
                   what.c_str());
      break;
    case SoundProblem::SoundFontCorrupt:
      std::fprintf(stderr,
                   "demo: no music: the soundfont %s is damaged; reinstall the package it came with "
                   "(dpkg -S %s), for example: sudo apt-get install --reinstall fluid-soundfont-gm\n",
                   what.c_str(), what.c_str());
      break;
    case SoundProblem::SystemLimit:
      std::fprintf(stderr,
                   "demo: no music: %s; the file is not at fault: the process reached a limit of the system "
                   "(for open files see ulimit -n)\n",
                   what.c_str());
      break;
    case SoundProblem::NoAudioDevice: {
      std::string why = Printable(SDL_GetError());
      if (why.empty()) why = "none found";
      std::fprintf(stderr,
                   "demo: no music: no audio device (%s, SDL_AUDIODRIVER=%s); choose another output with "
                   "SDL_AUDIODRIVER, for example SDL_AUDIODRIVER=pulseaudio, pipewire or alsa\n",
                   why.c_str(), SDL_getenv("SDL_AUDIODRIVER") != nullptr ? Printable(SDL_getenv("SDL_AUDIODRIVER")).c_str() : "unset");
      break;
    }
  }
}

}  // namespace host
