// PackBits rows.
#include "PackBits.h"

#include <cstring>

#include "ShortCopy.h"

namespace {

constexpr int32_t SHORT_RUN = 16;

// Literal and repeat runs while both the row and the input have room for a 16-byte copy: the
// short ones, the bulk of dithered pictures, each with one fixed-size copy, longer ones in
// 16-byte pieces. Returns the bytes filled; stops at a code it does not take (a run past the
// row or the input, or the no-op code 128).
int32_t DecodeRunsWithRoom(int32_t length, const uint8_t*& input, const uint8_t* end, uint8_t* row)
{
    int32_t filled = 0;
    while (filled <= length - SHORT_RUN && end - input > SHORT_RUN) {
        const int32_t code = *input;
        if (code < 128) {
            const int32_t count = code + 1;
            if (count <= SHORT_RUN) {
                std::memcpy(row + filled, input + 1, SHORT_RUN);
            } else if (count <= length - filled && count < end - input) {
                CopyShort(row + filled, input + 1, size_t(count));
            } else {
                break;
            }
            input += 1 + count;
            filled += count;
        } else if (code > 128) {
            const int32_t count = 257 - code;
            if (count <= SHORT_RUN) {
                std::memset(row + filled, input[1], SHORT_RUN);
            } else if (count <= length - filled) {
                FillShort(row + filled, input[1], size_t(count));
            } else {
                break;
            }
            input += 2;
            filled += count;
        } else {
            break;
        }
    }
    return filled;
}

// One code at a time; false when the data ended or a run would overrun the row.
bool DecodeRuns(int32_t length, const uint8_t*& input, const uint8_t* end, uint8_t* row, int32_t& filled)
{
    while (filled < length) {
        filled += DecodeRunsWithRoom(length - filled, input, end, row + filled);
        if (filled >= length) {
            break;
        }
        if (input >= end) {
            return false;
        }
        const int32_t code = *input++;
        if (code == 128) {
            continue;
        }
        if (code < 128) {
            const int32_t count = code + 1;
            if (count > length - filled || count > end - input) {
                return false;
            }
            CopyShort(row + filled, input, size_t(count));
            input += count;
            filled += count;
        } else {
            const int32_t count = 257 - code;
            if (input >= end) {
                return false;
            }
            const uint8_t value = *input++;
            if (count > length - filled) {
                return false;
            }
            FillShort(row + filled, value, size_t(count));
            filled += count;
        }
    }
    return true;
}

} // namespace

int32_t DecodePackBitsRow(int32_t width, const uint8_t*& input, const uint8_t* end, uint8_t* row, uint8_t fill)
{
    const int32_t length = (width + 7) / 8;
    int32_t filled = 0;
    // A local read position, which the compiler can keep in a register: the caller's might be
    // changed by the writes into the row, as far as it knows.
    const uint8_t* position = input;
    const bool complete = DecodeRuns(length, position, end, row, filled);
    input = position;
    if (complete) {
        return 1;
    }
    std::memset(row + filled, fill, size_t(length - filled)); // also over what was copied ahead
    return 0;
}
