// The whole run on the headless host, one line per present: its index and a
// hash of the back buffer handed to the host. Built natively and for
// WebAssembly (under Node) from this one source, so the two lists can be
// compared line for line. With --client, the client image of present N (from
// 1) on the screen the web host reports is also written to FILE as a binary
// PPM, for the browser test.
//   frame_hashes DEPTH TICK0 [--client N FILE]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver/_demo.h"
#include "headless_host.h"
#include "web_page.h"

namespace {

// FNV-1a, 64 bits, over the picture's pixels row by row (padding left out).
std::uint64_t Hash(const host::Picture& p) {
  std::uint64_t h = 14695981039346656037u;
  const std::size_t rowBytes = static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.bitsPerPixel / 8);
  for (int y = 0; y < p.height; ++y) {
    const auto* row = static_cast<const unsigned char*>(p.pixels) + static_cast<std::ptrdiff_t>(y) * p.pitch;
    for (std::size_t i = 0; i < rowBytes; ++i) h = (h ^ row[i]) * 1099511628211u;
  }
  return h;
}

}  // namespace

int main(int argc, char** argv) {
  const bool client = argc == 6 && std::string(argv[3]) == "--client";
  if (argc != 3 && !client) {
    std::fprintf(stderr, "usage: frame_hashes DEPTH TICK0 [--client N FILE]\n");
    return 2;
  }
  headless::Config config;
  config.screen.bitsPerPixel = std::atoi(argv[1]);
  config.tick0 = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
  const int wanted = client ? std::atoi(argv[4]) : 0;
  if (client) {
    config.screen.width = webhost::ReportedScreenWidth;
    config.screen.height = webhost::ReportedScreenHeight;
  }
  config.keepFrames = client;
  config.keepLastOnly = client;
  headless::Reset(config);
  bool written = false;
  headless::ObservePresents([&](const host::Picture& picture, int index) {
    std::printf("%d %016llx\n", index, static_cast<unsigned long long>(Hash(picture)));
    // The capture of present `index` is made after this call: take the one before.
    if (client && index == wanted && !headless::Frames().empty()) {
      const headless::Presented& f = headless::Frames().back();
      if (std::FILE* out = std::fopen(argv[5], "wb")) {
        std::fprintf(out, "P6\n%d %d\n255\n", f.clientWidth, f.clientHeight);
        written = std::fwrite(f.rgb.data(), 1, f.rgb.size(), out) == f.rgb.size();
        written = std::fclose(out) == 0 && written;
      }
    }
  });
  const int code = DemoMain();
  std::printf("presents %d code %d\n", headless::PresentCount(), code);
  if (client && !written) {
    std::fprintf(stderr, "frame_hashes: present %d was not written to %s\n", wanted, argv[5]);
    return 1;
  }
  return 0;
}
