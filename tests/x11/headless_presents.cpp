// Writes the headless host's captured frame of every present case at depths
// 16 and 32, for the host test to compare with the SDL host's window.
//   x11_headless_presents FOLDER
#include <cstdio>
#include <fstream>

#include "headless_host.h"
#include "present_cases.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: x11_headless_presents FOLDER\n");
    return 2;
  }
  for (const int bits : {16, 32}) {
    headless::Config config;
    config.keepFrames = true;
    headless::Reset(config);
    std::size_t index = 0;
    for (const present_cases::Frame& f : present_cases::Frames) {
      const present_cases::Picture picture(f, bits);
      host::Present(picture.Host(), f.dest, present_cases::ClientWidth, present_cases::ClientHeight);
      const std::vector<std::uint8_t>& rgb = headless::Frames().back().rgb;
      const std::string path = present_cases::CaptureFile(argv[1], bits, index++);
      std::ofstream out(path, std::ios::binary);
      out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
      if (!out) {
        std::fprintf(stderr, "x11_headless_presents: cannot write %s\n", path.c_str());
        return 1;
      }
    }
  }
  return 0;
}
