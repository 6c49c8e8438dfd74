// The web host: the program in a browser page, built with emscripten. The
// canvas is the window's client area, requestAnimationFrame the vertical
// blank, performance.now() the tick count, and an audio worklet (a
// ScriptProcessor node outside a secure context) plays the sound it pulls.
// The program's loops run unchanged on the page's one thread: where they
// wait (the vertical blank, an empty queue, a sleep) Asyncify suspends the
// program and returns to the browser until the wait is over.
//
// The page's side (web/page.js) is Module.page; this file calls it and it
// calls back through the exported web_* functions below.
#include <emscripten.h>

#include <deque>
#include <vector>

#include "host.h"
#include "stretch.h"
#include "web_page.h"

namespace {

struct State {
  std::deque<host::Event> pending;
  stretch::Stretcher stretcher;
  std::vector<std::uint32_t> client;  // the canvas's pixels
  std::vector<std::uint32_t> picture;  // the program's picture in the canvas's bytes
  host::AudioFill audioFill = nullptr;
  void* audioUser = nullptr;
  int audioRate = 0;
  double audioPulledAt = -1;  // milliseconds on the page's clock; -1 before the first pull
  double audioPullMs = 0;     // how long the last pull's frames play
  std::vector<float> audio;
  webhost::FrameCount frames;
  int presents = 0;
};

State& S() {
  static State state;
  return state;
}

}  // namespace

EM_JS(void, web_window_place, (const char* title, int x, int y, int width, int height, int framed), {
  Module.page.placeWindow(title ? UTF8ToString(title) : null, x, y, width, height, !!framed);
});
EM_JS(void, web_window_show, (int visible), { Module.page.showWindow(!!visible); });
EM_JS(void, web_window_close, (), { Module.page.closeWindow(); });
EM_JS(void, web_cursor_show, (int visible), { Module.page.showCursor(!!visible); });
EM_JS(void, web_present, (const std::uint32_t* rgba, int width, int height), {
  Module.page.present(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});
EM_JS(void, web_present_scaled, (const std::uint32_t* rgba, int width, int height, int factor), {
  Module.page.presentScaled(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height, factor);
});
EM_JS(int, web_plain_present, (), { return Module.page.plainPresent ? 1 : 0; });
EM_JS(int, web_stop_after, (), { return Module.page.stopAfter || 0; });
EM_JS(std::uint32_t, web_ticks, (), { return Module.page.ticks() >>> 0; });
EM_ASYNC_JS(void, web_next_animation_frame, (), { await Module.page.nextAnimationFrame(); });
EM_ASYNC_JS(void, web_wait_event, (), { await Module.page.eventOrWake(); });
EM_JS(void, web_wake, (), { Module.page.wake(); });
EM_ASYNC_JS(void, web_stop_here, (int presents), { await Module.page.stoppedAt(presents); });
EM_ASYNC_JS(void, web_message_box, (const char* caption, const char* text), {
  await Module.page.messageBox(UTF8ToString(caption), UTF8ToString(text));
});
EM_JS(int, web_audio_open, (int rate), { return Module.page.audioOpen(rate) ? 1 : 0; });
EM_JS(void, web_audio_close, (), { Module.page.audioClose(); });
EM_JS(void, web_sound_unavailable, (int problem, const char* detail), {
  Module.page.soundUnavailable(problem, UTF8ToString(detail));
});

// The numbers the page exchanges with the program, by their C++ names:
// Module.names.EventKind, .SoundProblem and .key, set from the enums this
// module is built with when it is instantiated, before the page can call
// it. The page keeps no copy that could drift from them, and a page and a
// module of different builds still agree.
EM_JS(void, web_name, (const char* group, const char* name, int value), {
  const names = Module.names || (Module.names = {});
  const table = names[UTF8ToString(group)] || (names[UTF8ToString(group)] = {});
  table[UTF8ToString(name)] = value;
});
#define WEB_NAME(group, name) web_name(#group, #name, static_cast<int>(host::group::name))

namespace {

[[maybe_unused]] const bool NamesSet = [] {
  WEB_NAME(EventKind, FocusGained);
  WEB_NAME(EventKind, FocusLost);
  WEB_NAME(SoundProblem, FileNotFound);
  WEB_NAME(SoundProblem, FileUnreadable);
  WEB_NAME(SoundProblem, NoSoundFont);
  WEB_NAME(SoundProblem, SoundFontCorrupt);
  WEB_NAME(SoundProblem, NoAudioDevice);
  WEB_NAME(SoundProblem, SystemLimit);
  WEB_NAME(key, Return);
  WEB_NAME(key, Alt);
  WEB_NAME(key, Escape);
  return true;
}();

}  // namespace

extern "C" {

// From the page: one input event.
EMSCRIPTEN_KEEPALIVE void web_key(int down, int keyCode, int altKey, int repeat) {
  if (auto e = webhost::KeyEvent(down != 0, keyCode, altKey != 0, repeat != 0)) S().pending.push_back(*e);
}

EMSCRIPTEN_KEEPALIVE int web_keep_from_browser(int keyCode, int altKey) {
  return webhost::KeepFromBrowser(keyCode, altKey != 0) ? 1 : 0;
}

// kind: a host::EventKind without key data (Close, FocusGained, FocusLost, ScreenLost).
EMSCRIPTEN_KEEPALIVE void web_event(int kind) {
  host::Event e{};
  e.kind = static_cast<host::EventKind>(kind);
  S().pending.push_back(e);
}

EMSCRIPTEN_KEEPALIVE void web_animation_frame(double timestamp) { S().frames.AnimationFrame(timestamp); }
// The display's refresh interval in milliseconds, as the page measured it.
EMSCRIPTEN_KEEPALIVE void web_refresh_interval(double milliseconds) { S().frames.SetRefresh(milliseconds); }

// The frames presented and refreshes missed in each scene so far:
// field 0 presents, 1 missed, 2 milliseconds from first to last present.
EMSCRIPTEN_KEEPALIVE int web_scene_count() { return static_cast<int>(S().frames.Scenes().size()); }
EMSCRIPTEN_KEEPALIVE double web_scene_value(int scene, int field) {
  const auto& s = S().frames.Scenes()[static_cast<std::size_t>(scene)];
  return field == 0 ? s.presents : field == 1 ? s.missed : s.milliseconds;
}

// From the page: `frames` stereo frames, interleaved. `unplayed` is what the
// audio worklet played as silence since the last call, for want of samples:
// those frames went by on the clock Ticks() reads. From the older node,
// which pulls as it plays, `unplayed` is -1: it asks again once the last
// frames are played, and a request later than that by more than StallMs
// (the audio context was suspended, the machine slept) went by unplayed.
EMSCRIPTEN_KEEPALIVE float* web_audio_fill(int frames, double unplayed) {
  constexpr double StallMs = 250;
  State& s = S();
  const double now = emscripten_get_now();
  std::uint64_t missed = 0;
  if (unplayed >= 0) {
    missed = static_cast<std::uint64_t>(unplayed);
  } else if (s.audioPulledAt >= 0) {
    const double late = now - s.audioPulledAt - s.audioPullMs;
    if (late > StallMs) missed = static_cast<std::uint64_t>(late * s.audioRate / 1000);
  }
  s.audioPulledAt = now;
  s.audioPullMs = s.audioRate > 0 ? 1000.0 * frames / s.audioRate : 0;
  s.audio.assign(2 * static_cast<std::size_t>(frames), 0.0f);
  if (s.audioFill) s.audioFill(s.audioUser, s.audio.data(), frames, missed);
  return s.audio.data();
}

}  // extern "C"

namespace host {

ScreenMode Screen() { return {webhost::ReportedScreenWidth, webhost::ReportedScreenHeight, 32, 60}; }

// The canvas has no border or caption: the outer rectangle is the client.
FrameMetrics Frame() { return {0, 0, 0}; }

// The canvas is always there.
bool WindowOpen(const char* title, Rect outer, bool framed) {
  web_window_place(title, outer.x, outer.y, outer.width, outer.height, framed);
  return true;
}

void WindowPlace(Rect outer, bool framed) {
  web_window_place(nullptr, outer.x, outer.y, outer.width, outer.height, framed);
}

void WindowShow(bool visible) { web_window_show(visible); }
void WindowClose() { web_window_close(); }
void CursorShow(bool visible) { web_cursor_show(visible); }

// The screen is 32 bits deep (Screen), so pictures are 0x00RRGGBB. When the
// picture fills the whole client at a whole factor, as it always does on
// the reported screen, the page scales it itself (nearest neighbour, the
// same pixels as the stretch; the browser test checks both against the
// native client): a quarter or a sixteenth of the pixels cross to the page.
void Present(const Picture& picture, Rect dest, int clientWidth, int clientHeight) {
  State& s = S();
  if (clientWidth <= 0 || clientHeight <= 0 || picture.bitsPerPixel != 32) return;
  const host::Picture canvas = webhost::ToCanvasPicture(picture, s.picture);
  const int factor = webhost::WholeFactor(picture.width, picture.height, dest, clientWidth, clientHeight);
  if (factor > 0 && !web_plain_present()) {
    web_present_scaled(s.picture.data(), picture.width, picture.height, factor);
  } else {
    const std::size_t count = static_cast<std::size_t>(clientWidth) * static_cast<std::size_t>(clientHeight);
    s.client.resize(count);
    s.stretcher.Run(canvas, dest,
                    stretch::Target{s.client.data(), clientWidth, clientHeight, clientWidth * 4, 4, webhost::CanvasBlack});
    web_present(s.client.data(), clientWidth, clientHeight);
  }
  s.frames.Present(webhost::IsBlack(picture));
  ++s.presents;
  // Tests stop the run at a known frame and look at it.
  if (s.presents == web_stop_after()) web_stop_here(s.presents);
}

void WaitVerticalBlank() { web_next_animation_frame(); }

bool PollEvent(Event& event) {
  State& s = S();
  if (s.pending.empty()) return false;
  event = s.pending.front();
  s.pending.pop_front();
  return true;
}

void WaitEvent() {
  if (S().pending.empty()) web_wait_event();
}

void Wake() { web_wake(); }

std::uint32_t Ticks() { return web_ticks(); }

// A plain reading: a wait would go through the browser's timers, which are
// coarser than the millisecond the count must not skip.
std::uint32_t TicksAfter(std::uint32_t) { return Ticks(); }

void Sleep(std::uint32_t milliseconds) { emscripten_sleep(milliseconds); }

void MessageBox(const char* caption, const char* text) { web_message_box(caption, text); }

bool AudioOpen(int sampleRate, AudioFill fill, void* user) {
  State& s = S();
  s.audioFill = fill;
  s.audioUser = user;
  s.audioRate = sampleRate;
  s.audioPulledAt = -1;
  if (web_audio_open(sampleRate)) return true;
  s.audioFill = nullptr;
  s.audioUser = nullptr;
  return false;
}

void AudioClose() {
  web_audio_close();
  S().audioFill = nullptr;
  S().audioUser = nullptr;
}

// The page says it in one line under the picture.
void SoundUnavailable(SoundProblem problem, const char* detail) {
  web_sound_unavailable(static_cast<int>(problem), detail != nullptr ? detail : "");
}

}  // namespace host
