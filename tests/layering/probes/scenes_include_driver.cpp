// Of the driver, the scenes see the frame loop only, not the run they are part of.
#include "driver/_demo.h"
