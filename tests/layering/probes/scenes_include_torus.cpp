// Scenes and torus stand side by side: neither sees the other.
#include "torus/TTorus.h"
