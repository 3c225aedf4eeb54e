// Quarter turns of one strip through 8 x 8 pixel blocks held as eight bytes.
#pragma once

#include <cstdint>

// Turns a strip of 8N rows of M bytes into 8M rows of N bytes. With `reverseBits` the bits of
// every result byte come out reversed (as ReverseBits over the result would leave them), and
// result pixel (8N - 1 - y, x) = source pixel (x, y).
void RotateStripClockwise(uint8_t* dst, const uint8_t* src, int32_t m, int32_t n, bool reverseBits);
// The same, but with `reverseBits` result pixel (y, 8M - 1 - x) = source pixel (x, y).
void RotateStripCounterClockwise(uint8_t* dst, const uint8_t* src, int32_t m, int32_t n, bool reverseBits);
