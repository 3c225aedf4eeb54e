// PCX run-length lines.
#include "PcxRunLength.h"

#include <cstring>

// A byte of 192 or more is a run count (its value - 192) followed by the byte to repeat, and any
// lower byte stands for itself: C3 FF gives three FF bytes.
int32_t DecodePcxLine(int32_t bits, const uint8_t*& input, const uint8_t* end, uint8_t* line)
{
    const int32_t length = (bits + 7) / 8;
    int32_t filled = 0;
    while (filled < length) {
        if (input >= end) {
            return 0;
        }
        const uint8_t code = *input++;
        int32_t count = 1;
        uint8_t value = code;
        if (code >= 192) {
            if (code == 192 || input >= end) {
                return 0;
            }
            count = code - 192;
            value = *input++;
        }
        if (count > length - filled) {
            return 0;
        }
        std::memset(line + filled, value, size_t(count));
        filled += count;
    }
    return 1;
}
