// Compiled as a scene is, this compiles: a scene sees the platform's one
// header, the layers below it and the driver's frame loop.
#include "driver/_frameloop.h"
#include "platform/win32_api.h"
#include "presentation/_display.h"
#include "runtime/_round.h"
#include "scenes/TBump.h"
