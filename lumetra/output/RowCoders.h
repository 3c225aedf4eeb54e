// Byte-oriented row coders of saving: PCX run-length and PackBits. Each codes the
// (width + 7) / 8 bytes of one row at *position, advances it and returns the bytes added.
#pragma once

#include <cstdint>

// Worst case of one coded row of `width` pixels: every byte doubled (PCX) or one header per
// 128 bytes (PackBits).
constexpr int32_t MaxByteRowCodeBytes(int32_t width)
{
    return 2 * ((width + 7) / 8) + 2;
}

// Runs of up to 63 equal bytes as 0xC0 + n and the byte; a single byte below 0xC0 as itself,
// one of 0xC0 or more as 0xC1 and the byte.
int32_t PcxEncodeRow(uint16_t width, uint8_t** position, const uint8_t* row);

// Runs of 2 to 128 equal bytes as 1 - n and the byte; other bytes in literal runs of up to
// 128 bytes (n - 1 and the bytes), a literal run ending before the first pair of equal bytes.
int32_t PackBitsEncodeRow(uint16_t width, uint8_t** position, const uint8_t* row);
