// The TIFF path of LIBSaveImage.
#pragma once

#include <cstdint>

#include "SaveJob.h"

// Writes the page as a TIFF page: 0 or a negative code, the file undone on failure.
int32_t SaveTiffPage(SaveJob& job, const char* path, uint8_t* block);
