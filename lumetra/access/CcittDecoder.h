// Row decoder for CCITT T.4 data (modified Huffman and modified READ, with or without EOL
// codes), the EOL search and resynchronisation after a bad row, and the changing-element
// finders that the two-dimensional encoder shares.
//
// Coded data is consumed from the least significant bit of each byte first; data stored
// the other way round is bit-reversed before it gets here. Decoded rows hold pixel 0 in the
// most significant bit of byte 0, 1 for black. Nothing is read at or beyond `end`, and
// nothing is written outside the (width + 7) / 8 bytes of the current row.
#pragma once

#include <cstdint>
#include <vector>

// Coding variants: bit 0 selects one-dimensional rows, bit 2 the presence of EOL codes.
enum : uint8_t
{
    CCITT_UNCOMPRESSED = 0,
    CCITT_T6 = 2,       // two-dimensional rows against the previous row, no EOL, EOFB at the end
    CCITT_MH = 3,       // one-dimensional, rows byte-aligned, no EOL
    CCITT_T4_2D = 4,    // EOL and a tag bit before each row: 1 one-, 0 two-dimensional
    CCITT_T4_1D = 7,    // EOL before each row, one-dimensional
};

// The coding mode of a PictureMetric compression code 0 to 4.
uint8_t CcittModeForCompression(int32_t compression);

// Where the decoder reads: `position` is the byte holding the next bit; `bitState`, when
// given, holds the bit offset 0..7 in its first byte (its second byte is kept 0). Without a
// bit state every call starts at bit 0 of `position`.
struct CcittInput
{
    const uint8_t* position;
    const uint8_t* end;
    uint8_t* bitState = nullptr;
};

// Entries after the last changing element of a list, all equal to the width, so that b1 and
// b2 can be read past the last change.
constexpr int32_t CHANGE_SENTINELS = 4;

// The changing elements of a bitmap row of `width` pixels (each pixel that differs from the one
// before it; the pixel before the row is white), then CHANGE_SENTINELS entries of `width`.
// `changes` has room for width + CHANGE_SENTINELS entries.
void CollectChanges(const uint8_t* row, int32_t width, int32_t* changes);

// The changing elements of the row decoded last, kept by a caller that decodes a page row
// after row, so that two-dimensional rows find b1 and b2 in a list instead of scanning the
// reference row. Each list holds ascending positions (even entries are changes to black, odd
// ones to white) followed by sentinels equal to the width.
struct CcittRowChanges
{
    std::vector<int32_t> reference;
    std::vector<int32_t> current;

    // Both lists for rows of `width` pixels, the reference row white (the start of a page).
    void Reset(int32_t width);
};

// Decodes one row. Returns 1 for a row decoded into `current`; n >= 2 when n EOL codes
// followed each other and no row was decoded (input after the last of them; in T.6 data
// this is the EOFB that ends the page); 0 for an
// invalid code, a run past the row, a row cut short, or no EOL within 2048 bytes (input back
// at the start of the row's codes, or unchanged when no EOL was found).
// With `changes`, the reference row is taken from its list (`reference` may be null) and the
// decoded row becomes the next reference; a row that does not decode leaves a white
// reference (the caller's row is white then). Without, the changing elements are found in
// `reference`.
int16_t DecodeCcittRow(uint8_t mode, uint16_t width, CcittInput& input, uint8_t* current,
                       const uint8_t* reference, CcittRowChanges* changes = nullptr);

// Positions the input where the next decode finds a row: at the start of the next EOL within
// `limit` bytes (1), or 0 when there is none (input unchanged). MH data is moved to the next
// byte boundary, uncompressed data stays.
int16_t ResynchroniseCcitt(uint8_t mode, uint16_t limit, CcittInput& input);

// b1: the first changing element of `reference` right of a0 whose colour (0 white, 1 black)
// is the opposite of a0's colour; b2: the next changing element after b1. An a0 of -1 is the
// imaginary white pixel before the row. A missing element is `width`.
int32_t FindB1(const uint8_t* reference, int32_t a0, int colour, int32_t width);
void FindB1B2(const uint8_t* reference, int32_t a0, int colour, int32_t width, int32_t& b1, int32_t& b2);

// The first pixel at or after `from` whose colour is `colour`, or `width`.
int32_t FindColour(const uint8_t* row, int32_t from, int colour, int32_t width);
