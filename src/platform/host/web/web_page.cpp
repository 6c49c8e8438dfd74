#include "web_page.h"


namespace webhost {

std::optional<host::Event> KeyEvent(bool down, int keyCode, bool altKey, bool repeat) {
  if (keyCode <= 0 || keyCode > 254 || keyCode == 229) return std::nullopt;
  host::Event e{};
  e.kind = down ? host::EventKind::KeyDown : host::EventKind::KeyUp;
  e.virtualKey = keyCode;
  // A released Alt reports itself without the Alt state the browser already cleared.
  e.alt = altKey || (down && keyCode == 0x12);
  e.repeat = down && repeat;
  return e;
}

bool KeepFromBrowser(int keyCode, bool altKey) {
  return keyCode == 0x12 || keyCode == 0x1B || (altKey && keyCode == 0x0D);
}

void ToCanvasBytes(std::uint32_t* pixels, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t v = pixels[i];
    // R, G, B, A in memory order, written as one little-endian word.
    pixels[i] = ((v >> 16) & 0xFFu) | (v & 0xFF00u) | ((v & 0xFFu) << 16) | 0xFF000000u;
  }
}

void FrameCount::AnimationFrame(double timestamp) {
  ++frames_;
  now_ = timestamp;
}

void FrameCount::Present(bool black) {
  if (!inScene_) {
    scenes_.emplace_back();
    inScene_ = true;
    sceneStart_ = now_;
  } else if (frames_ - lastPresentFrame_ > 1) {
    scenes_.back().missed += static_cast<int>(frames_ - lastPresentFrame_ - 1);
  }
  Scene& scene = scenes_.back();
  ++scene.presents;
  scene.milliseconds = now_ - sceneStart_;
  lastPresentFrame_ = frames_;
  if (black) inScene_ = false;
}

}  // namespace webhost
