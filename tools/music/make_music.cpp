// make-music [OUT]: writes the composed piece as a standard MIDI file
// (default "music.mid").
#include <cstdio>

#include "composition.h"

int main(int argc, char** argv) {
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
