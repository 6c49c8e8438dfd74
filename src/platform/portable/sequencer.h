// The MIDI sequencer behind the MCI "sequencer" device: a checked song, a
// General MIDI synthesizer and the host's audio stream. It plays on the
// host's audio thread; the program's thread only opens, starts and closes it.
#pragma once

#include <cstdint>
#include <memory>

#include "midi_file.h"
#include "win32.h"

namespace portable {

class Sequencer {
 public:
  static constexpr int kSampleRate = 44100;

  // Reads `fileName` as given (relative names against the working
  // directory), checks it, finds the soundfont, makes the synthesizer and
  // opens the host's audio. The soundfont's instruments load in the
  // background, so this returns quickly. On failure returns nothing and
  // sets `error` to the MCI error code.
  static std::unique_ptr<Sequencer> Open(const char* fileName, MCIERROR& error);

  // Stops at once: no sound and no notice after the destructor returns.
  ~Sequencer();
  Sequencer(const Sequencer&) = delete;
  Sequencer& operator=(const Sequencer&) = delete;

  // Plays from `fromMs` (or from where the last play stopped) to `toMs` or
  // the song's end; then, when `notifyWindow` is not null, posts
  // MM_MCINOTIFY (MCI_NOTIFY_SUCCESSFUL, `device`) to it. A notice still
  // pending from an earlier play is answered MCI_NOTIFY_SUPERSEDED.
  struct PlayRequest {
    bool hasFrom = false;
    std::uint64_t fromMs = 0;
    bool hasTo = false;
    std::uint64_t toMs = 0;
    HWND notifyWindow = nullptr;
    MCIDEVICEID device = 0;
  };
  void Play(const PlayRequest& request);

  std::uint64_t LengthMilliseconds() const;
  const MidiSong& Song() const;

 private:
  struct State;
  explicit Sequencer(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Tests only: the soundfont the next open uses instead of the system's
// General MIDI one. nullptr restores the normal search.
void SetSoundFontForTests(const char* path);

}  // namespace portable
