// The host seam: the little that the portable Win32 layer needs from the
// machine underneath. Every Win32 meaning (queues, default handling,
// accelerators, styles) lives above this line; a host only shows pixels,
// reports input and keeps time. One host is linked into each program:
// sdl/ for the real window, headless/ for tests and offline rendering, web/
// for the browser page.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

struct ScreenMode {
  int width;
  int height;
  int bitsPerPixel;  // 8, 16, 24 or 32: the pixel size of the screen's surfaces
  int refreshHz;
};

// Border and caption thickness of a framed window, in pixels.
struct FrameMetrics {
  int frameX;
  int frameY;
  int caption;
};

// A picture in the screen's pixel format, rows `pitch` bytes apart.
struct Picture {
  const void* pixels;
  int width;
  int height;
  int pitch;
  int bitsPerPixel;
};

struct Rect {
  int x;
  int y;
  int width;
  int height;
};

enum class EventKind {
  KeyDown,      // virtualKey, alt, repeat
  KeyUp,        // virtualKey, alt
  Close,        // the user asked the window manager to close the window
  FocusGained,  // the application became the active one
  FocusLost,
  Moved,        // the user moved or resized the window: rect is its outer rectangle
  ScreenLost,   // the screen changed under the program (its surfaces are lost)
};

// The Windows virtual-key codes (Event::virtualKey) that a host acts on or
// sends for a control of its own; every other key passes through by number.
namespace key {
constexpr int Return = 0x0D;
constexpr int Alt = 0x12;  // VK_MENU
constexpr int Escape = 0x1B;
}  // namespace key

struct Event {
  EventKind kind;
  int virtualKey;  // Windows virtual-key code
  bool alt;
  bool repeat;
  Rect rect;
};

ScreenMode Screen();
FrameMetrics Frame();

// The one top-level window. Rectangles are outer rectangles in screen pixels;
// `framed` says whether the border and caption of Frame() surround the client.
// WindowOpen returns false when the window system would not make it (out of
// memory or of file descriptors): the program's window step then fails.
bool WindowOpen(const char* title, Rect outer, bool framed);
void WindowPlace(Rect outer, bool framed);
void WindowShow(bool visible);
void WindowClose();
void CursorShow(bool visible);

// Shows `picture` stretched into `dest` (client coordinates, may overhang the
// client area, which clips it) of a client area clientWidth x clientHeight.
// Client pixels outside `dest` show the window's black background.
void Present(const Picture& picture, Rect dest, int clientWidth, int clientHeight);
void WaitVerticalBlank();

bool PollEvent(Event& event);
// Blocks until an event is pending or Wake() is called.
void WaitEvent();
// Thread-safe: ends a WaitEvent on the program's thread.
void Wake();

std::uint32_t Ticks();  // milliseconds, wrapping at 2^32
// The first count after `tick`: waits without using the processor until
// Ticks() would answer another value, then answers it (at once if it
// already does). Our GetTickCount reads this way when the program asks
// again and again within one millisecond, so that a polling loop yields. A
// clock that moves only when read (headless) reads once, as Ticks() does.
std::uint32_t TicksAfter(std::uint32_t tick);
void Sleep(std::uint32_t milliseconds);

// A modal message box with one OK button; returns when it is dismissed.
void MessageBox(const char* caption, const char* text);

// Audio out: the host pulls interleaved stereo samples from `fill` on a thread
// of its own. Returns false when there is no audio device. The music keeps
// the time of Ticks(), which nothing stops: when the stream stood still
// (the process was stopped, the machine slept), `missed` is how many frames
// of that time went by unplayed before this pull, and the filler skips
// them. A host whose stream cannot fall behind its clock (headless) passes 0.
using AudioFill = void (*)(void* user, float* stereo, int frames, std::uint64_t missed);
bool AudioOpen(int sampleRate, AudioFill fill, void* user);
void AudioClose();

// Why the background music cannot play. The program examines no MCI result
// and says nothing, as on Windows, but a silent run looks like a quiet
// piece: the host may tell the user, as the platform's own diagnostic, what
// is missing and how to fix it. `detail` names the file, the soundfont or
// the places looked in. Called on the program's thread, once for each open
// of the sequencer that fails. SystemLimit: a file could not be opened for
// the process's or the system's limits (open files, memory), not for
// anything wrong with it; `detail` names it and the system's reason.
enum class SoundProblem { FileNotFound, FileUnreadable, NoSoundFont, SoundFontCorrupt, NoAudioDevice, SystemLimit };
void SoundUnavailable(SoundProblem problem, const char* detail);

}  // namespace host
