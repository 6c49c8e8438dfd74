/*
 * Checks the BMP reader on files built in memory and on a directory of stored ones. Sound pictures
 * are laid out by `bmpbytes::Make`, read back and compared pixel by pixel over a range of widths,
 * depths and row orders. Two small base files then serve the remaining in-memory tests: a table
 * entry names a base and a change to its bytes, and the result must be accepted or refused as a
 * whole. The same bases are cut at each length to show that no prefix is read as a picture. The
 * stored files have no expected pixels, so only the consistency of accepted images is checked
 * there.
 */
#include "bmp_reader.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "bmp_bytes.h"

namespace {

using portable::bmp::Read;

// One parameter set for `ReadLayout`; the height is fixed at 3 in the test itself.
struct Layout {
  int bits;
  bool topDown;
  int width;
};

class ReadLayout : public ::testing::TestWithParam<Layout> {};

// The colour the test pictures hold at (x, y): distinct in every pixel.
bmpbytes::Rgb Expected(int x, int y) {
  // With x up to 4 and y up to 2 no channel wraps: red reaches 162, green 127, and blue goes down
  // to 213. Red alone tells pixels apart, as y stays below the step of 40. A larger picture could
  // overflow these bytes.
  return {static_cast<std::uint8_t>(x * 40 + y), static_cast<std::uint8_t>(y * 60 + 7),
          static_cast<std::uint8_t>(255 - x * 10 - y)};
}

TEST_P(ReadLayout, GivesEveryPixelTopRowFirst) {
  const Layout l = GetParam();
  const int width = l.width, height = 3;
  std::vector<bmpbytes::Rgb> palette, colours;
  std::vector<std::uint8_t> indices;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // At 8 bits the palette is stored in reverse pixel order, so that an
      // index read as a colour, or a palette read forwards, shows.
      if (l.bits == 8) {
        // Inserting at the front leaves pixel i at palette entry width * height - 1 - i, the index
        // written below. At 5 x 3 the first pixel uses entry 14. An 8-bit layout may have at most
        // 256 pixels, as each takes its own entry.
        palette.insert(palette.begin(), Expected(x, y));
      } else {
        colours.push_back(Expected(x, y));
      }
    }
  if (l.bits == 8)
    for (int i = 0; i < width * height; ++i) indices.push_back(static_cast<std::uint8_t>(width * height - 1 - i));

  const auto file = bmpbytes::Make(width, height, palette, indices, colours, l.topDown);
  const auto image = Read(file);
  // Stops here on a refusal, because the lines below dereference `image`.
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->width, width);
  EXPECT_EQ(image->height, height);
  EXPECT_EQ(image->bitsPerPixel, l.bits);
  EXPECT_EQ(image->stride % 4, 0);
  EXPECT_GE(image->stride, width * l.bits / 8);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // `At` counts y from the top for both row orders, so the same expected colour serves
      // bottom-up and top-down files.
      const auto c = image->At(x, y);
      const auto e = Expected(x, y);
      EXPECT_EQ(c.r, e.r) << x << "," << y;
      EXPECT_EQ(c.g, e.g) << x << "," << y;
      EXPECT_EQ(c.b, e.b) << x << "," << y;
    }
}

// Widths 1, 3 and 5 leave padding at the end of every stored row; 4 none at 8 bits.
INSTANTIATE_TEST_SUITE_P(Layouts, ReadLayout,
                         ::testing::Values(Layout{8, false, 1}, Layout{8, false, 3}, Layout{8, false, 4},
                                           Layout{8, true, 3}, Layout{8, true, 5}, Layout{24, false, 1},
                                           Layout{24, false, 3}, Layout{24, false, 4}, Layout{24, true, 3},
                                           Layout{24, true, 5}));

// A valid 5 x 3 picture with four palette entries, and a 24-bit one.
std::vector<std::uint8_t> Indexed() {
  // Four entries put the pixels at 54 + 16 = 70. Rows of 5 bytes are padded to 8, which makes the
  // file 94 bytes long; the offsets in the tables below rely on this layout.
  const std::vector<bmpbytes::Rgb> palette{{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  std::vector<std::uint8_t> indices(15);
  for (int i = 0; i < 15; ++i) indices[i] = static_cast<std::uint8_t>(i % 4);
  return bmpbytes::Make(5, 3, palette, indices, {}, false);
}

// Has no palette, so the pixels start at 54. Rows of 15 bytes are padded to 16, and the file is
// 102 bytes long.
std::vector<std::uint8_t> TrueColour() {
  return bmpbytes::Make(5, 3, {}, {}, std::vector<bmpbytes::Rgb>(15, {1, 2, 3}), false);
}

// One table entry: `indexed` picks the base file, `change` edits a fresh copy of it and may also
// resize it, and `name` labels a failure.
struct Variant {
  const char* name;
  bool indexed;
  std::function<void(std::vector<std::uint8_t>&)> change;
};

// Files of unusual but sound layout that must still be read.
TEST(ReadVariants, AcceptsSoundLayouts) {
  // None of these changes updates the file size field at offset 2, so the reader must accept a
  // file whose real length differs from it.
  const Variant variants[] = {
      {"trailing bytes after the pixels", true, [](auto& b) { b.resize(b.size() + 100, 0xAB); }},
      {"gap between palette and pixels", true,
       [](auto& b) {
         // Inserts 8 bytes where the palette ends, at 70, and moves the pixel offset along to 78.
         // Without the second step the gap would be read as pixels.
         b.insert(b.begin() + bmpbytes::Palette + 16, 8, 0);
         bmpbytes::Put32(b, bmpbytes::PixelsAt, bmpbytes::Get32(b, bmpbytes::PixelsAt) + 8);
       }},
      {"longer info header", false,
       [](auto& b) {
         // The 68 extra bytes lengthen the 40-byte info header to 108, so the pixel offset has to
         // move from 54 to 122.
         b.insert(b.begin() + bmpbytes::Palette, 68, 0);
         bmpbytes::Put32(b, bmpbytes::HeaderSize, 108);
         bmpbytes::Put32(b, bmpbytes::PixelsAt, bmpbytes::Get32(b, bmpbytes::PixelsAt) + 68);
       }},
  };
  for (const Variant& v : variants) {
    auto file = v.indexed ? Indexed() : TrueColour();
    v.change(file);
    EXPECT_TRUE(Read(file).has_value()) << v.name;
  }

  // Colour count 0 means a full table of 256 entries.
  std::vector<bmpbytes::Rgb> palette(256, {9, 9, 9});
  palette[200] = {1, 2, 3};
  auto full = bmpbytes::Make(2, 1, palette, {200, 7}, {}, false);
  // `Make` wrote 256 here; the table itself stays in the file. Index 200 then shows that its
  // entries are really read, not merely counted.
  bmpbytes::Put32(full, bmpbytes::ColoursUsed, 0);
  const auto image = Read(full);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->palette.size(), 256u);
  EXPECT_EQ(image->At(0, 0).b, 3);
}

TEST(ReadMalformed, RefusesEveryTableEntry) {
  using B = std::vector<std::uint8_t>;
  // Several entries sit right at a boundary. Six colours end at 54 + 24 = 78, past the pixels at
  // 70. The count 0x40000001 times 4 wraps to 4 in 32 bits and would look like a tiny palette.
  // Four rows need 32 bytes where 24 are stored. The two bad indices lie in the first and the last
  // stored row, both on the third pixel and not in the padding, so a check of one row alone would
  // miss one of them.
  const Variant malformed[] = {
      {"wrong magic", true, [](B& b) { b[1] = 'A'; }},
      {"core header (12 bytes)", true, [](B& b) { bmpbytes::Put32(b, bmpbytes::HeaderSize, 12); }},
      {"header longer than the file", true, [](B& b) { bmpbytes::Put32(b, bmpbytes::HeaderSize, 0xFFFFFFF0u); }},
      {"width 0", true, [](B& b) { bmpbytes::Put32(b, bmpbytes::Width, 0); }},
      {"negative width", true, [](B& b) { bmpbytes::Put32(b, bmpbytes::Width, static_cast<std::uint32_t>(-5)); }},
      {"height 0", true, [](B& b) { bmpbytes::Put32(b, bmpbytes::Height, 0); }},
      {"height INT_MIN", true, [](B& b) { bmpbytes::Put32(b, bmpbytes::Height, 0x80000000u); }},
      {"absurd width", true, [](B& b) { bmpbytes::Put32(b, bmpbytes::Width, 0x7FFFFFFFu); }},
      {"width just above the limit", true, [](B& b) { bmpbytes::Put32(b, bmpbytes::Width, portable::bmp::MaxSide + 1); }},
      {"absurd top-down height", true, [](B& b) { bmpbytes::Put32(b, bmpbytes::Height, static_cast<std::uint32_t>(-100000)); }},
      {"two planes", true, [](B& b) { bmpbytes::Put16(b, bmpbytes::Planes, 2); }},
      {"4 bits", true, [](B& b) { bmpbytes::Put16(b, bmpbytes::BitCount, 4); }},
      {"16 bits", false, [](B& b) { bmpbytes::Put16(b, bmpbytes::BitCount, 16); }},
      {"32 bits", false, [](B& b) { bmpbytes::Put16(b, bmpbytes::BitCount, 32); }},
      {"run-length compressed", true, [](B& b) { bmpbytes::Put32(b, bmpbytes::Compression, 1); }},
      {"bit fields", false, [](B& b) { bmpbytes::Put32(b, bmpbytes::Compression, 3); }},
      {"257 colours", true, [](B& b) { bmpbytes::Put32(b, bmpbytes::ColoursUsed, 257); }},
      {"colour count wrapping", true, [](B& b) { bmpbytes::Put32(b, bmpbytes::ColoursUsed, 0x40000001u); }},
      {"palette running into the pixels", true, [](B& b) { bmpbytes::Put32(b, bmpbytes::ColoursUsed, 6); }},
      {"pixels inside the header", true, [](B& b) { bmpbytes::Put32(b, bmpbytes::PixelsAt, 20); }},
      {"pixels inside the palette", true, [](B& b) { bmpbytes::Put32(b, bmpbytes::PixelsAt, bmpbytes::Palette + 8); }},
      {"pixels offset beyond the file", true, [](B& b) { bmpbytes::Put32(b, bmpbytes::PixelsAt, 0xFFFFFFFFu); }},
      {"pixels running past the end", false,
       [](B& b) { bmpbytes::Put32(b, bmpbytes::PixelsAt, bmpbytes::Get32(b, bmpbytes::PixelsAt) + 1); }},
      {"height larger than the rows stored", true, [](B& b) { bmpbytes::Put32(b, bmpbytes::Height, 4); }},
      {"index beyond the palette", true, [](B& b) { b[bmpbytes::Get32(b, bmpbytes::PixelsAt) + 2] = 4; }},
      {"index 255 with four colours", true, [](B& b) { b[b.size() - 6] = 255; }},
  };
  // Both bases must read unchanged, or the refusals below would prove nothing about the single
  // field changed.
  ASSERT_TRUE(Read(Indexed()).has_value());
  ASSERT_TRUE(Read(TrueColour()).has_value());
  for (const Variant& v : malformed) {
    auto file = v.indexed ? Indexed() : TrueColour();
    v.change(file);
    EXPECT_FALSE(Read(file).has_value()) << v.name;
  }
}

TEST(ReadMalformed, RefusesEveryTruncation) {
  for (const auto& whole : {Indexed(), TrueColour()}) {
    ASSERT_TRUE(Read(whole).has_value());
    // The pixel data ends exactly at the end of the file, so each shorter length lacks something.
    // For the indexed file, lengths 91 to 93 lose only padding of the last row and must still be
    // refused.
    for (std::size_t n = 0; n < whole.size(); ++n) {
      // A buffer of exactly n bytes, so that a sanitizer sees any read past it.
      const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
      EXPECT_FALSE(Read(cut).has_value()) << "length " << n;
    }
  }
}

// The files the fuzzer found interesting: whatever is accepted must be a
// consistent picture (at least as large as it says, indices in the palette).
TEST(ReadCorpus, AcceptedFilesAreConsistent) {
  int files = 0, accepted = 0;
  for (const auto& entry : std::filesystem::directory_iterator(PORTABLE_CORPUS_DIR)) {
    std::ifstream in(entry.path(), std::ios::binary);
    // The empty braces are the end-of-stream iterator. Binary mode keeps line ending translation
    // from altering the bytes.
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    ++files;
    const auto image = Read(bytes);
    if (!image) continue;
    ++accepted;
    EXPECT_GE(image->width, 1) << entry.path();
    EXPECT_GE(image->height, 1) << entry.path();
    // Compared in bits, and in `size_t`, so that large sides do not overflow an `int`.
    EXPECT_GE(static_cast<std::size_t>(image->stride) * 8, static_cast<std::size_t>(image->width) * image->bitsPerPixel);
    EXPECT_EQ(image->bits.size(), static_cast<std::size_t>(image->stride) * image->height) << entry.path();
    // Only 8-bit pixels are palette indices; the loop below would be meaningless for 24 bits.
    if (image->bitsPerPixel != 8) continue;
    for (int y = 0; y < image->height; ++y) {
      for (int x = 0; x < image->width; ++x) {
        // Walks the stored rows directly and leaves out the padding, whose bytes need not be valid
        // indices. Row order does not matter, as all rows are visited.
        ASSERT_LT(image->bits[static_cast<std::size_t>(y) * image->stride + x], image->palette.size()) << entry.path();
      }
    }
  }
  EXPECT_GT(files, 0);
  EXPECT_GT(accepted, 0);  // else the checks above never ran
  // The directory must also hold at least one file that the reader refuses.
  EXPECT_LT(accepted, files);
}

}  // namespace
