/*
 * Encodes a picture in memory, writes it out in one go and turns a failure into one line of text.
 */
#include "png.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "png/png.h"

namespace render {

namespace {

bool Write(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb) {
  const std::vector<std::uint8_t> file = png::EncodeRgb(width, height, rgb);
  if (file.empty()) return false;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = std::fwrite(file.data(), 1, file.size(), f) == file.size();
  // fclose comes first so the file is closed even after a short write; it can itself fail while
  // flushing buffered bytes.
  return std::fclose(f) == 0 && written;
}

}  // namespace

std::string WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb) {
  // Cleared so that an older error is not reported as the cause.
  errno = 0;
  if (Write(path, width, height, rgb)) return {};
  // Saved before remove, which can overwrite errno.
  const int cause = errno;
  std::remove(path.c_str());
  return "cannot write " + path + (cause != 0 ? std::string(": ") + std::strerror(cause) : std::string());
}

}  // namespace render
