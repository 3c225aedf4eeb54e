// The reduction table: for each byte of eight source pixels, the combined value of its first
// n pixels (at bit position n - 1) and of its first n + 1 pixels (at position n), positions
// counted 1 to 8 from the most significant bit.
#include "lumetra.h"

namespace {

int32_t Pixel(uint32_t index, int32_t position)
{
    return position <= 8 ? int32_t((index >> (8 - position)) & 1) : 0;
}

// Folds pixel `position` of the index into the accumulator with its 2-bit code of the rule.
int32_t Fold(int32_t accumulator, uint32_t index, int32_t position, uint32_t rule)
{
    uint32_t code = (rule >> (2 * ((position - 2) % 4))) & 3;
    int32_t pixel = Pixel(index, position);
    switch (code) {
    case 1:
        return accumulator | pixel;
    case 2:
        return (pixel == 1 && Pixel(index, position + 1) == 0) ? 1 : accumulator;
    case 3:
        return accumulator & pixel;
    default:
        return accumulator;
    }
}

}

void ConstructReductionTable(uint8_t* table, int32_t n, uint32_t rule)
{
    if (!table || n < 2 || n > 7)
        return;
    table[0] = 0;
    for (uint32_t index = 1; index < 256; ++index) {
        int32_t accumulator = Pixel(index, 1);
        for (int32_t position = 2; position <= n; ++position)
            accumulator = Fold(accumulator, index, position, rule);
        int32_t ofN = accumulator;
        int32_t ofNextN = Fold(accumulator, index, n + 1, rule);
        uint32_t ownPixels = index & (0xFFu >> n);
        table[index] = uint8_t(ownPixels | uint32_t(ofNextN) << (8 - n) | uint32_t(ofN) << (9 - n));
    }
}
