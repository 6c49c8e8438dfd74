#include "sequencer.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <fluidsynth.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host.h"

namespace portable {
namespace {

std::optional<std::string> soundFontOverride;
std::optional<std::string> programDirectoryOverride;

// The synthesizer reports to stderr by default; this program logs nothing.
// A file that is no SF2 goes on to libinstpatch, whose GLib assertions print
// "CRITICAL" lines through GLib's default handler: GLib comes loaded with
// the system's FluidSynth, so its handler is reached by name.
void SilenceSynthesizerLog() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) fluid_set_log_function(level, nullptr, nullptr);
#ifndef __EMSCRIPTEN__  // the browser build has no GLib and no dynamic symbols
    using LogFunction = void (*)(const char* domain, int level, const char* message, void* user);
    using SetDefaultHandler = LogFunction (*)(LogFunction, void*);
    if (auto set = reinterpret_cast<SetDefaultHandler>(dlsym(RTLD_DEFAULT, "g_log_set_default_handler")))
      set([](const char*, int, const char*, void*) {}, nullptr);
#endif
  });
}

// The open failed for `problem`: the host may say so; the caller gets `code`.
std::nullptr_t Fail(MCIERROR& error, MCIERROR code, host::SoundProblem problem, const std::string& detail) {
  error = code;
  host::SoundUnavailable(problem, detail.c_str());
  return nullptr;
}

// A path as the user should read it: absolute, without "." or "..".
std::string Shown(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::absolute(path, ignored).lexically_normal().string();
}

bool Exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// An open that failed for the process's or the system's limits, not for
// anything about the file.
bool IsLimit(int error) { return error == EMFILE || error == ENFILE || error == ENOMEM; }

// Whether `path` cannot be opened now for such a limit; `why` gets the reason.
bool OpenHitsALimit(const std::string& path, std::string& why) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    return false;
  }
  if (!IsLimit(errno)) return false;
  why = std::strerror(errno);
  return true;
}

// Reads a whole regular file. A FIFO or device under the name would block or
// never end, so only regular files are read, and only up to the size limit.
// On failure `why` says what is wrong with it, and `limit` whether the
// system's limits kept it from being opened rather than the file.
std::optional<std::vector<std::uint8_t>> ReadSongFile(const std::string& name, std::string& why, bool& limit) {
  limit = false;
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    limit = IsLimit(errno);
    why = std::strerror(errno);
    return std::nullopt;
  }
  std::optional<std::vector<std::uint8_t>> bytes;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    why = "not a regular file";
  } else if (info.st_size == 0) {
    why = "empty";
  } else if (static_cast<std::uint64_t>(info.st_size) > MaxMidiFileBytes) {
    why = "too large";
  } else {
    std::vector<std::uint8_t> data(static_cast<std::size_t>(info.st_size));
    std::size_t got = 0;
    while (got < data.size()) {
      const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
      if (n <= 0) break;  // a file that shrank while read is refused
      got += static_cast<std::size_t>(n);
    }
    if (got == data.size())
      bytes = std::move(data);
    else
      why = "could not be read whole";
  }
  ::close(fd);
  return bytes;
}

// The General MIDI soundfont: the synthesizer's configured default, then the
// places the Debian soundfont packages install to; the first that is a
// soundfont. `broken` gets the first that exists but is none, `looked` the
// places tried.
std::optional<std::string> FindSoundFont(fluid_settings_t* settings, std::string& broken, std::string& looked) {
  std::vector<std::string> candidates;
  if (soundFontOverride) {
    candidates.push_back(*soundFontOverride);
  } else {
    char* configured = nullptr;
    if (fluid_settings_dupstr(settings, "synth.default-soundfont", &configured) == FLUID_OK && configured) {
      candidates.emplace_back(configured);
      fluid_free(configured);
    }
    for (const char* path : {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
                             "/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf3/default-GM.sf3"})
      if (std::find(candidates.begin(), candidates.end(), path) == candidates.end()) candidates.emplace_back(path);
  }
  for (const std::string& path : candidates) {
    looked += (looked.empty() ? "" : ", ") + path;
    if (fluid_is_soundfont(path.c_str())) return path;
    if (broken.empty() && Exists(path)) broken = path;
  }
  return std::nullopt;
}

// The sample frame at `us` microseconds, rounded down, exactly.
std::uint64_t FrameOfMicros(std::uint64_t us) {
  constexpr std::uint64_t Rate = Sequencer::SampleRate;
  return us / 1000000 * Rate + us % 1000000 * Rate / 1000000;
}

}  // namespace

std::string ProgramDirectory() {
  if (programDirectoryOverride) return *programDirectoryOverride;
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  const std::string exe(path, static_cast<std::size_t>(n));
  const std::size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string{} : exe.substr(0, slash == 0 ? 1 : slash);
}

std::optional<std::string> LocateSongFile(const std::string& fileName, const std::string& programDir,
                                          std::vector<std::string>& looked) {
  std::vector<std::string> places{fileName};
  if (fileName.front() != '/' && !programDir.empty()) {
    places.push_back(programDir + "/" + fileName);
    places.push_back(programDir + "/../share/demo/" + fileName);
  }
  for (const std::string& place : places) {
    looked.push_back(place);
    if (Exists(place)) return place;
  }
  return std::nullopt;
}

void SetSoundFontForTests(const char* path) {
  if (path)
    soundFontOverride = path;
  else
    soundFontOverride.reset();
}

void SetProgramDirectoryForTests(const char* path) {
  if (path)
    programDirectoryOverride = path;
  else
    programDirectoryOverride.reset();
}

struct Sequencer::State {
  MidiSong song;
  std::vector<std::uint64_t> eventFrames;  // each event's sample frame, from song.events
  std::uint64_t lengthFrames = 0;

  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  std::thread loader;
  bool audioOpen = false;

  // Shared between the program's thread and the audio thread.
  std::mutex lock;
  std::condition_variable loaded;
  bool ready = false;  // the soundfont is in; the synthesizer may be played
  bool playing = false;
  std::uint64_t position = 0;  // frames played
  std::uint64_t stopFrame = 0;
  bool seek = false;             // a play asked to start at seekTo
  std::uint64_t seekTo = 0;
  std::size_t cursor = 0;  // next event to send
  std::uint64_t budgetStretch = UINT64_MAX;  // the BudgetFrames stretch the budget is counted for
  int budgetLeft = 0;
  float limiterGain = 1.0f;  // 1 unless a peak passed full scale lately
  HWND notifyWindow = nullptr;
  MCIDEVICEID device = 0;

  ~State() {
    // The host's audio thread is gone once AudioClose returns, so the
    // synthesizer can be freed after it and the loader.
    if (audioOpen) host::AudioClose();
    if (loader.joinable()) loader.join();
    if (synth) delete_fluid_synth(synth);
    if (settings) delete_fluid_settings(settings);
  }

  void Load() {
    // Instruments load when a channel selects them; select the song's
    // opening ones now, so that the audio thread does not load them later.
    for (const MidiEvent& e : song.events) {
      if (e.microseconds > 0) break;
      const int channel = e.status & 0x0F;
      if ((e.status & 0xF0) == 0xC0) fluid_synth_program_change(synth, channel, e.data1);
      if ((e.status & 0xF0) == 0xB0 && (e.data1 == 0 || e.data1 == 32)) fluid_synth_cc(synth, channel, e.data1, e.data2);
    }
    std::lock_guard<std::mutex> guard(lock);
    ready = true;
    loaded.notify_all();
  }

  void Send(const MidiEvent& e) {
    const int channel = e.status & 0x0F;
    switch (e.status & 0xF0) {
      case 0x80: fluid_synth_noteoff(synth, channel, e.data1); break;
      case 0x90: fluid_synth_noteon(synth, channel, e.data1, e.data2); break;
      case 0xA0: fluid_synth_key_pressure(synth, channel, e.data1, e.data2); break;
      case 0xB0: fluid_synth_cc(synth, channel, e.data1, e.data2); break;
      case 0xC0: fluid_synth_program_change(synth, channel, e.data1); break;
      case 0xD0: fluid_synth_channel_pressure(synth, channel, e.data1); break;
      case 0xE0: fluid_synth_pitch_bend(synth, channel, e.data1 | (e.data2 << 7)); break;
      default: break;
    }
  }

  // Jumps to seekTo: what sounds is released, and every message before it
  // except the notes is sent at once, so that instruments and controllers
  // are what they would have been.
  void Seek() {
    seek = false;
    fluid_synth_all_notes_off(synth, -1);
    for (cursor = 0; cursor < song.events.size() && eventFrames[cursor] < seekTo; ++cursor) {
      const MidiEvent& e = song.events[cursor];
      const int type = e.status & 0xF0;
      if (type != 0x80 && type != 0x90) Send(e);
    }
    position = seekTo;
    budgetStretch = UINT64_MAX;
  }

  // Sends what is due at `position`, within the budget of its stretch.
  // Returns whether some of it had to wait.
  bool SendDue() {
    const std::uint64_t stretch = position / BudgetFrames;
    if (stretch != budgetStretch) {
      budgetStretch = stretch;
      budgetLeft = EventBudget;
    }
    while (cursor < song.events.size() && eventFrames[cursor] <= position) {
      if (budgetLeft == 0) return true;
      Send(song.events[cursor++]);
      --budgetLeft;
    }
    return false;
  }

  // Keeps the output within full scale. Below it the samples pass exactly
  // as the synthesizer made them (the gain is exactly 1); a louder peak
  // turns the gain down to meet full scale at once, and it climbs back to 1
  // within 0.1 s. Frame by frame, so the block size does not matter.
  void Limit(float* stereo, int frames) {
    constexpr float ReleaseStep = 1.0f / (SampleRate / 10);  // back to 1 within 0.1 s
    for (int i = 0; i < frames; ++i) {
      float& left = stereo[2 * i];
      float& right = stereo[2 * i + 1];
      const float peak = std::max(std::fabs(left), std::fabs(right));
      if (peak * limiterGain > 1.0f) limiterGain = 1.0f / peak;
      if (limiterGain < 1.0f) {
        left = std::clamp(left * limiterGain, -1.0f, 1.0f);
        right = std::clamp(right * limiterGain, -1.0f, 1.0f);
        limiterGain = std::min(1.0f, limiterGain + ReleaseStep);
      }
    }
  }

  void Finish() {
    playing = false;
    fluid_synth_all_notes_off(synth, -1);
    if (notifyWindow) {
      PostMessageA(notifyWindow, MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, static_cast<LPARAM>(device));
      notifyWindow = nullptr;
    }
  }

  // On the host's audio thread: sends the events that fall due and renders
  // the synthesizer between them. Time the stream missed is skipped, as a
  // play from the position that time reached would start, so the song
  // stays where the clock says.
  void Fill(float* stereo, int frames, std::uint64_t missed) {
    std::unique_lock<std::mutex> guard(lock);
    if (!ready) {
      if (!playing) {
        std::fill(stereo, stereo + 2 * static_cast<std::size_t>(frames), 0.0f);
        return;
      }
      // The song has started: wait for its instruments rather than skip its
      // first notes.
      loaded.wait(guard, [this] { return ready; });
    }
    if (seek) Seek();
    if (playing && missed > 0) {
      seekTo = stopFrame - position > missed ? position + missed : stopFrame;
      Seek();
    }
    int done = 0;
    while (done < frames) {
      int n = frames - done;
      if (playing) {
        const bool deferred = SendDue();
        if (position >= stopFrame) {
          Finish();
        } else {
          std::uint64_t until = stopFrame;
          // What waits for budget is sent at the next stretch.
          if (deferred)
            until = std::min(until, (position / BudgetFrames + 1) * BudgetFrames);
          else if (cursor < song.events.size())
            until = std::min(until, eventFrames[cursor]);
          n = static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(n), until - position));
        }
      }
      fluid_synth_write_float(synth, n, stereo, 2 * done, 2, stereo, 2 * done + 1, 2);
      done += n;
      if (playing) position += static_cast<std::uint64_t>(n);
    }
    // An end that falls on the block's last frame is noticed now, not a block late.
    if (playing && position >= stopFrame) Finish();
    Limit(stereo, frames);
  }

  std::uint64_t FrameOfMs(std::uint64_t ms) const {
    return std::min(lengthFrames, FrameOfMicros(std::min<std::uint64_t>(ms, UINT64_MAX / 1000) * 1000));
  }
};

std::unique_ptr<Sequencer> Sequencer::Open(const char* fileName, MCIERROR& error) {
  SilenceSynthesizerLog();
  const std::string name = fileName != nullptr ? fileName : "";
  std::vector<std::string> looked;
  const std::optional<std::string> path = name.empty() ? std::nullopt : LocateSongFile(name, ProgramDirectory(), looked);
  if (!path) {
    // Each place once: the working directory may be the program's own.
    std::vector<std::string> shown;
    std::string places;
    for (const std::string& place : looked) {
      if (std::find(shown.begin(), shown.end(), Shown(place)) != shown.end()) continue;
      shown.push_back(Shown(place));
      places += (places.empty() ? "" : ", ") + shown.back();
    }
    return Fail(error, MCIERR_FILE_NOT_FOUND, host::SoundProblem::FileNotFound,
                "no " + name + (places.empty() ? "" : " (looked for " + places + ")"));
  }
  std::string why;
  bool limit = false;
  std::optional<std::vector<std::uint8_t>> bytes = ReadSongFile(*path, why, limit);
  if (!bytes && limit) return Fail(error, MCIERR_OUT_OF_MEMORY, host::SoundProblem::SystemLimit, Shown(*path) + ": " + why);
  if (!bytes) return Fail(error, MCIERR_INVALID_FILE, host::SoundProblem::FileUnreadable, Shown(*path) + ": " + why);
  std::optional<MidiSong> song = ParseMidi(bytes->data(), bytes->size());
  if (!song)
    return Fail(error, MCIERR_INVALID_FILE, host::SoundProblem::FileUnreadable,
                Shown(*path) + ": not a standard MIDI file, or damaged");

  auto state = std::make_unique<State>();
  state->song = std::move(*song);
  state->eventFrames.reserve(state->song.events.size());
  for (const MidiEvent& e : state->song.events) state->eventFrames.push_back(FrameOfMicros(e.microseconds));
  state->lengthFrames = FrameOfMicros(state->song.lengthMicroseconds);

  state->settings = new_fluid_settings();
  if (state->settings == nullptr) {
    error = MCIERR_OUT_OF_MEMORY;
    return nullptr;
  }
  std::string broken, soundFontsLooked;
  std::optional<std::string> soundFont = FindSoundFont(state->settings, broken, soundFontsLooked);
  // A soundfont that is there but cannot be opened now is not damaged.
  if (!soundFont && !broken.empty() && OpenHitsALimit(broken, why))
    return Fail(error, MCIERR_OUT_OF_MEMORY, host::SoundProblem::SystemLimit, Shown(broken) + ": " + why);
  if (!soundFont && !broken.empty())
    return Fail(error, MCIERR_SEQ_NOMIDIPRESENT, host::SoundProblem::SoundFontCorrupt, Shown(broken));
  if (!soundFont) return Fail(error, MCIERR_SEQ_NOMIDIPRESENT, host::SoundProblem::NoSoundFont, soundFontsLooked);
  // Samples are read when an instrument is first selected, not all at once:
  // a General MIDI soundfont is far larger than what one song uses.
  fluid_settings_setint(state->settings, "synth.dynamic-sample-loading", 1);
  fluid_settings_setnum(state->settings, "synth.sample-rate", SampleRate);
  // A little above the synthesizer's default: a full General MIDI mix then
  // peaks near three quarters of full scale.
  fluid_settings_setnum(state->settings, "synth.gain", 0.25);
  state->synth = new_fluid_synth(state->settings);
  if (state->synth == nullptr) {
    error = MCIERR_OUT_OF_MEMORY;
    return nullptr;
  }
  // Reading the soundfont's directory takes a few tens of milliseconds; a
  // damaged soundfont fails here, so the open fails instead of playing
  // silence.
  if (fluid_synth_sfload(state->synth, soundFont->c_str(), 1) == FLUID_FAILED)
    return Fail(error, MCIERR_SEQ_NOMIDIPRESENT, host::SoundProblem::SoundFontCorrupt, Shown(*soundFont));

  State* raw = state.get();
  const host::AudioFill fill = [](void* user, float* stereo, int frames, std::uint64_t missed) {
    static_cast<State*>(user)->Fill(stereo, frames, missed);
  };
  if (!host::AudioOpen(SampleRate, fill, raw))
    return Fail(error, MCIERR_HARDWARE, host::SoundProblem::NoAudioDevice, "");
  state->audioOpen = true;
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  // The browser build has no threads: the soundfont loads now.
  raw->Load();
#else
  state->loader = std::thread([raw] { raw->Load(); });
#endif
  error = 0;
  return std::unique_ptr<Sequencer>(new Sequencer(std::move(state)));
}

Sequencer::Sequencer(std::unique_ptr<State> state) : state_(std::move(state)) {}

Sequencer::~Sequencer() = default;

void Sequencer::Play(const PlayRequest& request) {
  State& s = *state_;
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.notifyWindow)
    PostMessageA(s.notifyWindow, MM_MCINOTIFY, MCI_NOTIFY_SUPERSEDED, static_cast<LPARAM>(s.device));
  s.notifyWindow = request.notifyWindow;
  s.device = request.device;

  const std::uint64_t from = request.hasFrom ? s.FrameOfMs(request.fromMs) : std::min(s.position, s.lengthFrames);
  s.seek = true;
  s.seekTo = from;
  s.stopFrame = request.hasTo ? std::max(from, s.FrameOfMs(request.toMs)) : s.lengthFrames;
  s.playing = true;
}

std::uint64_t Sequencer::LengthMilliseconds() const {
  return state_->song.lengthMicroseconds / 1000;
}

const MidiSong& Sequencer::Song() const { return state_->song; }

std::size_t Sequencer::EventsSent() const {
  std::lock_guard<std::mutex> guard(state_->lock);
  return state_->cursor;
}

}  // namespace portable
