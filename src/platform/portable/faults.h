// Fault injection for tests: makes chosen calls of the portable layer fail,
// so that every reported failure of the program can be provoked on purpose.
#pragma once

#include <string>

namespace portable {

// Call names: "RegisterClassA", "CreateWindowExA", "LoadLibraryA",
// "GetProcAddress", "DirectDrawCreate", "SetCooperativeLevel", "CreateSurface.primary",
// "CreateSurface", "Lock.primary", "Unlock.primary", "Lock", "Unlock",
// "LoadImageA", "GetDC", "ReleaseDC", "CreateClipper", "SetHWnd",
// "SetClipper", and "Blt.lost" (the present reports the screen surface lost).
// The nth call of that name (counting from 1) and the count - 1 after it
// fail; count -1 fails every call from the nth on.
void FailCall(const std::string& name, int nth = 1, int count = 1);
void ClearFaults();

// How often `name` has been called since the last ClearFaults.
int CallCount(const std::string& name);

// Counts one call of `name` and says whether it is to fail.
bool ShouldFail(const char* name);

}  // namespace portable
