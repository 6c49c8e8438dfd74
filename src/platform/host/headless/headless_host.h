// Control of the headless host: a host with no screen at all. It keeps a
// virtual clock, plays back scripted input, captures every present and
// answers message boxes at once, so that whole runs are deterministic.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host.h"

namespace headless {

// What a tick read costs on the recording clock, which recordings and the
// music's offline runs share. A paced frame makes at least 17 reads (its
// start, 15 ms of polling, the time test); at 0.1 ms a read they fit one
// 1/60 s refresh, as on a real machine, where the tests' 1 ms a read makes
// such a frame miss its vertical blank.
inline constexpr std::uint32_t RecordingTickReadMicros = 100;

struct Config {
  host::ScreenMode screen{1920, 1080, 32, 60};
  host::FrameMetrics frame{4, 4, 19};
  std::uint32_t tick0 = 0;   // the first GetTickCount reading
  // What one tick read costs on the virtual clock, in microseconds. 1000
  // (the default, used by the tests) makes every read a new millisecond; a
  // small cost, as on a real machine, lets a paced frame fit one refresh.
  // The program always sees whole milliseconds.
  std::uint32_t tickReadMicros = 1000;
  bool audio = true;         // whether AudioOpen finds a device
  bool window = true;        // whether WindowOpen can make the window
  bool keepFrames = false;   // keep every presented client image (RGB8)
  bool keepLastOnly = false; // with keepFrames: only the latest one
};

// Starts afresh: clock, window, queue of scripted events, records.
void Reset(const Config& config);

// Scripted input. An event scheduled at present N becomes pending once N
// presents have been made (N = 0: pending from the start); one scheduled at a
// tick once the clock has reached it.
void AtPresent(int presents, host::Event event);
void AtTick(std::uint32_t tick, host::Event event);

// Helpers for the common events.
host::Event Key(int virtualKey, bool down, bool alt = false);
host::Event Simple(host::EventKind kind);

struct Presented {
  int clientWidth;
  int clientHeight;
  host::Rect dest;
  std::vector<std::uint8_t> rgb;  // client image, 3 bytes a pixel (only with keepFrames)
};

// Called at every present with the raw picture handed to the host, before it
// is stretched: the back buffer as the program drew it.
using PresentObserver = std::function<void(const host::Picture& picture, int presentIndex)>;
void ObservePresents(PresentObserver observer);
// The same, with where the picture goes: its rectangle in a client area of
// clientWidth x clientHeight, so that a recorder can stretch it elsewhere.
using ClientPresentObserver = std::function<void(const host::Picture& picture, host::Rect dest, int clientWidth,
                                                 int clientHeight, int presentIndex)>;
void ObserveClientPresents(ClientPresentObserver observer);

// Called with the name of each window, cursor, audio and message-box call
// made of the host ("WindowOpen", "WindowPlace", "WindowShow", "WindowClose",
// "CursorShow", "MessageBox", "AudioOpen", "AudioClose"), as it is made.
using CallObserver = std::function<void(const char* call)>;
void ObserveCalls(CallObserver observer);

int PresentCount();
int VerticalBlankCount();
const std::vector<Presented>& Frames();

// The client area as the window shows a picture: the hosts' one stretch,
// then 8-bit RGB as the surfaces unpack their colours, black outside dest.
// What the kept frames hold; a recorder paints its frames with one too.
// Buffers are kept between calls; the image is valid until the next Paint.
class ClientImage {
 public:
  ClientImage();
  ~ClientImage();
  ClientImage(const ClientImage&) = delete;
  ClientImage& operator=(const ClientImage&) = delete;
  const Presented& Paint(const host::Picture& picture, host::Rect dest, int clientWidth, int clientHeight);

 private:
  struct Buffers;
  std::unique_ptr<Buffers> buffers_;
  Presented image_{};
};

struct Box {
  std::string caption;
  std::string text;
};
const std::vector<Box>& MessageBoxes();

// What the window looks like to the window manager.
struct WindowState {
  bool open;
  bool visible;
  bool framed;
  bool cursorVisible;
  host::Rect outer;
  std::string title;
};
WindowState Window();

std::uint64_t Now();        // the virtual clock in whole milliseconds since tick0, never wrapping
std::uint64_t NowMicros();  // the same in microseconds
void Advance(std::uint32_t milliseconds);

// Audio pulled from the program's fill callback so far, interleaved stereo.
// PumpAudio renders `frames` more frames through the open callback; the
// stream never falls behind the virtual clock, so `missed` is 0 but where a
// test stands for a stream that stood still.
void PumpAudio(int frames, std::uint64_t missed = 0);
const std::vector<float>& Audio();
bool AudioIsOpen();
int AudioRate();

// Every SoundUnavailable call so far, kept and never printed: offline runs
// and tests stay quiet.
struct SoundReport {
  host::SoundProblem problem;
  std::string detail;
};
const std::vector<SoundReport>& SoundReports();

// Set when WaitEvent found nothing scheduled: the run would have blocked for
// ever, so the host delivered a Close instead.
bool Starved();

}  // namespace headless
