// make-music [OUT]: writes the composed piece as a standard MIDI file
// (default "music.mid").
#include <cstdio>
#include <cstring>

#include "composition.h"

int main(int argc, char** argv) {
  // An option is never an output name: `--help` must not become a file.
  if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
    const bool help = argc == 2 && std::strcmp(argv[1], "--help") == 0;
    std::fprintf(help ? stdout : stderr, "usage: make-music [OUT.mid] (default music.mid)\n");
    return help ? 0 : 2;
  }
  const char* out = argc > 1 ? argv[1] : "music.mid";
  const midi::Bytes bytes = music::ComposeMusic();
  std::FILE* file = std::fopen(out, "wb");
  if (file == nullptr) {
    std::perror(out);
    return 1;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (std::fclose(file) != 0 || !written) {
    std::perror(out);
    return 1;
  }
  std::printf("%s: %zu bytes\n", out, bytes.size());
  return 0;
}
