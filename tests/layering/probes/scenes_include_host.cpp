// Compiled as a scene is, this must not compile: the host seam is not among
// the program's include folders.
#include "host.h"
