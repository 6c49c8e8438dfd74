// Links between the parts of our Win32 layer that the system never sees.
#pragma once

#include "win32_windows.h"

namespace portable {

// The program's own module handle, as GetModuleHandleA(nullptr) gives it.
HINSTANCE ProgramModule();

// Called by the message layer when the host reports that the screen changed
// under the program: from then on the primary surface reports itself lost.
void MarkScreenLost();

// Resets the window, message and class state (tests start every run afresh).
void ResetUser();

}  // namespace portable
