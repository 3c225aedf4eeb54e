// Printing one open image as one job.
#pragma once

#include <cstdint>

#include "PrintSession.h"

// Prints one open image as one job; returns 0 or a negative code.
int32_t PrintImagePage(int32_t image, PrintSession& session);
