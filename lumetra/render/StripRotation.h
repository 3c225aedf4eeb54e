// Quarter turns of one strip through 8 x 8 pixel blocks held as eight bytes.
#pragma once

#include <cstdint>

// Turns a strip of 8N rows of M bytes into 8M rows of N bytes. Followed by ReverseBits over
// the result, result pixel (8N - 1 - y, x) = source pixel (x, y).
void RotateStripClockwise(uint8_t* dst, const uint8_t* src, int32_t m, int32_t n);
// The same, but followed by ReverseBits result pixel (y, 8M - 1 - x) = source pixel (x, y).
void RotateStripCounterClockwise(uint8_t* dst, const uint8_t* src, int32_t m, int32_t n);
