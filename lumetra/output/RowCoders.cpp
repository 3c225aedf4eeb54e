// PCX run-length and PackBits coding of one row.
#include "RowCoders.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr uint64_t EVERY_BYTE = 0x0101010101010101;

// Eight bytes with the first in the least significant byte, whatever the machine's order.
uint64_t LoadBytes(const uint8_t* bytes)
{
    uint64_t word;
    std::memcpy(&word, bytes, 8);
    if constexpr (std::endian::native == std::endian::big) {
        word = __builtin_bswap64(word);
    }
    return word;
}

// Number of bytes equal to row[at] from `at` on, at most `limit`, eight at a time.
int32_t RunLength(const uint8_t* row, int32_t at, int32_t end, int32_t limit)
{
    const int32_t stop = std::min(end, at + limit);
    const uint64_t repeated = row[at] * EVERY_BYTE;
    int32_t index = at + 1;
    for (; index + 8 <= stop; index += 8) {
        const uint64_t different = LoadBytes(row + index) ^ repeated;
        if (different) {
            return index + std::countr_zero(different) / 8 - at;
        }
    }
    while (index < stop && row[index] == row[at]) {
        ++index;
    }
    return index - at;
}

} // namespace

int32_t PcxEncodeRow(uint16_t width, uint8_t** position, const uint8_t* row)
{
    const int32_t bytes = (int32_t(width) + 7) / 8;
    uint8_t* out = *position;
    for (int32_t at = 0; at < bytes;) {
        const int32_t run = RunLength(row, at, bytes, 63);
        if (run > 1 || row[at] >= 0xC0) {
            *out++ = uint8_t(0xC0 + run);
        }
        *out++ = row[at];
        at += run;
    }
    const int32_t added = int32_t(out - *position);
    *position = out;
    return added;
}

// Short literal runs and runs of two or three bytes alternate in text and halftone rows, so
// both are found in one pass over the bytes, the literal copied as it is scanned; only a run
// continues eight bytes at a time.
int32_t PackBitsEncodeRow(uint16_t width, uint8_t** position, const uint8_t* row)
{
    const int32_t bytes = (int32_t(width) + 7) / 8;
    uint8_t* out = *position;
    for (int32_t at = 0; at < bytes;) {
        if (at + 1 < bytes && row[at + 1] == row[at]) {
            const int32_t run = RunLength(row, at, bytes, 128);
            *out++ = uint8_t(1 - run);
            *out++ = row[at];
            at += run;
            continue;
        }
        const int32_t stop = std::min(bytes, at + 128);
        uint8_t* header = out++;
        const int32_t first = at;
        *out++ = row[at++];
        while (at < stop && !(at + 1 < bytes && row[at] == row[at + 1])) {
            *out++ = row[at++];
        }
        *header = uint8_t(at - first - 1);
    }
    const int32_t added = int32_t(out - *position);
    *position = out;
    return added;
}
