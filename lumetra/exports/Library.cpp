// Start-up and shut-down of the library.
#include "lumetra.h"
