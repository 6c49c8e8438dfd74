// The driver sees every layer of the program.
#include "driver/_chain.h"
#include "driver/_demo.h"
#include "music/_midi.h"
#include "presentation/_ddraw.h"
#include "scenes/TTunnel.h"
#include "torus/TTorus.h"
