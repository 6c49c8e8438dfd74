// Compiled as a scene is, this compiles: the control for the probe beside it.
#include "platform/win32_api.h"
#include "scenes/TBump.h"
