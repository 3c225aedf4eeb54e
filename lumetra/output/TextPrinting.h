// Printing a text image as one job.
#pragma once

#include <cstdint>

#include "PrintSession.h"
#include "lumetra.h"

// Prints a text image of the text file `file` as one job; returns 0 or a negative code.
int32_t PrintTextFile(int32_t textImage, FileRef file, PrintSession& session);
