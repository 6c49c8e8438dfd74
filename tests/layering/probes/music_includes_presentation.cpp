// Music and presentation stand side by side, on the runtime.
#include "presentation/_window.h"
