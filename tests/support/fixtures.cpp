/*
 * Builds surfaces and a whole display in plain memory, and supplies the tools that tests use to
 * compare frames drawn on them. A surface's pixels lie between bytes of a known value, so a stray
 * write shows up when Untouched is asked after drawing. Snapshot and Capture both give raw pixels
 * row by row, which lets a frame drawn in memory be compared directly with one presented on the
 * headless host. The remaining functions put the random generator and the clock at a known point
 * before a scene runs.
 */
#include "fixtures.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "runtime/_numbers.h"
#include "runtime/_random.h"

namespace fixtures {

namespace {

constexpr std::uint8_t Guard = 0xA5;
constexpr int GuardBytes = 64;
constexpr int PadPixels = 3;

}  // namespace

MemorySurface::MemorySurface(int width, int height, int depth) : pixelSize_(depth == 16 ? 2 : 4) {
  pitch_ = (width + PadPixels) * pixelSize_;
  // Everything starts as guard bytes and the loop below zeroes just the visible pixels. At depth
  // 16 and width 320 a row takes 646 bytes: 640 are zeroed and the last 6 stay as guard.
  bytes_.assign(std::size_t(GuardBytes) * 2 + std::size_t(pitch_) * height, Guard);
  rows16_.assign(height, nullptr);
  rows32_.assign(height, nullptr);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = bytes_.data() + GuardBytes + std::size_t(y) * pitch_;
    std::memset(row, 0, std::size_t(width) * pixelSize_);
    // The row tables point into bytes_, which must not be resized afterwards. At a depth other
    // than 16 or 32 both tables keep null rows.
    if (depth == 16) rows16_[y] = reinterpret_cast<std::uint16_t*>(row);
    if (depth == 32) rows32_[y] = reinterpret_cast<std::uint32_t*>(row);
  }
  surface.BitsPerPixel = depth;
  surface.Rows16 = rows16_.data();
  surface.Rows32 = rows32_.data();
  surface.Width = width;
  surface.Height = height;
}

void MemorySurface::Fill(std::uint32_t raw) {
  for (int y = 0; y < surface.Height; ++y)
    for (int x = 0; x < surface.Width; ++x) surface.PutPixel(x, y, raw);
}

bool MemorySurface::Untouched() const {
  for (int i = 0; i < GuardBytes; ++i)
    if (bytes_[i] != Guard || bytes_[bytes_.size() - 1 - i] != Guard) return false;
  for (int y = 0; y < surface.Height; ++y)
    for (int i = surface.Width * pixelSize_; i < pitch_; ++i)
      if (bytes_[GuardBytes + std::size_t(y) * pitch_ + i] != Guard) return false;
  return true;
}

void MemorySurface::Put(int x, int y, BYTE r, BYTE g, BYTE b) {
  surface.PutPixel(x, y, surface.RGBToColor(r, g, b));
}

MemoryDisplay::MemoryDisplay(int depth)
    : back(320, 200, depth),
      heights(320, 200, depth),
      text(320, 750, depth),
      stencil(320, 100, depth),
      light(256, 256, depth),
      colours(320, 200, depth) {
  display.Width = 320;
  display.Height = 200;
  display.BitsPerPixel = static_cast<std::uint32_t>(depth);
  // The display points at this object's own members, so it must not be used after the object is
  // gone.
  display.Back = &back.surface;
  display.Bitmaps[HeightMapBitmap] = &heights.surface;
  display.Bitmaps[TextBitmap] = &text.surface;
  display.Bitmaps[StencilBitmap] = &stencil.surface;
  display.Bitmaps[LightSpotBitmap] = &light.surface;
  display.Bitmaps[ColourBitmap] = &colours.surface;
}

bool MemoryDisplay::Untouched() const {
  return back.Untouched() && heights.Untouched() && text.Untouched() && stencil.Untouched() &&
         light.Untouched() && colours.Untouched();
}

std::vector<std::uint32_t> Snapshot(const CSurface& surface) {
  std::vector<std::uint32_t> raw;
  raw.reserve(std::size_t(surface.Width) * surface.Height);
  for (int y = 0; y < surface.Height; ++y)
    for (int x = 0; x < surface.Width; ++x) raw.push_back(surface.GetPixel(x, y));
  return raw;
}

void Scramble(CSurface& surface, std::uint32_t seed, bool grey) {
  // Seed 0 starts from 12345: a xorshift generator whose state is 0 would give 0 for ever.
  std::uint32_t state = seed * 2654435761u + 12345u;
  auto next = [&] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };
  for (int y = 0; y < surface.Height; ++y) {
    for (int x = 0; x < surface.Width; ++x) {
      // One number is drawn per pixel whether grey or not, so the same seed gives the same reds in
      // both modes.
      const std::uint32_t v = next();
      const BYTE r = BYTE(v);
      const BYTE g = grey ? r : BYTE(v >> 8);
      const BYTE b = grey ? r : BYTE(v >> 16);
      surface.PutPixel(x, y, surface.RGBToColor(r, g, b));
    }
  }
}

void RandomBeforeTunnel() {
  SetRandomSeed(0);
  // The results are dropped, as the draws serve to advance the seed. The tunnel test that prepares
  // the real torus checks that these counts still match it.
  for (int i = 0; i < 322; ++i) Random(255);
  for (int i = 0; i < 77439; ++i) Random(18);
}

long long StepsBetween(std::uint32_t from, std::uint32_t to, long long limit) {
  std::uint32_t seed = from;
  for (long long n = 0; n <= limit; ++n) {
    if (seed == to) return n;
    // This must be the same step as the shared generator's, with unsigned wrap at 32 bits, or the
    // target seed is not met at the right count. Equal seeds give 0.
    seed = seed * 134775813u + 1u;
  }
  return -1;
}

Capture::Capture() {
  // The observer keeps a pointer to this object, so the destructor has to detach it before
  // `frames` goes away.
  headless::ObservePresents([this](const host::Picture& picture, int) {
    std::vector<std::uint32_t> raw;
    raw.reserve(std::size_t(picture.width) * picture.height);
    for (int y = 0; y < picture.height; ++y) {
      const auto* row =
          static_cast<const std::uint8_t*>(picture.pixels) + std::ptrdiff_t(y) * picture.pitch;
      for (int x = 0; x < picture.width; ++x) {
        if (picture.bitsPerPixel == 16)
          raw.push_back(reinterpret_cast<const std::uint16_t*>(row)[x]);
        else
          raw.push_back(reinterpret_cast<const std::uint32_t*>(row)[x]);
      }
    }
    frames.push_back(std::move(raw));
  });
}

Capture::~Capture() { headless::ObservePresents(nullptr); }

void SetNextTick(std::uint32_t tick, std::uint32_t tick0) {
  const auto now = static_cast<std::uint32_t>(tick0 + headless::Now());
  // The unsigned difference wraps, so the clock moves forward even to a smaller tick: from 100 to
  // 0 it advances by 4294967196.
  headless::Advance(tick - now);
}

}  // namespace fixtures
