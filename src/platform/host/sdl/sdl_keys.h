// SDL key events in Windows terms: the virtual-key code a Windows keyboard
// driver reports for the same key.
#pragma once

#include <SDL.h>

namespace sdlhost {

// The Windows virtual-key code of a key, or 0 for a key Windows has no code
// for. Letters follow the keyboard layout (the key that types 'a' is 'A');
// every other key is named by its position, as Windows names digits and
// punctuation. Left and right modifiers share one code (VK_SHIFT, VK_CONTROL,
// VK_MENU), as in WM_KEYDOWN.
int VirtualKey(const SDL_Keysym& key);

}  // namespace sdlhost
