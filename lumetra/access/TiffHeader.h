// The image file directory of one TIFF page.
#pragma once

#include <cstdint>

#include "FileRef.h"
#include "PageReadState.h"
#include "lumetra.h"

// The numbers of a TIFF file in its own byte order: little-endian ("II") or big-endian ("MM").
struct TiffByteOrder
{
    bool bigEndian = false;

    // The order that the first two bytes of the file name.
    static TiffByteOrder Of(const uint8_t* header) { return {header[0] == 'M'}; }

    uint16_t U16(const uint8_t* bytes) const
    {
        return bigEndian ? uint16_t(bytes[0] << 8 | bytes[1]) : ReadLe16(bytes);
    }
    uint32_t U32(const uint8_t* bytes) const
    {
        return bigEndian ? uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3]
                         : ReadLe32(bytes);
    }
};

// Fills the metric from the directory of `page` (0 for the first) and the read state with the
// page's strips; returns 0 or LIB_ERR_PAGE. Numbers are read in the file's byte order.
int32_t ReadTiffPage(FileReader& file, int64_t fileLength, int32_t page, PictureMetric& metric,
                     PageReadState& state);
