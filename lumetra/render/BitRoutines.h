// Routines on packed 1-bit rows (first pixel in the most significant bit) shared by display,
// transforms and saving: bit-aligned copy, inversion, and row reordering.
#pragma once

#include <cstddef>
#include <cstdint>

// Copies `width` pixels from bit `srcBit` (0 to 7, from the most significant bit) of `src` to
// bit `dstBit` of `dst`. Destination bits before dstBit and after the run keep their values;
// no source byte beyond the run is read. Returns the number of destination bytes touched.
int32_t CopyBits(uint8_t* dst, int32_t dstBit, const uint8_t* src, int32_t srcBit, int32_t width);

// Replaces every byte by its complement.
void InvertBits(uint8_t* buffer, size_t length);

// Reverses the order of the bytes within each of `rows` rows of `rowBytes` bytes.
void ReverseRowBytes(uint8_t* buffer, size_t rowBytes, size_t rows);

// Destination row k = source row (rows - 1 - k); the buffers must not overlap.
void CopyRowsReversed(uint8_t* dst, const uint8_t* src, size_t rowBytes, size_t rows);

// Copies packed source rows of `rowBytes` bytes to dst + k * stride.
void CopyRowsStrided(uint8_t* dst, const uint8_t* src, size_t rowBytes, size_t rows, size_t stride);
