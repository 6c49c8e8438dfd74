// The desktop icon in the hicolor theme's sizes, from one of the program's
// own frames: a square around the torus in demo-render's picture of it,
// averaged down for the smaller sizes and each pixel doubled for the
// largest, so that the picture stays as blocky as the program shows it.
//
//   make-icons FRAME.png OUTDIR      writes OUTDIR/<N>x<N>/apps/demo.png
//
// FRAME.png is demo-render's own output (8-bit RGB, rows unfiltered), the
// only kind read here.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "png/png.h"

namespace {

constexpr int FrameWidth = 320;  // the back buffer's size, pixels
constexpr int FrameHeight = 200;
// The square around the torus in its frame 750, pixels of the frame.
constexpr int CropX = 55;
constexpr int CropY = 70;
constexpr int CropSize = 128;
constexpr std::array IconSizes = {16, 22, 24, 32, 48, 64, 128, 256};

std::uint32_t BigEndian(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The RGB pixels of an unfiltered, non-interlaced 8-bit RGB PNG of the
// frame's size; empty with `why` set otherwise.
std::vector<std::uint8_t> ReadFrame(const std::string& path, std::string& why) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), {}};
  constexpr std::array<std::uint8_t, 8> Signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (file.size() < 8 || !std::equal(Signature.begin(), Signature.end(), file.begin())) {
    why = "not a PNG file";
    return {};
  }
  std::vector<std::uint8_t> compressed;
  bool header = false;
  for (std::size_t at = 8; at + 12 <= file.size();) {
    const std::uint32_t length = BigEndian(&file[at]);
    if (length > file.size() - at - 12) break;
    const std::string type(reinterpret_cast<const char*>(&file[at + 4]), 4);
    const std::uint8_t* data = &file[at + 8];
    if (type == "IHDR" && length == 13) {
      header = BigEndian(data) == FrameWidth && BigEndian(data + 4) == FrameHeight && data[8] == 8 &&
               data[9] == 2 && data[12] == 0;
      if (!header) {
        why = "not a 320 x 200 8-bit RGB picture";
        return {};
      }
    } else if (type == "IDAT") {
      compressed.insert(compressed.end(), data, data + length);
    }
    at += 12 + length;
  }
  constexpr std::size_t RowBytes = 1 + FrameWidth * 3;  // the filter byte, then the row
  std::vector<std::uint8_t> raw(RowBytes * FrameHeight);
  uLongf rawSize = static_cast<uLongf>(raw.size());
  if (!header ||
      uncompress(raw.data(), &rawSize, compressed.data(), static_cast<uLong>(compressed.size())) != Z_OK ||
      rawSize != raw.size()) {
    why = "its pixel data is missing or damaged";
    return {};
  }
  std::vector<std::uint8_t> rgb;
  rgb.reserve(FrameWidth * 3 * FrameHeight);
  for (int y = 0; y < FrameHeight; ++y) {
    const std::uint8_t* row = &raw[y * RowBytes];
    if (row[0] != 0) {
      why = "its rows are filtered, which demo-render's are not";
      return {};
    }
    rgb.insert(rgb.end(), row + 1, row + RowBytes);
  }
  return rgb;
}

// The crop scaled to size x size: each icon pixel the average of the crop's
// pixels it covers, weighted by the area covered (exact in integers: one
// crop pixel is `size` units wide, one icon pixel CropSize).
std::vector<std::uint8_t> Scale(const std::vector<std::uint8_t>& frame, int size) {
  std::vector<std::uint8_t> icon(static_cast<std::size_t>(size) * size * 3);
  auto overlap = [size](int source, int target) {
    const int from = std::max(source * size, target * CropSize);
    const int to = std::min((source + 1) * size, (target + 1) * CropSize);
    return std::max(0, to - from);
  };
  const std::int64_t whole = std::int64_t{CropSize} * CropSize;
  for (int oy = 0; oy < size; ++oy)
    for (int ox = 0; ox < size; ++ox)
      for (int channel = 0; channel < 3; ++channel) {
        std::int64_t sum = 0;
        for (int sy = oy * CropSize / size; sy < CropSize && sy * size < (oy + 1) * CropSize; ++sy)
          for (int sx = ox * CropSize / size; sx < CropSize && sx * size < (ox + 1) * CropSize; ++sx) {
            const std::uint8_t value = frame[((CropY + sy) * FrameWidth + CropX + sx) * 3 + channel];
            sum += std::int64_t{overlap(sx, ox)} * overlap(sy, oy) * value;
          }
        icon[(static_cast<std::size_t>(oy) * size + ox) * 3 + channel] =
            static_cast<std::uint8_t>((sum + whole / 2) / whole);
      }
  return icon;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make-icons FRAME.png OUTDIR\n");
    return 2;
  }
  std::string why;
  const std::vector<std::uint8_t> frame = ReadFrame(argv[1], why);
  if (frame.empty()) {
    std::fprintf(stderr, "make-icons: %s: %s\n", argv[1], why.c_str());
    return 1;
  }
  for (int size : IconSizes) {
    const std::vector<std::uint8_t> png =
        png::EncodeRgb(size, size, Scale(frame, size), png::Compression::Smallest);
    const std::filesystem::path folder =
        std::filesystem::path(argv[2]) / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::ofstream out(folder / "demo.png", std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    if (png.empty() || !out.flush()) {
      std::fprintf(stderr, "make-icons: cannot write %s\n", (folder / "demo.png").c_str());
      return 1;
    }
  }
  return 0;
}
