// The presents that both hosts are shown in the X11 suite: pictures that
// differ in every pixel, into destinations that fill, letterbox, overhang and
// miss a 320 x 200 client area. The SDL host's window and the headless
// host's captured frame must show the same pixels for each.
#pragma once

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "host.h"

namespace present_cases {

constexpr int ClientWidth = 320;
constexpr int ClientHeight = 200;

struct Frame {
  const char* name;
  host::Rect dest;
  std::uint32_t seed;
};

inline constexpr Frame Frames[] = {
    {"fills the client", {0, 0, 320, 200}, 1},
    {"letterboxed and enlarged", {0, 20, 320, 160}, 2},
    {"overhangs every side", {-37, -11, 401, 233}, 3},
    {"shrunk, off centre", {50, 31, 111, 77}, 4},
    {"wholly outside: all black", {400, 0, 100, 100}, 5},
    {"overhangs again", {-5, 9, 347, 250}, 6},
};

// Picture pixel (x, y) of frame f at depth `bits`: never black.
inline std::uint32_t Value(const Frame& f, int bits, int x, int y) {
  const std::uint32_t v = (static_cast<std::uint32_t>(x) * 2654435761u) ^
                          (static_cast<std::uint32_t>(y) * 40503u) ^ (f.seed * 0x9E3779B9u);
  return (bits == 16 ? v & 0xFFFFu : v & 0xFFFFFFu) | 1u;
}

// The 320 x 200 picture of frame f, rows padded beyond their pixels.
struct Picture {
  Picture(const Frame& f, int depth)
      : bits(depth), pitch(320 * (depth / 8) + 12), bytes(static_cast<std::size_t>(pitch) * 200) {
    const int size = bits / 8;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        const std::uint32_t v = Value(f, bits, x, y);
        std::memcpy(&bytes[static_cast<std::size_t>(y) * pitch + static_cast<std::size_t>(x) * size], &v,
                    size);
      }
  }
  host::Picture Host() const { return host::Picture{bytes.data(), 320, 200, pitch, bits}; }

  int bits;
  int pitch;
  std::vector<std::uint8_t> bytes;
};

// Where the headless host's frame of case `index` at depth `bits` is kept:
// ClientWidth x ClientHeight pixels, 3 bytes each (RGB).
inline std::string CaptureFile(const std::string& folder, int bits, std::size_t index) {
  return folder + "/present-" + std::to_string(bits) + "-" + std::to_string(index) + ".rgb";
}

}  // namespace present_cases
