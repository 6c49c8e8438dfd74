// The runtime is the lowest layer: it sees nothing of the others.
#include "presentation/_surface.h"
