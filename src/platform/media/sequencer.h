// The MIDI sequencer behind the MCI "sequencer" device: a checked song, a
// General MIDI synthesizer and the host's audio stream. It plays on the
// host's audio thread; the program's thread only opens, starts and closes it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "midi_file.h"
#include "win32_mmsystem.h"

namespace portable {

class Sequencer {
 public:
  static constexpr int SampleRate = 44100;
  // At most EventBudget events reach the synthesizer in each BudgetFrames
  // frames of the song (counted from its start, whatever the host's block
  // size); what falls due beyond that waits for the next such stretch. So a
  // block's work is bounded and closing never waits long for the audio
  // thread, whatever the file holds. The committed piece never comes near:
  // at most 86 events share a stretch, at its first frame.
  static constexpr int EventBudget = 128;
  static constexpr int BudgetFrames = 512;

  // Finds `fileName` (LocateSongFile), reads and checks it, finds the
  // soundfont and reads its directory, makes the synthesizer and opens the
  // host's audio. The song's instruments load in the background, so this
  // returns in a few tens of milliseconds. On failure returns nothing, sets
  // `error` to the MCI error code and tells the host why
  // (host::SoundUnavailable).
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
  // How many of the song's events have reached the synthesizer.
  std::size_t EventsSent() const;
  const MidiSong& Song() const;

 private:
  struct State;
  explicit Sequencer(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Where a song is read from. A relative name is looked for in the working
// directory, then in `programDir` (beside the program), then in
// `programDir`/../share/demo (where an install puts the program's data); an
// absolute one only where it says. Returns the first place where something
// of that name exists; `looked` gets every place tried. `fileName` is not
// empty.
std::optional<std::string> LocateSongFile(const std::string& fileName, const std::string& programDir,
                                          std::vector<std::string>& looked);

// The running program's folder, "" when the system does not say.
std::string ProgramDirectory();

// Tests only: the soundfont the next open uses instead of the system's
// General MIDI one, and the folder taken for the program's. nullptr
// restores the normal search.
void SetSoundFontForTests(const char* path);
void SetProgramDirectoryForTests(const char* path);

}  // namespace portable
