// The presentation layer sits below the scenes.
#include "scenes/TBar.h"
