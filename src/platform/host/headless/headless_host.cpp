// The headless host: a screen in memory, a virtual clock and scripted input.
// Every tick read advances the clock by Config::tickReadMicros (1 ms by
// default) and every vertical-blank wait moves it to the next refresh
// boundary, so runs are fast and repeatable.
#include "headless_host.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>

#include "pixel_format.h"
#include "stretch.h"

namespace {

struct Scheduled {
  bool byTick;
  std::uint64_t when;  // presents made, or clock time since tick0 in ms
  host::Event event;
};

struct State {
  headless::Config config;
  std::uint64_t now = 0;  // microseconds since tick0
  std::deque<Scheduled> scheduled;  // in the order they were scripted
  std::deque<host::Event> pending;
  int presents = 0;
  int verticalBlanks = 0;
  std::vector<headless::Presented> frames;
  std::vector<headless::Box> boxes;
  headless::PresentObserver observer;
  headless::ClientPresentObserver clientObserver;
  headless::CallObserver calls;
  headless::WindowState window{};
  bool starved = false;
  host::AudioFill audioFill = nullptr;
  void* audioUser = nullptr;
  int audioRate = 0;
  std::vector<float> audio;
  headless::ClientImage client;  // the kept frames' painter
  std::vector<headless::SoundReport> soundReports;
};

State& S() {
  static State state;
  return state;
}

std::atomic<bool> woken{false};
std::mutex audioLock;  // the fill callback may be swapped while a test pumps

// Moves every scheduled event that is due into the pending queue.
void Release() {
  State& s = S();
  for (auto it = s.scheduled.begin(); it != s.scheduled.end();) {
    const bool due = it->byTick ? s.now >= it->when * 1000 : static_cast<std::uint64_t>(s.presents) >= it->when;
    if (due) {
      s.pending.push_back(it->event);
      it = s.scheduled.erase(it);
    } else {
      ++it;
    }
  }
}

// One picture pixel of depth Bits as 0x00RRGGBB.
template <int Bits>
std::uint32_t PixelRGB(const std::uint8_t* row, int x) {
  if constexpr (Bits == 16)
    return host::From565(reinterpret_cast<const std::uint16_t*>(row)[x]);
  else if constexpr (Bits == 32)
    return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFFu;
  else if constexpr (Bits == 8)
    return host::ToXRGB(row[x], row[x], row[x]);  // a grey level
  else
    return 0;
}

// The picture as 0x00RRGGBB, so that one stretch serves every depth.
template <int Bits>
void ToRGB(const host::Picture& picture, std::uint32_t* out) {
  for (int y = 0; y < picture.height; ++y) {
    const auto* row = static_cast<const std::uint8_t*>(picture.pixels) + static_cast<std::ptrdiff_t>(y) * picture.pitch;
    for (int x = 0; x < picture.width; ++x) *out++ = PixelRGB<Bits>(row, x);
  }
}

void ConvertToRGB(const host::Picture& picture, std::uint32_t* out) {
  switch (picture.bitsPerPixel) {
    case 8:
      return ToRGB<8>(picture, out);
    case 16:
      return ToRGB<16>(picture, out);
    case 32:
      return ToRGB<32>(picture, out);
    default:
      return ToRGB<0>(picture, out);
  }
}

}  // namespace

namespace headless {

// The picture in 0x00RRGGBB, so one stretch serves every depth; each picture
// row the client shows stretched once into the strip and packed once to
// RGB8, then copied to every client row that shows it.
struct ClientImage::Buffers {
  std::vector<std::uint32_t> pictureRGB;
  std::vector<std::uint32_t> strip;
  std::vector<stretch::RowCopy> copies;
  std::vector<std::uint8_t> packed;
  stretch::Stretcher stretcher;
};

ClientImage::ClientImage() : buffers_(std::make_unique<Buffers>()) {}
ClientImage::~ClientImage() = default;

const Presented& ClientImage::Paint(const host::Picture& picture, host::Rect dest, int clientWidth,
                                    int clientHeight) {
  Buffers& b = *buffers_;
  image_.clientWidth = clientWidth;
  image_.clientHeight = clientHeight;
  image_.dest = dest;
  const int width = std::max(clientWidth, 0);
  const int height = std::max(clientHeight, 0);
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  // Every byte is written below: the picture's rows, and black around them.
  image_.rgb.resize(rowBytes * static_cast<std::size_t>(height));
  const int pictureWidth = std::max(picture.width, 0);
  const int pictureHeight = std::max(picture.height, 0);
  b.pictureRGB.resize(static_cast<std::size_t>(pictureWidth) * static_cast<std::size_t>(pictureHeight));
  ConvertToRGB(picture, b.pictureRGB.data());
  b.strip.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(pictureHeight));
  const auto [x0, x1] = b.stretcher.StretchRows(
      host::Picture{b.pictureRGB.data(), pictureWidth, pictureHeight, pictureWidth * 4, 32}, dest, width, height,
      stretch::Target{b.strip.data(), width, pictureHeight, width * 4, 4}, b.copies);
  const std::size_t left = static_cast<std::size_t>(x0) * 3, span = static_cast<std::size_t>(x1 - x0) * 3;
  b.packed.resize(span);
  int packedRow = -1;
  std::size_t next = 0;  // the copies go down the client, each row once
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = image_.rgb.data() + static_cast<std::size_t>(y) * rowBytes;
    if (next == b.copies.size() || b.copies[next].targetY != y) {
      std::memset(row, 0, rowBytes);
      continue;
    }
    const int stripRow = b.copies[next++].stripRow;
    if (stripRow != packedRow) {
      const std::uint32_t* from = b.strip.data() + static_cast<std::size_t>(stripRow) * width;
      std::uint8_t* out = b.packed.data();
      for (int i = 0; i < x1 - x0; ++i, out += 3) {
        out[0] = static_cast<std::uint8_t>(from[i] >> 16);
        out[1] = static_cast<std::uint8_t>(from[i] >> 8);
        out[2] = static_cast<std::uint8_t>(from[i]);
      }
      packedRow = stripRow;
    }
    std::memset(row, 0, left);
    std::memcpy(row + left, b.packed.data(), span);
    std::memset(row + left + span, 0, rowBytes - left - span);
  }
  return image_;
}

void Reset(const Config& config) {
  State& s = S();
  {
    std::lock_guard<std::mutex> guard(audioLock);
    s.audioFill = nullptr;
    s.audioUser = nullptr;
    s.audioRate = 0;
    s.audio.clear();
  }
  s.config = config;
  s.now = 0;
  s.scheduled.clear();
  s.pending.clear();
  s.presents = 0;
  s.verticalBlanks = 0;
  s.frames.clear();
  s.boxes.clear();
  s.observer = nullptr;
  s.clientObserver = nullptr;
  s.calls = nullptr;
  s.window = WindowState{};
  s.starved = false;
  s.soundReports.clear();
  woken = false;
}

void AtPresent(int presents, host::Event event) {
  S().scheduled.push_back(Scheduled{false, static_cast<std::uint64_t>(presents < 0 ? 0 : presents), event});
}

void AtTick(std::uint32_t tick, host::Event event) {
  // Ticks count from tick0 and wrap; the clock itself never does.
  const std::uint32_t offset = tick - S().config.tick0;
  S().scheduled.push_back(Scheduled{true, offset, event});
}

host::Event Key(int virtualKey, bool down, bool alt) {
  return host::Event{down ? host::EventKind::KeyDown : host::EventKind::KeyUp, virtualKey, alt, false, {}};
}

host::Event Simple(host::EventKind kind) { return host::Event{kind, 0, false, false, {}}; }

void ObservePresents(PresentObserver observer) { S().observer = std::move(observer); }
void ObserveClientPresents(ClientPresentObserver observer) { S().clientObserver = std::move(observer); }
void ObserveCalls(CallObserver observer) { S().calls = std::move(observer); }
int PresentCount() { return S().presents; }
int VerticalBlankCount() { return S().verticalBlanks; }
const std::vector<Presented>& Frames() { return S().frames; }
const std::vector<Box>& MessageBoxes() { return S().boxes; }
WindowState Window() { return S().window; }
std::uint64_t Now() { return S().now / 1000; }
std::uint64_t NowMicros() { return S().now; }
void Advance(std::uint32_t milliseconds) { S().now += std::uint64_t{milliseconds} * 1000; }
bool Starved() { return S().starved; }
const std::vector<SoundReport>& SoundReports() { return S().soundReports; }

void PumpAudio(int frames, std::uint64_t missed) {
  std::lock_guard<std::mutex> guard(audioLock);
  State& s = S();
  if (s.audioFill == nullptr || frames <= 0) return;
  const std::size_t at = s.audio.size();
  s.audio.resize(at + static_cast<std::size_t>(frames) * 2, 0.0f);
  s.audioFill(s.audioUser, s.audio.data() + at, frames, missed);
}

const std::vector<float>& Audio() { return S().audio; }

bool AudioIsOpen() {
  std::lock_guard<std::mutex> guard(audioLock);
  return S().audioFill != nullptr;
}

int AudioRate() { return S().audioRate; }

}  // namespace headless

namespace {

void Called(const char* name) {
  if (S().calls) S().calls(name);
}

}  // namespace

namespace host {

ScreenMode Screen() { return S().config.screen; }
FrameMetrics Frame() { return S().config.frame; }

bool WindowOpen(const char* title, Rect outer, bool framed) {
  Called("WindowOpen");
  if (!S().config.window) return false;
  headless::WindowState& w = S().window;
  w.open = true;
  w.visible = false;
  w.framed = framed;
  w.cursorVisible = true;
  w.outer = outer;
  w.title = title != nullptr ? title : "";
  return true;
}

void WindowPlace(Rect outer, bool framed) {
  Called("WindowPlace");
  S().window.outer = outer;
  S().window.framed = framed;
}

void WindowShow(bool visible) {
  Called("WindowShow");
  S().window.visible = visible;
}

void WindowClose() {
  Called("WindowClose");
  S().window.open = false;
  S().window.visible = false;
}

void CursorShow(bool visible) {
  Called("CursorShow");
  S().window.cursorVisible = visible;
}

void Present(const Picture& picture, Rect dest, int clientWidth, int clientHeight) {
  State& s = S();
  if (s.observer) s.observer(picture, s.presents);
  if (s.clientObserver) s.clientObserver(picture, dest, clientWidth, clientHeight, s.presents);
  if (s.config.keepFrames) {
    const headless::Presented& frame = s.client.Paint(picture, dest, clientWidth, clientHeight);
    if (s.config.keepLastOnly) s.frames.clear();
    s.frames.push_back(frame);
  }
  ++s.presents;
  Release();
}

void WaitVerticalBlank() {
  State& s = S();
  const std::uint64_t hz = s.config.screen.refreshHz > 0 ? static_cast<std::uint64_t>(s.config.screen.refreshHz) : 60;
  // Boundary k lies at ceil(k * 1000 / hz) whole ms; go to the first one
  // after now.
  const std::uint64_t k = s.now * hz / 1000000 + 1;
  std::uint64_t boundary = (k * 1000 + hz - 1) / hz * 1000;
  if (boundary <= s.now) boundary = (s.now / 1000 + 1) * 1000;
  s.now = boundary;
  ++s.verticalBlanks;
}

bool PollEvent(Event& event) {
  State& s = S();
  Release();
  if (s.pending.empty()) return false;
  event = s.pending.front();
  s.pending.pop_front();
  return true;
}

void WaitEvent() {
  State& s = S();
  if (woken.exchange(false)) return;
  Release();
  if (!s.pending.empty()) return;
  // Jump the clock to the next scripted tick, if any.
  bool found = false;
  std::uint64_t next = 0;
  for (const Scheduled& e : s.scheduled) {
    if (e.byTick && (!found || e.when < next)) {
      next = e.when;
      found = true;
    }
  }
  if (found) {
    if (next * 1000 > s.now) s.now = next * 1000;
    Release();
    return;
  }
  // Nothing will ever arrive: a real user would close the window here.
  s.starved = true;
  s.pending.push_back(headless::Simple(EventKind::Close));
}

void Wake() { woken = true; }

std::uint32_t Ticks() {
  State& s = S();
  const auto t = static_cast<std::uint32_t>(s.config.tick0 + s.now / 1000);
  s.now += s.config.tickReadMicros;
  return t;
}

// The virtual clock moves only when read, so there is nothing to wait for:
// the program's readings, and every tick sequence, stay as they were.
std::uint32_t TicksAfter(std::uint32_t) { return Ticks(); }

void Sleep(std::uint32_t milliseconds) { S().now += std::uint64_t{milliseconds} * 1000; }

void MessageBox(const char* caption, const char* text) {
  Called("MessageBox");
  S().boxes.push_back(headless::Box{caption != nullptr ? caption : "", text != nullptr ? text : ""});
}

bool AudioOpen(int sampleRate, AudioFill fill, void* user) {
  Called("AudioOpen");
  if (!S().config.audio || fill == nullptr) return false;
  std::lock_guard<std::mutex> guard(audioLock);
  S().audioFill = fill;
  S().audioUser = user;
  S().audioRate = sampleRate;
  return true;
}

void SoundUnavailable(SoundProblem problem, const char* detail) {
  S().soundReports.push_back(headless::SoundReport{problem, detail != nullptr ? detail : ""});
}

void AudioClose() {
  Called("AudioClose");
  std::lock_guard<std::mutex> guard(audioLock);
  S().audioFill = nullptr;
  S().audioUser = nullptr;
}

}  // namespace host
