// libFuzzer entry for the BMP reader: any bytes must be refused or read
// into a consistent picture, without a read or write out of bounds.
#include <cstdlib>

#include "bmp_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto image = portable::bmp::Read(std::span<const std::uint8_t>(data, size));
  if (!image) return 0;
  if (image->bits.size() != static_cast<std::size_t>(image->stride) * image->height) std::abort();
  // Every pixel is read, so that a bad index or stride shows under the sanitizers.
  unsigned sum = 0;
  for (int y = 0; y < image->height; ++y)
    for (int x = 0; x < image->width; ++x) sum += image->At(x, y).r;
  return static_cast<int>(sum & 0);
}
