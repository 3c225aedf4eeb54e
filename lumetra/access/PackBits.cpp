// PackBits rows.
#include "PackBits.h"

#include <cstring>

#include "ShortCopy.h"

namespace {

constexpr int32_t SHORT_RUN = 16;

// Short literal and repeat runs, the bulk of dithered pictures, each with one fixed-size copy
// while both the row and the input have room for a whole copy. Returns the bytes filled.
int32_t DecodeShortRuns(int32_t length, const uint8_t*& input, const uint8_t* end, uint8_t* row)
{
    int32_t filled = 0;
    while (filled <= length - SHORT_RUN && end - input > SHORT_RUN) {
        const int32_t code = *input;
        if (code < SHORT_RUN) {
            const int32_t count = code + 1;
            std::memcpy(row + filled, input + 1, SHORT_RUN);
            input += 1 + count;
            filled += count;
        } else if (code > 256 - SHORT_RUN) {
            std::memset(row + filled, input[1], SHORT_RUN);
            input += 2;
            filled += 257 - code;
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
        filled += DecodeShortRuns(length - filled, input, end, row + filled);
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
    if (DecodeRuns(length, input, end, row, filled)) {
        return 1;
    }
    std::memset(row + filled, fill, size_t(length - filled)); // also over what short runs copied ahead
    return 0;
}
