// PCX run-length lines.
#pragma once

#include <cstdint>

// A PCX line of (bits + 7) / 8 bytes, reading no byte at or beyond `end`. Returns 1 when the
// line was completed, 0 when the data ended, a count byte of exactly 192 came, or a run would
// overrun the line (the rest of that run is lost).
int32_t DecodePcxLine(int32_t bits, const uint8_t*& input, const uint8_t* end, uint8_t* line);
