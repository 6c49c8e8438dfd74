// The SDL host's message box; on standard error where none can be shown.
#include <SDL.h>

#include <cstdio>

#include "host.h"

namespace host {

void MessageBox(const char* caption, const char* text) {
  const char* c = caption != nullptr ? caption : "";
  const char* t = text != nullptr ? text : "";
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, c, t, nullptr) != 0)
    std::fprintf(stderr, "%s: %s\n", c, t);
}

}  // namespace host
