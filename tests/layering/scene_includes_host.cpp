// Compiled as a scene is, this must not compile: the host seam is not among
// the system code's include folders.
#include "host.h"
