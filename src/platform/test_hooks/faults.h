// Fault injection for tests: makes chosen calls of the portable layer fail,
// so that every reported failure of the program can be provoked on purpose.
#pragma once

#include <string>
#include <string_view>

namespace portable {

// Every call that can be made to fail, by the name the layer consults it
// under; "Blt.lost" makes the present report the screen surface lost, a
// ".primary" name is that call on the primary surface. FailCall and
// CallCount refuse any other name, so a misspelt one cannot pass unnoticed.
inline constexpr std::string_view FaultNames[] = {
    // windows
    "RegisterClassA",
    "CreateWindowExA",
    // loading DirectDraw
    "LoadLibraryA",
    "GetProcAddress",
    // DirectDraw
    "DirectDrawCreate",
    "SetCooperativeLevel",
    "CreateSurface.primary",
    "CreateSurface",
    "Lock.primary",
    "Unlock.primary",
    "Lock",
    "Unlock",
    "CreateClipper",
    "SetHWnd",
    "SetClipper",
    "Blt.lost",
    // bitmaps
    "LoadImageA",
    "GetDC",
    "ReleaseDC",
};

// The nth call of that name (counting from 1) and the count - 1 after it
// fail; count -1 fails every call from the nth on. Throws
// std::invalid_argument for a name not in FaultNames.
void FailCall(const std::string& name, int nth = 1, int count = 1);
void ClearFaults();

// How often `name` has been called since the last ClearFaults. Throws
// std::invalid_argument for a name not in FaultNames.
int CallCount(const std::string& name);

// Counts one call of `name` and says whether it is to fail. The layer's own
// names are all in FaultNames; any other ends the process with a message.
bool ShouldFail(const char* name);

}  // namespace portable
