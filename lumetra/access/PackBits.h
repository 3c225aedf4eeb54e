// PackBits rows (TIFF compression 32773).
#pragma once

#include <cstdint>

// A PackBits row of (width + 7) / 8 bytes, reading no byte at or beyond `end`. Returns 1 when
// the row was completed, 0 when the data ended or a run would overrun the row: the row keeps
// what was decoded, its other bytes become `fill`, and the input stays after the offending
// code.
int32_t DecodePackBitsRow(int32_t width, const uint8_t*& input, const uint8_t* end, uint8_t* row, uint8_t fill);
