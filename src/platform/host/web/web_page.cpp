/*
 * Converts browser keys and program pictures for the web host and counts presents against display
 * refreshes. The key and picture functions keep no state; converted pixels live in the caller's
 * vector. FrameCount does keep state: AnimationFrame stores the time that Present then reads, so a
 * frame's timestamp must arrive before its present.
 */
#include "web_page.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace webhost {

std::optional<host::Event> KeyEvent(bool down, int keyCode, bool altKey, bool repeat) {
  if (keyCode <= 0 || keyCode > 254 || keyCode == 229) return std::nullopt;
  host::Event e{};
  e.kind = down ? host::EventKind::KeyDown : host::EventKind::KeyUp;
  e.virtualKey = keyCode;
  // A released Alt reports itself without the Alt state the browser already cleared.
  e.alt = altKey || (down && keyCode == host::key::Alt);
  e.repeat = down && repeat;
  return e;
}

bool KeepFromBrowser(int keyCode, bool altKey) {
  return keyCode == host::key::Alt || keyCode == host::key::Escape ||
         (altKey && keyCode == host::key::Return);
}

namespace {

// R, G, B, A in memory order, written as one little-endian word.
inline std::uint32_t CanvasBytes(std::uint32_t v) {
  // Red and blue trade places and alpha is forced to 255: 0x00112233 becomes 0xFF332211, stored as
  // bytes 11 22 33 FF.
  return ((v >> 16) & 0xFFu) | (v & 0xFF00u) | ((v & 0xFFu) << 16) | 0xFF000000u;
}

}  // namespace

host::Picture ToCanvasPicture(const host::Picture& picture, std::vector<std::uint32_t>& pixels) {
  const std::size_t width = static_cast<std::size_t>(std::max(picture.width, 0));
  const std::size_t height = static_cast<std::size_t>(std::max(picture.height, 0));
  pixels.resize(width * height);
  for (std::size_t y = 0; y < height; ++y) {
    const auto* in = static_cast<const std::uint8_t*>(picture.pixels) + y * static_cast<std::size_t>(picture.pitch);
    std::uint32_t* out = pixels.data() + y * width;
    for (std::size_t x = 0; x < width; ++x) {
      std::uint32_t v;
      std::memcpy(&v, in + 4 * x, 4);
      out[x] = CanvasBytes(v);
    }
  }
  // The result points into `pixels`, so it is valid only until that vector is resized or
  // destroyed.
  return host::Picture{pixels.data(), picture.width, picture.height, picture.width * 4, 32};
}

bool IsBlack(const host::Picture& picture) {
  // OR-ing the pixels leaves 0 only if all were 0; a picture with no pixels also counts as black.
  std::uint32_t any = 0;
  for (int y = 0; y < picture.height; ++y) {
    const auto* row = static_cast<const std::uint8_t*>(picture.pixels) + static_cast<std::ptrdiff_t>(y) * picture.pitch;
    for (int x = 0; x < picture.width; ++x) {
      std::uint32_t v;
      std::memcpy(&v, row + 4 * x, 4);
      any |= v;
    }
  }
  return any == 0;
}

int WholeFactor(int width, int height, host::Rect dest, int clientWidth, int clientHeight) {
  if (width <= 0 || height <= 0 || dest.x != 0 || dest.y != 0 || dest.width != clientWidth ||
      dest.height != clientHeight || clientWidth % width != 0 || clientHeight % height != 0)
    return 0;
  const int factor = clientWidth / width;
  // 320 x 200 in 640 x 400 gives 2 both ways; in 640 x 800 it gives 2 and 4, hence 0.
  return factor > 0 && clientHeight / height == factor ? factor : 0;
}

void FrameCount::AnimationFrame(double timestamp) { now_ = timestamp; }

void FrameCount::Present(bool black) {
  if (!inScene_) {
    scenes_.emplace_back();
    inScene_ = true;
    sceneStart_ = now_;
  } else {
    // Refreshes since the last present, to the nearest: timestamps jitter.
    const long refreshes = std::lround((now_ - lastPresent_) / refresh_);
    // At 60 Hz a 50 ms gap is 3 refreshes, so 2 were missed; two presents at one timestamp add
    // none.
    if (refreshes > 1) scenes_.back().missed += static_cast<int>(refreshes - 1);
  }
  Scene& scene = scenes_.back();
  ++scene.presents;
  scene.milliseconds = now_ - sceneStart_;
  lastPresent_ = now_;
  // Cleared after counting, so the black frame belongs to the scene it ends and the pause before
  // the next scene is not counted as missed.
  if (black) inScene_ = false;
}

}  // namespace webhost
