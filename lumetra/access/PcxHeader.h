// The 128-byte header of a PCX picture, alone or as a page of a DCX file.
#pragma once

#include <cstdint>

#include "FileRef.h"
#include "PageReadState.h"
#include "lumetra.h"

// A PCX file has only page 0; returns 0 or LIB_ERR_PAGE.
int32_t ReadPcxPage(FileReader& file, int64_t fileLength, int32_t page, PictureMetric& metric,
                    PageReadState& state);
// A DCX file addresses up to 1024 PCX pages through its page table; returns 0 or LIB_ERR_PAGE.
int32_t ReadDcxPage(FileReader& file, int64_t fileLength, int32_t page, PictureMetric& metric,
                    PageReadState& state);
