// Bit-aligned copy, inversion and row reordering of packed 1-bit rows.
#include "BitRoutines.h"

#include <algorithm>
#include <cstring>

namespace {

// The eight run pixels that start at source bit `bit` (which may lie before the run, up to
// seven bits), with bytes outside 0..lastByte read as 0.
uint8_t FetchByte(const uint8_t* src, int32_t bit, int32_t lastByte)
{
    int32_t index = bit >> 3;
    int32_t shift = bit & 7;
    uint32_t high = (index >= 0 && index <= lastByte) ? src[index] : 0;
    uint32_t low = (shift != 0 && index + 1 >= 0 && index + 1 <= lastByte) ? src[index + 1] : 0;
    return uint8_t((high << shift) | (low >> (8 - shift)));
}

void MergeByte(uint8_t& dst, uint8_t value, uint8_t mask)
{
    dst = uint8_t((dst & ~mask) | (value & mask));
}

}

int32_t CopyBits(uint8_t* dst, int32_t dstBit, const uint8_t* src, int32_t srcBit, int32_t width)
{
    if (width <= 0)
        return 0;
    const int32_t end = dstBit + width;
    const int32_t touched = (end + 7) / 8;
    const int32_t lastSrcByte = (srcBit + width - 1) / 8;
    const int32_t offset = srcBit - dstBit;  // source bit of destination bit 0
    const uint8_t firstMask = uint8_t(0xFF >> dstBit);
    const uint8_t lastMask = uint8_t(0xFF << ((8 - end % 8) % 8));
    if (touched == 1) {
        MergeByte(dst[0], FetchByte(src, offset, lastSrcByte), uint8_t(firstMask & lastMask));
        return 1;
    }
    MergeByte(dst[0], FetchByte(src, offset, lastSrcByte), firstMask);
    // Whole destination bytes: their eight source bits lie inside the run.
    const int32_t shift = offset & 7;
    const uint8_t* from = src + ((8 + offset) >> 3);
    if (shift == 0) {
        std::memcpy(dst + 1, from, size_t(touched - 2));
    } else {
        for (int32_t i = 1; i < touched - 1; ++i, ++from)
            dst[i] = uint8_t((from[0] << shift) | (from[1] >> (8 - shift)));
    }
    MergeByte(dst[touched - 1], FetchByte(src, 8 * (touched - 1) + offset, lastSrcByte), lastMask);
    return touched;
}

void InvertBits(uint8_t* buffer, size_t length)
{
    size_t i = 0;
    for (; i + 2 <= length; i += 2) {
        uint16_t pair;
        std::memcpy(&pair, buffer + i, 2);
        pair = uint16_t(~pair);
        std::memcpy(buffer + i, &pair, 2);
    }
    if (i < length)
        buffer[i] = uint8_t(~buffer[i]);
}

void ReverseRowBytes(uint8_t* buffer, size_t rowBytes, size_t rows)
{
    for (size_t row = 0; row < rows; ++row, buffer += rowBytes)
        std::reverse(buffer, buffer + rowBytes);
}

void CopyRowsReversed(uint8_t* dst, const uint8_t* src, size_t rowBytes, size_t rows)
{
    for (size_t k = 0; k < rows; ++k)
        std::memcpy(dst + k * rowBytes, src + (rows - 1 - k) * rowBytes, rowBytes);
}

// A turned strip of a fax page is usually pieced together from rows of eight bytes; a copy of
// that known size stays in registers instead of calling memcpy for every row.
void CopyRowsStrided(uint8_t* dst, const uint8_t* src, size_t rowBytes, size_t rows, size_t stride)
{
    if (rowBytes == 8) {
        for (size_t k = 0; k < rows; ++k)
            std::memcpy(dst + k * stride, src + k * 8, 8);
        return;
    }
    for (size_t k = 0; k < rows; ++k)
        std::memcpy(dst + k * stride, src + k * rowBytes, rowBytes);
}
