// Helpers of the rendering and transform tests: images made from known rows, and the pixels
// of bit rows.
#pragma once

#include <cstring>
#include <vector>

#include "TestSupport.h"
#include "lumetra.h"

namespace lumetra_test {

inline int Pixel(const uint8_t* row, int64_t x)
{
    return (row[x / 8] >> (7 - x % 8)) & 1;
}

inline void SetPixel(uint8_t* row, int64_t x, int value)
{
    if (value)
        row[x / 8] |= uint8_t(0x80 >> (x % 8));
    else
        row[x / 8] &= uint8_t(~(0x80 >> (x % 8)));
}

// A new image (LIBCreateImage) whose plane k holds the rows of planes[k]; all planes have the
// size of the first. Returns the handle, or a negative code.
inline int32_t ImageOfPlanes(const std::vector<BitImage>& planes, int32_t flags = 0)
{
    const BitImage& first = planes.front();
    PictureMetric metric = BlankMetric(first.width, first.height, int32_t(planes.size()));
    int32_t handle = LIBCreateImage(&metric, flags);
    if (handle <= 0)
        return handle;
    for (int32_t strip = 0; strip < metric.stripCount; ++strip)
        for (int32_t plane = 0; plane < metric.planes; ++plane) {
            intptr_t address = LIBLockImageStrip(handle, strip, plane);
            if (address <= 0)
                return LIB_ERR_CACHE;
            auto* block = reinterpret_cast<uint8_t*>(address);
            std::memset(block, 0, STRIP_BLOCK_SIZE);
            for (int32_t r = 0; r < metric.stripRows && strip * metric.stripRows + r < first.height; ++r)
                std::memcpy(block + r * metric.rowBytes, planes[plane].Row(strip * metric.stripRows + r),
                            size_t(first.RowBytes()));
            LIBContaminateImageStrip(handle, strip, plane);
            LIBUnloadImageStrip(handle, strip, plane);
        }
    return handle;
}

inline int32_t ImageOf(const BitImage& page, int32_t flags = 0)
{
    return ImageOfPlanes({page}, flags);
}

}
