// The strip loader: decodes a whole page, read through a 16 KB buffer, row by row into
// strips of the cache and writes each completed strip to its home in the spill file.
#pragma once

#include <cstdint>

#include "PictureHeaders.h"
#include "lumetra.h"

// Whether the loader can decode the page that the metric and read state describe: 0;
// LIB_ERR_UNSUPPORTED for codings, depths, plane counts and widths it does not decode; or
// LIB_ERR_PAGE for PCX lines too short to hold a row.
int32_t CheckPageDecodable(const PictureMetric& metric, const PageReadState& state);

// Decodes the page that the last LIBGetPictureMetric call described into the strips of the
// image `handle`, starting from white row buffers. Returns 0 or a negative LIB_ERR_ code; the
// caller closes the image on failure. Strips the data never reaches are not written.
int32_t LoadImage(FileRef ref, int32_t handle, ProgressProc progress, intptr_t user);
