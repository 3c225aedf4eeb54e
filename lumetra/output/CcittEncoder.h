// Row encoder for CCITT T.4 and T.6 data, sharing the decoder's code tables and changing-
// element finders. Codes are packed into bytes from the least significant bit on (the order
// of TIFF FillOrder 2); rows hold pixel 0 in the most significant bit of byte 0, 1 for black.
#pragma once

#include <cstdint>

// Coding modes besides those of the decoder (CcittDecoder.h): bit 0 selects one-dimensional
// rows, bit 2 the EOL codes. A two-dimensional page with EOL codes is written row by row in
// the two tagged modes; T.6 rows are two-dimensional without EOL and not byte-aligned.
enum : uint8_t
{
    CCITT_T6_ROWS = 2,   // two-dimensional, no EOL (rows run on; needs a bit state)
    CCITT_T4_ROW_1D = 5, // EOL, tag 1, one-dimensional row
    CCITT_T4_ROW_2D = 6, // EOL, tag 0, row coded against the reference row
};

// Worst case of one coded row of `width` pixels in any mode, in bytes: no code takes more
// than seven bits per pixel, plus an EOL, a tag and a closing byte.
constexpr int32_t MaxCcittRowBytes(int32_t width)
{
    return width + 16;
}

// Codes one row of `width` pixels at *position and advances it; returns the bytes added.
// `bitState`, when given, holds the bit offset 0..7 within *position in its first byte (the
// second stays 0): coding starts there, keeping the bits below it, and the offset reached is
// stored back with *position left on the partly filled byte. Without a state every row starts
// and ends on a byte boundary. `reference` is read by two-dimensional modes only. In modes
// with EOL, zero bytes are added until the row has at least `minimumBits`.
int32_t CcittEncodeRow(uint8_t mode, uint16_t width, uint8_t** position, uint8_t* bitState, const uint8_t* current,
                       const uint8_t* reference, int32_t minimumBits);

// Writes `count` end codes as the mode has them (EOL, with the tag bit of modes 4, 5 and 6;
// plain EOLs for modes 1 and 2, which make the T.6 end of block; nothing in modes 0 and 3),
// then closes the last byte. Returns the bytes added.
int32_t CcittEncodeEnd(uint8_t mode, int32_t count, uint8_t** position, uint8_t* bitState);
