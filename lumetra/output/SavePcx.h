// The PCX/DCX path of LIBSaveImage.
#pragma once

#include <cstdint>

#include "SaveJob.h"

// Writes the page as a PCX file or a DCX page: 0 or a negative code, the file undone on failure.
int32_t SavePcxPage(SaveJob& job, const char* path, uint8_t* block);
