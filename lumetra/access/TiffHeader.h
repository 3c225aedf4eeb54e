// The image file directory of one TIFF page.
#pragma once

#include <cstdint>

#include "FileRef.h"
#include "PictureHeaders.h"

// Fills the metric from the directory of `page` (0 for the first) and the read state with the
// page's strips; returns 0 or LIB_ERR_PAGE. Numbers are read little-endian.
int32_t ReadTiffPage(FileReader& file, int64_t fileLength, int32_t page, PictureMetric& metric,
                     PageReadState& state);
