// PackBits rows.
#include "PackBits.h"

#include <cstring>

int32_t DecodePackBitsRow(int32_t width, const uint8_t*& input, const uint8_t* end, uint8_t* row)
{
    const int32_t length = (width + 7) / 8;
    int32_t filled = 0;
    while (filled < length) {
        if (input >= end) {
            return 0;
        }
        const int32_t code = *input++;
        if (code == 128) {
            continue;
        }
        if (code < 128) {
            const int32_t count = code + 1;
            if (count > length - filled || count > end - input) {
                return 0;
            }
            std::memcpy(row + filled, input, size_t(count));
            input += count;
            filled += count;
        } else {
            const int32_t count = 257 - code;
            if (input >= end) {
                return 0;
            }
            const uint8_t value = *input++;
            if (count > length - filled) {
                return 0;
            }
            std::memset(row + filled, value, size_t(count));
            filled += count;
        }
    }
    return 1;
}
