// The five pictures: reproducible, in the stored formats, with the properties
// the scenes rely on. Files are read back with a parser of our own here, not
// the generator's encoder, so a fault in either shows.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "bmp.h"
#include "font.h"
#include "pictures.h"
#include "png.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using pictures::Rgb;

const std::filesystem::path Resources = std::filesystem::path(PICTURES_SOURCE_DIR) / "resources";

// Binary mode keeps the bytes as stored on every platform. A file that cannot be opened throws,
// which gtest reports as a failure; an empty result could be mistaken for file content.
Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Little-endian, as BMP stores its numbers: the bytes 36 04 read as 0x0436 = 1078. The at() calls
// throw on a read past the end, so a truncated file cannot yield a made-up number.
std::uint32_t U16(const Bytes& b, std::size_t at) { return b.at(at) | b.at(at + 1) << 8; }
// U16 returns an unsigned value, so shifting the upper half by 16 is well defined even when its
// top bit is set.
std::uint32_t U32(const Bytes& b, std::size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }

// A decoded BMP: every pixel as a colour, top row first, plus the palette
// indices of an 8-bit file. Fails the test on any header inconsistency.
struct Bmp {
  int width = 0, height = 0, bits = 0;
  std::vector<Rgb> palette;
  // One entry per pixel in the same order as pixels; stays empty for a 24-bit file.
  std::vector<std::uint8_t> indices;
  std::vector<Rgb> pixels;

  // Unchecked, row by row from the top. ParseBmp returns a picture without pixels when a header
  // check fails, so the tests that walk pixels assert the pixel count before they call this.
  Rgb At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The checks are EXPECT, not ASSERT, because gtest's ASSERT macros need a function returning void.
// They therefore do not stop the parse; the explicit returns do, and the caller then gets a Bmp
// with zero size and no pixels.
Bmp ParseBmp(const Bytes& b) {
  Bmp bmp;
  EXPECT_GE(b.size(), 54u);
  if (b.size() < 54) return bmp;
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(U32(b, 2), b.size()) << "bfSize";
  EXPECT_EQ(U32(b, 6), 0u) << "reserved";
  EXPECT_EQ(U32(b, 14), 40u) << "BITMAPINFOHEADER size";
  const auto width = static_cast<std::int32_t>(U32(b, 18));
  const auto height = static_cast<std::int32_t>(U32(b, 22));
  EXPECT_GT(height, 0) << "rows are stored bottom-up";
  EXPECT_EQ(U16(b, 26), 1u) << "planes";
  bmp.bits = static_cast<int>(U16(b, 28));
  EXPECT_EQ(U32(b, 30), 0u) << "BI_RGB";
  // Rows are padded to a multiple of four bytes. Width 3 at 8 bits: 3 + 3 = 6, masked to 4. Width
  // 5 at 24 bits: 15 + 3 = 18, masked to 16. Width 320 at 24 bits stays at 960.
  const std::uint32_t rowBytes = (static_cast<std::uint32_t>(width) * bmp.bits / 8 + 3) & ~3u;
  EXPECT_EQ(U32(b, 34), rowBytes * static_cast<std::uint32_t>(height)) << "biSizeImage";
  // The palette size must be written out for an 8-bit file: a count of 0, which BMP readers
  // commonly take as 256, fails the check below. A 24-bit file must have 0, as it carries no
  // palette.
  const std::uint32_t colours = U32(b, 46);
  if (bmp.bits == 8) {
    EXPECT_GE(colours, 1u);
    EXPECT_LE(colours, 256u);
  } else {
    EXPECT_EQ(bmp.bits, 24);
    EXPECT_EQ(colours, 0u);
  }
  // The headers take 14 + 40 = 54 bytes and a palette entry four. A full 256-colour palette puts
  // the pixels at 54 + 1024 = 1078; a 24-bit file has them at 54.
  const std::uint32_t offset = 54 + 4 * colours;
  EXPECT_EQ(U32(b, 10), offset) << "bfOffBits";
  // An exact match, so trailing bytes fail too. It is also what keeps the unchecked b[...] reads
  // below inside the file.
  EXPECT_EQ(b.size(), offset + rowBytes * static_cast<std::uint32_t>(height));
  // Nothing below may run on a header that failed a check, since sizes and offsets would be wrong.
  // HasFailure covers the whole running test, so a failure recorded before this call ends the
  // parse here as well.
  if (::testing::Test::HasFailure()) return bmp;

  bmp.width = width;
  bmp.height = height;
  // Palette entries are stored blue, green, red and one spare byte, hence the offsets 2, 1, 0 to
  // fill an Rgb.
  for (std::uint32_t i = 0; i < colours; ++i)
    bmp.palette.push_back({b[54 + 4 * i + 2], b[54 + 4 * i + 1], b[54 + 4 * i]});
  bmp.pixels.resize(static_cast<std::size_t>(width) * height);
  if (bmp.bits == 8) bmp.indices.resize(bmp.pixels.size());
  for (int row = 0; row < height; ++row) {
    const std::size_t start = offset + static_cast<std::size_t>(row) * rowBytes;
    // The file's first row is the bottom one: in a picture 200 high, row 0 lands on y = 199.
    const int y = height - 1 - row;
    for (int x = 0; x < width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * width + x;
      if (bmp.bits == 8) {
        const std::uint8_t index = b[start + x];
        EXPECT_LT(index, colours) << "index outside the palette at " << x << "," << y;
        bmp.indices[i] = index;
        // A bad index has already been reported above; clamping it lets the parse go on instead of
        // throwing. colours is at least 1 here, so the subtraction cannot wrap.
        bmp.pixels[i] = bmp.palette.at(std::min<std::uint32_t>(index, colours - 1));
      } else {
        bmp.pixels[i] = {b[start + 3 * x + 2], b[start + 3 * x + 1], b[start + 3 * x]};
      }
    }
    // Starts right after the last pixel byte. With width 5 at 24 bits that is byte 15 of a 16-byte
    // row, one byte to check; a row that fills its four-byte groups has none.
    for (std::size_t pad = start + static_cast<std::size_t>(width) * bmp.bits / 8; pad < start + rowBytes; ++pad)
      EXPECT_EQ(b[pad], 0) << "row padding";
  }
  return bmp;
}

Bmp Committed(const std::string& name) { return ParseBmp(ReadFile(Resources / (name + ".bmp"))); }

bool IsGrey(const Rgb& c) { return c.r == c.g && c.g == c.b; }

// --- Files -------------------------------------------------------------------

struct Format {
  // Both the picture's name in the generator and the file name in resources/ without its
  // extension.
  const char* name;
  int id, width, height, bits;
};
// Must stay in the order in which MakeAll returns the pictures: the reproducibility test pairs the
// two lists by position.
constexpr Format Formats[] = {
    {"heightmap", 200, 320, 200, 8}, {"credits", 201, 320, 750, 8}, {"stencil", 202, 320, 100, 8},
    {"lightspot", 203, 256, 256, 8}, {"colormap", 204, 320, 200, 24},
};

TEST(PictureFiles, CommittedFilesHaveTheStoredFormatAndSize) {
  for (const Format& f : Formats) {
    SCOPED_TRACE(f.name);
    const Bmp bmp = Committed(f.name);
    EXPECT_EQ(bmp.width, f.width);
    EXPECT_EQ(bmp.height, f.height);
    EXPECT_EQ(bmp.bits, f.bits);
  }
}

TEST(PictureFiles, GeneratorIsReproducibleAndMatchesTheCommittedFiles) {
  const std::vector<pictures::NamedPicture> first = pictures::MakeAll();
  const std::vector<pictures::NamedPicture> second = pictures::MakeAll();
  // The loop indexes Formats by the generator's count, so the counts have to agree before it
  // starts.
  ASSERT_EQ(first.size(), std::size(Formats));
  for (std::size_t i = 0; i < first.size(); ++i) {
    SCOPED_TRACE(first[i].name);
    EXPECT_EQ(first[i].id, Formats[i].id);
    EXPECT_EQ(first[i].name, Formats[i].name);
    const Bytes bytes = pictures::EncodeBmp(first[i].picture);
    // Compared as a bool, so a mismatch prints the short message and not the contents of two long
    // byte vectors.
    EXPECT_TRUE(bytes == pictures::EncodeBmp(second[i].picture)) << "differs between two runs";
    EXPECT_TRUE(bytes == ReadFile(Resources / (first[i].name + ".bmp")))
        << "resources/ is stale: run make-pictures resources";
  }
}

TEST(PictureFiles, ProgramWritesTheCommittedFiles) {
  const std::filesystem::path out = std::filesystem::path(::testing::TempDir()) / "make-pictures-out";
  // Files left by an earlier run could otherwise satisfy the comparison below. The folder is not
  // made again here, so the program has to create it.
  std::filesystem::remove_all(out);
  // Both paths are quoted so that a space in either does not split the argument in the shell.
  const std::string command = std::string("\"") + MAKE_PICTURES + "\" \"" + out.string() + "\"";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  for (const Format& f : Formats) {
    SCOPED_TRACE(f.name);
    const std::string file = std::string(f.name) + ".bmp";
    EXPECT_TRUE(ReadFile(out / file) == ReadFile(Resources / file));
  }
  std::filesystem::remove_all(out);
}

TEST(PictureFiles, ProgramRejectsAMissingFolder) {
  // Run without its argument, the program must exit with a nonzero status. Its output is discarded
  // to keep the test log readable.
  const std::string command = std::string("\"") + MAKE_PICTURES + "\" > /dev/null 2>&1";
  EXPECT_NE(std::system(command.c_str()), 0);
}

// --- Height map and colour picture -------------------------------------------

TEST(Heightmap, GreyWithinTheStoneRangeAndTheWordAcrossTheMiddle) {
  const Bmp h = Committed("heightmap");
  ASSERT_EQ(h.pixels.size(), 320u * 200u);
  int lowest = 255, highest = 0, whiteInMiddle = 0, whiteElsewhere = 0;
  for (int y = 0; y < h.height; ++y)
    for (int x = 0; x < h.width; ++x) {
      const Rgb c = h.At(x, y);
      ASSERT_TRUE(IsGrey(c)) << x << "," << y;
      lowest = std::min<int>(lowest, c.r);
      highest = std::max<int>(highest, c.r);
      // The conditional picks one of the two counters and the ++ applies to that one. The middle
      // is rows 60 to 139.
      if (c.r >= 245) (y >= 60 && y < 140 ? whiteInMiddle : whiteElsewhere)++;
    }
  EXPECT_EQ(lowest, 27);
  EXPECT_EQ(highest, 255);
  EXPECT_EQ(whiteElsewhere, 0) << "white belongs to the lettering only";
  // A tenth of the 320 x 80 middle band: more than 2560 white pixels.
  EXPECT_GT(whiteInMiddle, 320 * 80 / 10) << "the lettering should be large";
  // The stone is not flat: plenty of distinct levels.
  std::set<int> levels;
  for (const Rgb& c : h.pixels) levels.insert(c.r);
  // Of the 229 levels that can occur between 27 and 255.
  EXPECT_GT(levels.size(), 150u);
}

TEST(Heightmap, LetterEdgesAreSoftenedNotCliffs) {
  // The bump scene lights by the difference of the two neighbours; a cliff
  // from stone to white would read the light map far outside its middle.
  const Bmp h = Committed("heightmap");
  int steepest = 0;
  for (int y = 1; y + 1 < h.height; ++y)
    for (int x = 1; x + 1 < h.width; ++x) {
      // The difference spans two pixels, left to right or above to below, which is why the loops
      // leave out the border. A direct step from the darkest stone to white would give 255 - 27 =
      // 228, far over the limit of 128.
      steepest = std::max(steepest, std::abs(h.At(x + 1, y).r - h.At(x - 1, y).r));
      steepest = std::max(steepest, std::abs(h.At(x, y + 1).r - h.At(x, y - 1).r));
    }
  EXPECT_GT(steepest, 40) << "the lettering should stand up clearly";
  EXPECT_LT(steepest, 128);
}

TEST(Colormap, IsTheHeightmapTonedThroughOneSmoothRamp) {
  const Bmp h = Committed("heightmap"), c = Committed("colormap");
  ASSERT_EQ(h.pixels.size(), c.pixels.size());
  std::map<int, Rgb> ramp;  // grey -> colour, as seen in the two pictures
  for (std::size_t i = 0; i < h.pixels.size(); ++i) {
    // The first pixel of a grey sets its colour; for later pixels of that grey emplace changes
    // nothing and returns the stored entry, which must match. The map also sorts by grey, which
    // the walk below relies on.
    const auto [it, fresh] = ramp.emplace(h.pixels[i].r, c.pixels[i]);
    ASSERT_TRUE(fresh || it->second == c.pixels[i]) << "grey " << int(h.pixels[i].r) << " has two colours";
  }
  // Dark brown through orange to cream: every channel rises with the grey,
  // and never jumps.
  const Rgb* previous = nullptr;
  int previousGrey = 0;
  for (const auto& [grey, colour] : ramp) {
    if (previous) {
      // Greys missing from the picture widen the allowance: from 100 to 103 a channel may rise by
      // up to 12. Staying level is allowed, falling is not.
      const int span = grey - previousGrey;
      for (auto channel : {&Rgb::r, &Rgb::g, &Rgb::b}) {
        EXPECT_GE(colour.*channel, previous->*channel) << "grey " << grey;
        EXPECT_LE(colour.*channel - previous->*channel, 4 * span) << "grey " << grey;
      }
    }
    // Points into the map's own node, not at a loop copy, so it remains valid in the next round.
    previous = &colour;
    previousGrey = grey;
  }
  struct Anchor {
    int grey;
    Rgb colour;
  };
  for (const Anchor& a : {Anchor{27, {44, 24, 4}}, Anchor{129, {180, 119, 47}}, Anchor{241, {246, 240, 236}}}) {
    SCOPED_TRACE(a.grey);
    // A grey that does not occur in the picture is taken from the generator's ramp instead. In
    // practice that is open to 241 alone, as the check after the loop demands 27 and 129.
    const Rgb got = ramp.count(a.grey) ? ramp.at(a.grey) : pictures::RampColour(a.grey);
    EXPECT_NEAR(got.r, a.colour.r, 3);
    EXPECT_NEAR(got.g, a.colour.g, 3);
    EXPECT_NEAR(got.b, a.colour.b, 3);
  }
  EXPECT_TRUE(ramp.count(27) && ramp.count(129)) << "the anchors should occur in the picture";
}

// --- Stencil -----------------------------------------------------------------

TEST(Stencil, OnlyPureBlackAndWhiteWithTheWordFillingMostOfTheHeight) {
  const Bmp s = Committed("stencil");
  ASSERT_EQ(s.pixels.size(), 320u * 100u);
  const Rgb black{0, 0, 0}, white{255, 255, 255};
  int top = s.height, bottom = -1, whites = 0;
  std::vector<bool> inkedColumn(s.width, false);
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      const Rgb c = s.At(x, y);
      ASSERT_TRUE(c == black || c == white) << x << "," << y;
      if (c == white) {
        ++whites;
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        inkedColumn[x] = true;
      }
    }
  // With no white at all, top stays 100 and bottom -1, so the height comes out as -100 and the
  // check fails as it should.
  EXPECT_GE(bottom - top + 1, 80) << "the word should fill most of the height";
  // White must cover more than 6400 and fewer than 16000 of the 32000 pixels.
  EXPECT_GT(whites, 320 * 100 / 5);
  EXPECT_LT(whites, 320 * 100 / 2) << "the bars must still show";
  // One column run per letter of the word.
  int runs = 0;
  // Counts the columns where ink starts: inked columns 0 1 1 0 1 give two runs. It equals the
  // letter count only while a fully black column separates neighbouring letters and no letter has
  // such a column inside it.
  for (int x = 0; x < s.width; ++x) runs += inkedColumn[x] && (x == 0 || !inkedColumn[x - 1]);
  EXPECT_EQ(runs, static_cast<int>(std::string(pictures::StencilWord).size()));
  for (int x = 0; x < s.width; ++x) EXPECT_EQ(s.At(x, 0), black) << "margin above the word";
}

// --- Light spot ----------------------------------------------------------------

TEST(Lightspot, RadialProfile) {
  const Bmp l = Committed("lightspot");
  ASSERT_EQ(l.pixels.size(), 256u * 256u);
  std::map<int, std::pair<int, int>> byRadius;  // whole pixels from the middle -> (min, max)
  for (int y = 0; y < l.height; ++y)
    for (int x = 0; x < l.width; ++x) {
      const Rgb c = l.At(x, y);
      ASSERT_TRUE(IsGrey(c));
      // With 256 pixels a side the middle falls between pixels 127 and 128, hence 127.5.
      const double r = std::hypot(x - 127.5, y - 127.5);
      if (r <= 39) {
        EXPECT_EQ(c.r, 253) << x << "," << y;
      }
      // The middle of a side is only about 127.5 from the centre, so this reaches just the
      // corners, which lie about 180 out.
      if (r >= 136) {
        EXPECT_EQ(c.r, 0) << x << "," << y;
      }
      if (std::fabs(r - 90) < 1) {
        EXPECT_GE(c.r, 100);
        EXPECT_LE(c.r, 140);
      }
      // Rings are keyed by the distance cut to a whole number, so 38.9 belongs to ring 38. The
      // check after the loops wants the brightest pixel of a ring to be no brighter than the
      // darkest of the ring inside it.
      auto [it, fresh] = byRadius.emplace(static_cast<int>(r), std::pair{int(c.r), int(c.r)});
      it->second.first = std::min<int>(it->second.first, c.r);
      it->second.second = std::max<int>(it->second.second, c.r);
      if (x + 1 < l.width) {
        EXPECT_LE(std::abs(c.r - l.At(x + 1, y).r), 6) << "smooth at " << x << "," << y;
      }
    }
  // Never brighter further out.
  for (auto it = byRadius.begin(); std::next(it) != byRadius.end(); ++it)
    EXPECT_LE(std::next(it)->second.second, it->second.first) << "radius " << it->first;
}

// --- Text page -------------------------------------------------------------------

TEST(Credits, WhitePageWithSixColoursAndFifteenLinesOfLettering) {
  const Bmp page = Committed("credits");
  ASSERT_EQ(page.pixels.size(), 320u * 750u);
  const Rgb white{255, 255, 255}, black{0, 0, 0};
  std::map<std::uint32_t, int> counts;
  for (const Rgb& c : page.pixels) ++counts[c.r << 16 | c.g << 8 | c.b];
  // Has to come before the lookups below: operator[] inserts a missing colour with count 0 and
  // would change the size.
  EXPECT_EQ(counts.size(), 6u);
  EXPECT_GT(counts[0xFFFFFF], static_cast<int>(page.pixels.size() * 7 / 10)) << "mostly white";
  EXPECT_GT(counts[0x000000], 0);
  bool blueGrey = false;
  // Blue must exceed red by more than 20, which white, black and neutral greys cannot meet.
  for (const auto& [rgb, n] : counts) blueGrey |= (rgb & 0xFF) > (rgb >> 16) + 20;
  EXPECT_TRUE(blueGrey) << "one edge colour is a blue-grey";
  for (int x = 0; x < page.width; ++x) {
    EXPECT_EQ(page.At(x, 0), white);
    EXPECT_EQ(page.At(x, page.height - 1), white);
  }
  for (int y = 0; y < page.height; ++y) {
    EXPECT_EQ(page.At(0, y), white);
    EXPECT_EQ(page.At(page.width - 1, y), white);
  }

  // Bands of rows holding lettering: two title lines, a heading, then three
  // groups of four, the groups set apart by wider gaps than their lines.
  std::vector<std::pair<int, int>> bands;
  for (int y = 0; y < page.height; ++y) {
    bool inked = false;
    for (int x = 0; x < page.width && !inked; ++x) inked = !(page.At(x, y) == white);
    if (!inked) continue;
    // Opens a new band unless the previous row was inked too: inked rows 10, 11 and 14 give the
    // bands 10-11 and 14-14.
    if (bands.empty() || bands.back().second != y - 1) bands.push_back({y, y});
    bands.back().second = y;
  }
  // Guards the fixed band numbers used below, which go up to 14.
  ASSERT_EQ(bands.size(), 15u);
  // The distance between rows, one more than the blank rows between them: a band ending at 11 and
  // one starting at 14 give 3. Needs i of at least 1.
  auto gapBefore = [&](std::size_t i) { return bands[i].first - bands[i - 1].second; };
  auto height = [&](std::size_t i) { return bands[i].second - bands[i].first + 1; };
  EXPECT_GT(height(0), height(2)) << "the title is larger than the heading";
  EXPECT_GT(height(2), height(3)) << "the heading is larger than the list";
  for (std::size_t group : {3u, 7u, 11u})
    for (std::size_t line = group + 1; line < group + 4; ++line) EXPECT_GT(gapBefore(group), gapBefore(line));

  // The letters are white inside a black outline: rows cross many short
  // white runs fenced by black on both sides, and black outweighs the greys.
  int cores = 0;
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x + 1 < page.width; ++x) {
      if (!(page.At(x, y) == black) || !(page.At(x + 1, y) == white)) continue;
      int end = x + 1;
      while (end < page.width && page.At(end, y) == white) ++end;
      // Black at 20, white from 21 to 25 and black at 26 make a run of 26 - 20 - 1 = 5, which
      // counts. The width test comes first so that a run reaching the page's edge does not read
      // beyond it.
      cores += end < page.width && end - x - 1 <= 8 && page.At(end, y) == black;
    }
  EXPECT_GT(cores, 500);
  int greys = 0;
  for (const auto& [rgb, n] : counts) greys += rgb != 0xFFFFFF && rgb != 0 ? n : 0;
  EXPECT_GT(counts[0], greys);
}

// --- Font and encoders ---------------------------------------------------------

TEST(Font, EveryGlyphStaysInsideItsBox) {
  const pictures::TextStyle style{40, 4, 2, 1};
  for (char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,-")) {
    SCOPED_TRACE(std::string(1, c));
    ASSERT_TRUE(pictures::HasGlyph(c));
    const std::string text(1, c);
    const double width = pictures::TextWidth(text, style);
    const double left = 10, bottom = 60;
    pictures::DistanceField field(80, 80);
    // The text starts at x = 10 with its baseline at y = 60, leaving room in the 80 x 80 field on
    // every side for ink that strays out of the box to be seen.
    field.Add(pictures::LayoutText(text, left, bottom, style), style.radius + 2);
    int inked = 0;
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 80; ++x)
        if (field.At(x, y) <= style.radius) {
          // Pixels no further than the stroke radius from the letter's lines count as ink, and are
          // measured at their centres, hence the added 0.5.
          ++inked;
          minX = std::min(minX, x + 0.5), maxX = std::max(maxX, x + 0.5);
          minY = std::min(minY, y + 0.5), maxY = std::max(maxY, y + 0.5);
        }
    // Without ink the extremes would still hold their starting values of 1e9 and -1e9, and the
    // checks below would mean nothing.
    ASSERT_GT(inked, 0);
    EXPECT_GE(minX, left - 0.5);
    EXPECT_LE(maxX, left + width + 0.5);
    // Only the comma's tail reaches below the baseline.
    EXPECT_LE(maxY, bottom + (c == ',' ? style.capHeight / 4 : 0.5));
    EXPECT_GE(minY, bottom - style.capHeight - 0.5);
    // The full stop, comma and hyphen do not span the letter height, so they are exempt.
    if (c != '.' && c != ',' && c != '-') {
      EXPECT_LE(minY, bottom - style.capHeight + 1.5) << "reaches the cap height";
      EXPECT_GE(maxY, bottom - 1.5) << "stands on the baseline";
    }
  }
}

TEST(Font, UnknownCharacterIsRejected) {
  EXPECT_FALSE(pictures::HasGlyph('a'));
  // The bad character sits in the second place here and last in the next line, so a check of the
  // first character alone would not pass.
  EXPECT_THROW(pictures::TextWidth("AbC", pictures::TextStyle{}), std::invalid_argument);
  EXPECT_THROW(pictures::LayoutText("A?", 0, 0, pictures::TextStyle{}), std::invalid_argument);
}

// One flaw per picture: an index too few, index 2 in a palette of two colours, an empty palette,
// zero width, and a depth other than 8 or 24 bits.
TEST(Encoders, InconsistentPicturesAreRejected) {
  auto tooFewIndices = pictures::Picture::Indexed(4, 4, pictures::GreyPalette());
  tooFewIndices.indices.pop_back();
  auto outsidePalette = pictures::Picture::Indexed(4, 4, {{0, 0, 0}, {255, 255, 255}});
  outsidePalette.indices[5] = 2;
  auto noPalette = pictures::Picture::Indexed(4, 4, {});
  auto empty = pictures::Picture::TrueColour(0, 3);
  auto sixteenBits = pictures::Picture::TrueColour(2, 2);
  sixteenBits.bitsPerPixel = 16;
  for (const auto* p : {&tooFewIndices, &outsidePalette, &noPalette, &empty, &sixteenBits})
    EXPECT_THROW(pictures::EncodeBmp(*p), std::invalid_argument);
}

// Rows of 3 and of 15 bytes both need one byte of padding, which ParseBmp checks for zero. The
// values all differ, and red, green and blue keep to separate ranges (0-14, 100-114, 200-214), so
// swapped rows, pixels or channels show up.
TEST(Encoders, OddWidthsArePaddedAndRoundTrip) {
  auto grey = pictures::Picture::Indexed(3, 2, pictures::GreyPalette());
  grey.indices = {1, 2, 3, 4, 5, 6};
  auto colour = pictures::Picture::TrueColour(5, 3);
  for (std::size_t i = 0; i < colour.colours.size(); ++i)
    colour.colours[i] = {std::uint8_t(i), std::uint8_t(100 + i), std::uint8_t(200 + i)};
  const Bmp g = ParseBmp(pictures::EncodeBmp(grey));
  ASSERT_EQ(g.width, 3);
  EXPECT_EQ(g.indices, grey.indices);
  const Bmp c = ParseBmp(pictures::EncodeBmp(colour));
  ASSERT_EQ(c.width, 5);
  EXPECT_EQ(c.pixels, colour.colours);
}

TEST(Encoders, PngHoldsThePixels) {
  auto colour = pictures::Picture::TrueColour(5, 3);
  for (std::size_t i = 0; i < colour.colours.size(); ++i)
    colour.colours[i] = {std::uint8_t(7 * i), std::uint8_t(100 + i), std::uint8_t(200 + i)};
  const Bytes png = pictures::EncodePng(colour);
  const Bytes signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  ASSERT_TRUE(std::equal(signature.begin(), signature.end(), png.begin()));
  // PNG numbers are big-endian, unlike those of BMP. The first byte is widened to unsigned before
  // the shift by 24, which could overflow an int.
  auto be32 = [&](std::size_t at) {
    return std::uint32_t(png.at(at)) << 24 | png.at(at + 1) << 16 | png.at(at + 2) << 8 | png.at(at + 3);
  };
  Bytes idat;
  std::vector<std::string> order;
  // A chunk is a four-byte length, a four-byte type, the data and a four-byte CRC, so the next one
  // starts 12 + length further on. IHDR at 8 has 13 data bytes: its CRC is at 29 and the next
  // chunk at 33.
  for (std::size_t at = 8; at < png.size();) {
    const std::uint32_t length = be32(at);
    const std::string type(png.begin() + at + 4, png.begin() + at + 8);
    order.push_back(type);
    // The CRC covers the type and the data but not the length field, hence the start at at + 4 and
    // the length + 4 bytes.
    const uLong crc = crc32(0, png.data() + at + 4, length + 4);
    EXPECT_EQ(be32(at + 8 + length), crc) << type;
    if (type == "IHDR") {
      EXPECT_EQ(be32(at + 8), 5u);
      EXPECT_EQ(be32(at + 12), 3u);
    }
    if (type == "IDAT") idat.insert(idat.end(), png.begin() + at + 8, png.begin() + at + 8 + length);
    at += 12 + length;
  }
  EXPECT_EQ(order, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  // Three rows of one filter byte and 15 colour bytes, 48 in all.
  Bytes raw(3 * (1 + 5 * 3));
  uLongf rawSize = raw.size();
  // rawSize goes in as the room available and comes back as the bytes written. A longer stream
  // makes uncompress fail; a shorter one is caught by the next check.
  ASSERT_EQ(uncompress(raw.data(), &rawSize, idat.data(), idat.size()), Z_OK);
  ASSERT_EQ(rawSize, raw.size());
  for (int y = 0; y < 3; ++y) {
    // Filter type 0 means the row's bytes are stored unchanged, which is what allows the direct
    // comparison below.
    EXPECT_EQ(raw[y * 16], 0) << "filter";
    for (int x = 0; x < 5; ++x) {
      const Rgb& c = colour.colours[y * 5 + x];
      // Rows are 16 bytes apart and the filter byte shifts the pixels by one: the red of x = 2, y
      // = 1 is at 16 + 1 + 6 = 23.
      EXPECT_EQ(raw[y * 16 + 1 + 3 * x], c.r);
      EXPECT_EQ(raw[y * 16 + 2 + 3 * x], c.g);
      EXPECT_EQ(raw[y * 16 + 3 + 3 * x], c.b);
    }
  }
}

}  // namespace
