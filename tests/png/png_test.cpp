// Both compressions of the PNG encoder hold the same rows: a decoder that
// knows only zlib and filter 0 gets the same pixels from either file.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "png/png.h"
#include "png_read.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Decoded {
  Bytes header;  // IHDR's data
  Bytes palette;
  Bytes rows;    // inflated IDAT: filter byte and pixels per row
};

// Checks the signature, collects the chunks and inflates the joined image data. The checks are
// EXPECTs because a function returning a value cannot use ASSERT, so a failure here is recorded
// and the caller still runs on. `rawSize` must be the exact inflated size, (row bytes + 1) *
// height.
Decoded Decode(const Bytes& file, std::size_t rawSize) {
  Decoded d;
  Bytes packed;
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 8), (Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
  bool whole = false;
  for (const PngChunk& chunk : PngChunks(file, whole)) {
    EXPECT_TRUE(chunk.crcRight) << chunk.type;
    if (chunk.type == "IHDR") d.header = chunk.data;
    if (chunk.type == "PLTE") d.palette = chunk.data;
    // The zlib stream may be split over several IDAT chunks, and only the joined data inflates.
    if (chunk.type == "IDAT") packed.insert(packed.end(), chunk.data.begin(), chunk.data.end());
  }
  d.rows.resize(rawSize);
  // In: the room in `rows`; out: the bytes written. A longer stream makes `uncompress` fail, and a
  // shorter one shows in the size check below.
  uLongf size = uLongf(rawSize);
  EXPECT_EQ(uncompress(d.rows.data(), &size, packed.data(), uLong(packed.size())), Z_OK);
  EXPECT_EQ(size, rawSize);
  return d;
}

// A picture with flat runs, repeated rows and noise, as frames have them.
Bytes Picture(int width, int height, int channels) {
  Bytes p(std::size_t(width) * height * channels);
  std::uint32_t s = 7;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width * channels; ++x) {
      s = s * 1664525u + 1013904223u;
      const int row = y / 2;  // every row twice
      // At three channels a row has three bands: a flat one, noise, and a slow ramp in steps of
      // six bytes. At one channel x stays below `width`, so the whole row is flat.
      p[std::size_t(y) * width * channels + x] =
          x < width ? std::uint8_t(row) : x < 2 * width ? std::uint8_t(s >> 24) : std::uint8_t((x / 6 + row) & 255);
    }
  // The noise differs from row to row, so only this copy makes two rows fully equal. The height
  // test keeps a picture of one row from being written past its end.
  if (height > 1)  // the second row repeats the first
    for (int x = 0; x < width * channels; ++x) p[std::size_t(1) * width * channels + x] = p[x];
  return p;
}

TEST(PngEncoder, BothCompressionsHoldTheSameRows) {
  const struct {
    int width, height;
  } sizes[] = {{640, 400}, {320, 200}, {1, 1}, {33, 7}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
    const Bytes rgb = Picture(size.width, size.height, 3);
    const Bytes fast = png::EncodeRgb(size.width, size.height, rgb);
    const Bytes smallest = png::EncodeRgb(size.width, size.height, rgb, png::Compression::Smallest);
    // One filter byte precedes each row: 33 x 7 gives (99 + 1) * 7 = 700 bytes.
    const std::size_t raw = std::size_t(size.width * 3 + 1) * size.height;
    const Decoded a = Decode(fast, raw), b = Decode(smallest, raw);
    EXPECT_EQ(a.header, b.header);
    EXPECT_EQ(a.rows, b.rows);
    for (int y = 0; y < size.height; ++y) {
      // Checking `a` is enough, since its rows were compared with those of `b` above.
      ASSERT_EQ(a.rows[std::size_t(y) * (size.width * 3 + 1)], 0) << "row " << y << " unfiltered";
      ASSERT_TRUE(std::equal(rgb.begin() + std::ptrdiff_t(y) * size.width * 3,
                             rgb.begin() + std::ptrdiff_t(y + 1) * size.width * 3,
                             a.rows.begin() + std::ptrdiff_t(y) * (size.width * 3 + 1) + 1));
    }
  }
}

TEST(PngEncoder, SmallestIsZlibLevelNine) {
  // The committed pictures depend on these bytes staying what they were.
  const Bytes indices = Picture(40, 30, 1);
  const Bytes palette(3 * 256, 9);
  const Bytes file = png::EncodeIndexed(40, 30, indices, palette, png::Compression::Smallest);
  Bytes raw;
  for (int y = 0; y < 30; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), indices.begin() + y * 40, indices.begin() + (y + 1) * 40);
  }
  // An upper bound for the packed size; `compress2` replaces it with the real one, to which
  // `packed` is then cut.
  uLongf size = compressBound(uLong(raw.size()));
  Bytes packed(size);
  ASSERT_EQ(compress2(packed.data(), &size, raw.data(), uLong(raw.size()), 9), Z_OK);
  packed.resize(size);
  const Decoded d = Decode(file, raw.size());
  EXPECT_EQ(d.palette, palette);
  EXPECT_EQ(d.rows, raw);
  // Finds the stream as one unbroken run, so this also requires the encoder to put it in a single
  // IDAT chunk.
  EXPECT_NE(std::search(file.begin(), file.end(), packed.begin(), packed.end()), file.end());
}

TEST(PngEncoder, SizesThatDoNotFitGiveNothing) {
  // Twelve bytes are exactly 2 x 2 pixels; 2 x 3 would need 18. Width 0 is refused although its
  // empty data has the matching size.
  const Bytes rgb(12, 0);
  for (auto compression : {png::Compression::Fast, png::Compression::Smallest}) {
    EXPECT_TRUE(png::EncodeRgb(2, 3, rgb, compression).empty());
    EXPECT_TRUE(png::EncodeRgb(0, 4, {}, compression).empty());
    EXPECT_FALSE(png::EncodeRgb(2, 2, rgb, compression).empty());
  }
}

}  // namespace
