// PCX run-length and PackBits coding of one row.
#include "RowCoders.h"

#include <cstring>

namespace {

// Number of bytes equal to row[at] from `at` on, at most `limit`.
int32_t RunLength(const uint8_t* row, int32_t at, int32_t end, int32_t limit)
{
    int32_t length = 1;
    while (at + length < end && length < limit && row[at + length] == row[at]) {
        ++length;
    }
    return length;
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

int32_t PackBitsEncodeRow(uint16_t width, uint8_t** position, const uint8_t* row)
{
    const int32_t bytes = (int32_t(width) + 7) / 8;
    uint8_t* out = *position;
    for (int32_t at = 0; at < bytes;) {
        const int32_t run = RunLength(row, at, bytes, 128);
        if (run > 1) {
            *out++ = uint8_t(1 - run);
            *out++ = row[at];
            at += run;
            continue;
        }
        int32_t literal = 1;
        while (at + literal < bytes && literal < 128 &&
               !(at + literal + 1 < bytes && row[at + literal] == row[at + literal + 1])) {
            ++literal;
        }
        *out++ = uint8_t(literal - 1);
        std::memcpy(out, row + at, size_t(literal));
        out += literal;
        at += literal;
    }
    const int32_t added = int32_t(out - *position);
    *position = out;
    return added;
}
