// cut-soundfont WHOLE.sf2 PIECE.mid OUT.sf2: writes the part of WHOLE.sf2
// that PIECE.mid plays (tools/soundfont/cut.h), for the browser page.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "cut.h"

namespace {

soundfont::Bytes Read(const char* path) {
  // Binary mode keeps platforms that translate line endings from altering the bytes.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw soundfont::Error(std::string(path) + ": cannot be opened");
  // Stream buffer iterators take each byte as it is, whitespace included; an empty file gives an
  // empty vector.
  return soundfont::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  // The count includes the program name. The first test short-circuits, so argv[1] is read only
  // when it exists; a soundfont whose name starts with a dash has to be passed as ./-name.sf2.
  if (argc != 4 || argv[1][0] == '-') {
    const bool help = argc == 2 && std::strcmp(argv[1], "--help") == 0;
    std::fprintf(help ? stdout : stderr, "usage: cut-soundfont WHOLE.sf2 PIECE.mid OUT.sf2\n");
    // Exit status 2 marks wrong usage, 1 a failed run.
    return help ? 0 : 2;
  }
  try {
    const soundfont::Bytes whole = Read(argv[1]);
    const soundfont::Bytes midi = Read(argv[2]);
    soundfont::Summary summary;
    const soundfont::Bytes cut = soundfont::Cut(whole, soundfont::NotesOf(midi), &summary);
    // Written aside and renamed, so a failed write never leaves half a soundfont.
    const std::string temporary = std::string(argv[3]) + ".part";
    {
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(cut.data()), static_cast<std::streamsize>(cut.size()));
      // Flushing here brings out errors the destructor would swallow, and a failed open or write
      // above also leaves the stream failing this test.
      if (!out.flush()) throw soundfont::Error(temporary + ": cannot be written");
    }
    // The inner scope has closed the stream by now, so the rename acts on a complete file.
    if (std::rename(temporary.c_str(), argv[3]) != 0)
      throw soundfont::Error(std::string(argv[3]) + ": cannot be written");
    std::printf("%s: %d presets, %d instruments, %d samples, %zu of %zu bytes\n", argv[3], summary.presets,
                summary.instruments, summary.samples, cut.size(), whole.size());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cut-soundfont: %s\n", e.what());
    return 1;
  }
}
