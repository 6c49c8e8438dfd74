// make-pictures OUT [--png DIR]: writes the five bitmaps of the program into
// OUT (heightmap.bmp, credits.bmp, stencil.bmp, lightspot.bmp, colormap.bmp)
// and, with --png, the same pictures as PNG files into DIR.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bmp.h"
#include "pictures.h"
#include "png.h"

namespace {

// Closing before the test brings out errors from the final flush. A failed open also leaves the
// stream in a failed state, so this one check covers opening, writing and closing.
void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

int Usage() {
  std::fputs("usage: make-pictures OUT_DIR [--png PNG_DIR]\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::filesystem::path out, png;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // A trailing --png without a directory fails this test, is refused below for its dash, and
    // ends in the usage message; so does a second output name.
    if (args[i] == "--png" && i + 1 < args.size()) {
      png = args[++i];
    } else if (!args[i].empty() && args[i][0] != '-' && out.empty()) {
      out = args[i];
    } else {
      return Usage();
    }
  }
  if (out.empty()) return Usage();
  try {
    std::filesystem::create_directories(out);
    if (!png.empty()) std::filesystem::create_directories(png);
    // MakeAll finishes before the first write, so a picture that cannot be drawn leaves existing
    // files alone. Encoding likewise completes before WriteFile truncates its target.
    for (const pictures::NamedPicture& p : pictures::MakeAll()) {
      WriteFile(out / (p.name + ".bmp"), pictures::EncodeBmp(p.picture));
      if (!png.empty()) WriteFile(png / (p.name + ".png"), pictures::EncodePng(p.picture));
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make-pictures: %s\n", e.what());
    return 1;
  }
  return 0;
}
