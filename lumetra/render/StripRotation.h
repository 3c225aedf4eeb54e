// Quarter turns of one strip through 8 x 8 pixel blocks held as eight bytes.
#pragma once

#include <cstdint>

// `block` holds rows 0 to 7 of an 8 x 8 pixel block, pixel 0 in the most significant bit.
// Afterwards output row k, pixel i = input row i, pixel k.
void Transpose8x8(uint8_t block[8]);
// Afterwards output row k, pixel i = input row 7 - i, pixel 7 - k.
void Transpose8x8Reversed(uint8_t block[8]);

// Turns a strip of 8N rows of M bytes into 8M rows of N bytes. Followed by ReverseBits over
// the result, result pixel (8N - 1 - y, x) = source pixel (x, y).
void RotateStripClockwise(uint8_t* dst, const uint8_t* src, int32_t m, int32_t n);
// The same, but followed by ReverseBits result pixel (y, 8M - 1 - x) = source pixel (x, y).
void RotateStripCounterClockwise(uint8_t* dst, const uint8_t* src, int32_t m, int32_t n);
