// Reads back the PNG files the program's tools write, for the tests.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct PngChunk {
  std::string type;
  std::vector<std::uint8_t> data;
  bool crcRight;
};

// A PNG file's chunks in order. `whole`: the signature is there, every chunk
// fits and the last is IEND, ending the file: what a write cut short by a
// full disk cannot be.
inline std::vector<PngChunk> PngChunks(const std::vector<std::uint8_t>& file, bool& whole) {
  static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<PngChunk> chunks;
  whole = false;
  if (file.size() < 8 || !std::equal(signature, signature + 8, file.begin())) return chunks;
  auto u32 = [&](std::size_t at) {
    return (std::uint32_t(file[at]) << 24) | (std::uint32_t(file[at + 1]) << 16) | (std::uint32_t(file[at + 2]) << 8) |
           file[at + 3];
  };
  for (std::size_t at = 8; at + 12 <= file.size();) {
    const std::size_t length = u32(at);
    if (at + 12 + length > file.size()) return chunks;
    const auto start = file.begin() + static_cast<std::ptrdiff_t>(at);
    const uLong crc = crc32(0, file.data() + at + 4, static_cast<uInt>(length + 4));
    chunks.push_back({std::string(start + 4, start + 8), std::vector<std::uint8_t>(start + 8, start + 8 + static_cast<std::ptrdiff_t>(length)),
                      u32(at + 8 + length) == crc});
    at += 12 + length;
    if (chunks.back().type == "IEND") {
      whole = at == file.size();
      return chunks;
    }
  }
  return chunks;
}

inline std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

// Decodes the files demo-render writes: 8-bit RGB, filter 0 on every row.
inline std::vector<std::uint8_t> ReadPng(const std::filesystem::path& path, int& width, int& height) {
  bool whole = false;
  std::vector<std::uint8_t> packed;
  for (const PngChunk& chunk : PngChunks(ReadFile(path), whole)) {
    auto u32 = [&](std::size_t at) {
      return (std::uint32_t(chunk.data[at]) << 24) | (std::uint32_t(chunk.data[at + 1]) << 16) |
             (std::uint32_t(chunk.data[at + 2]) << 8) | chunk.data[at + 3];
    };
    if (chunk.type == "IHDR") {
      width = static_cast<int>(u32(0));
      height = static_cast<int>(u32(4));
    } else if (chunk.type == "IDAT") {
      packed.insert(packed.end(), chunk.data.begin(), chunk.data.end());
    }
  }
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(width * 3 + 1) * static_cast<std::size_t>(height));
  uLongf size = static_cast<uLongf>(raw.size());
  EXPECT_EQ(uncompress(raw.data(), &size, packed.data(), static_cast<uLong>(packed.size())), Z_OK);
  std::vector<std::uint8_t> rgb;
  for (int y = 0; y < height; ++y) {
    const auto row = raw.begin() + static_cast<std::ptrdiff_t>(y) * (width * 3 + 1);
    EXPECT_EQ(*row, 0);
    rgb.insert(rgb.end(), row + 1, row + 1 + width * 3);
  }
  return rgb;
}

// Whether a file is a whole PNG (see PngChunks).
inline bool WholePng(const std::filesystem::path& path) {
  bool whole = false;
  PngChunks(ReadFile(path), whole);
  return whole;
}

}  // namespace
