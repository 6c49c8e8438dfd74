// The program's command line on the desktop: `--help` and `--version`, as a
// desktop program answers them (its manual page is made from this text), and
// a clear error for anything else. The program itself reads no arguments, so
// this runs before it starts, from the loader's start-up list, which glibc
// calls with the program's arguments; it needs no display.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef DEMO_VERSION
#define DEMO_VERSION "unknown"
#endif

namespace sdlhost {
namespace {

constexpr const char* HelpText =
    "Usage: demo [--help | --version]\n"
    "\n"
    "Shows the demonstration in a window: five effects drawn into a 320 x 200 picture,\n"
    "stretched to the window, with MIDI music, for about a minute and a half; then it\n"
    "ends by itself. Without a display it says so and ends with exit code 1.\n"
    "\n"
    "Keys:\n"
    "  Alt+Enter        full screen and back\n"
    "  Escape           ends it (so does closing the window)\n"
    "\n"
    "Options:\n"
    "  --help           this text\n"
    "  --version        the program's version\n"
    "\n"
    "Environment:\n"
    "  DISPLAY          the X display for the window (the one used when both are set)\n"
    "  WAYLAND_DISPLAY  the Wayland display\n"
    "  SDL_VIDEODRIVER  x11 or wayland: the one to use\n"
    "  SDL_AUDIODRIVER  the sound output (dummy: none)\n"
    "\n"
    "Files:\n"
    "  music.mid        the music: in the working directory, beside the program, or in\n"
    "                   ../share/demo from it\n"
    "  /usr/share/sounds/sf2  the General MIDI soundfont when FluidSynth has no default\n"
    "                         one: Debian's fluid-soundfont-gm or timgm6mb-soundfont\n";

void ReadArguments(int argc, char** argv, char**) {
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
      std::fputs(HelpText, stdout);
      std::exit(std::fflush(stdout) == 0 ? 0 : 1);
    }
    if (std::strcmp(argument, "--version") == 0) {
      std::puts("demo " DEMO_VERSION);
      std::exit(std::fflush(stdout) == 0 ? 0 : 1);
    }
    std::fprintf(stderr, "demo: unknown argument '%s' (demo --help lists what it takes)\n", argument);
    std::exit(2);
  }
}

// An entry of .init_array gets (argc, argv, envp) from glibc, before main.
[[gnu::used, gnu::section(".init_array")]] void (*ReadArgumentsAtStart)(int, char**, char**) = ReadArguments;

}  // namespace
}  // namespace sdlhost
