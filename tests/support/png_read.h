// Reads back the PNG files demo-render writes, for the tests.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Decodes the files demo-render writes: 8-bit RGB, filter 0 on every row.
inline std::vector<std::uint8_t> ReadPng(const std::filesystem::path& path, int& width, int& height) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), {});
  auto u32 = [&](std::size_t at) {
    return (std::uint32_t(file[at]) << 24) | (std::uint32_t(file[at + 1]) << 16) | (std::uint32_t(file[at + 2]) << 8) | file[at + 3];
  };
  std::vector<std::uint8_t> packed;
  for (std::size_t at = 8; at + 8 <= file.size();) {
    const std::uint32_t length = u32(at);
    const std::string type(file.begin() + static_cast<std::ptrdiff_t>(at) + 4, file.begin() + static_cast<std::ptrdiff_t>(at) + 8);
    if (type == "IHDR") {
      width = static_cast<int>(u32(at + 8));
      height = static_cast<int>(u32(at + 12));
    } else if (type == "IDAT") {
      packed.insert(packed.end(), file.begin() + static_cast<std::ptrdiff_t>(at) + 8, file.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
    }
    at += 12 + length;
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

}  // namespace

namespace {

// Whether a file is a PNG whose chunks all fit and end with IEND: what a
// write cut short by a full disk cannot be.
inline bool WholePng(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), {});
  static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (file.size() < 8 || !std::equal(signature, signature + 8, file.begin())) return false;
  for (std::size_t at = 8; at + 12 <= file.size();) {
    const std::size_t length = (std::size_t(file[at]) << 24) | (std::size_t(file[at + 1]) << 16) |
                               (std::size_t(file[at + 2]) << 8) | file[at + 3];
    const std::string type(file.begin() + static_cast<std::ptrdiff_t>(at) + 4, file.begin() + static_cast<std::ptrdiff_t>(at) + 8);
    at += 12 + length;
    if (at > file.size()) return false;
    if (type == "IEND") return at == file.size();
  }
  return false;
}

}  // namespace
