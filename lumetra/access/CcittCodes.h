// The code words of ITU-T T.4 (terminating, makeup and extended makeup codes for both
// colours, the two-dimensional mode codes, EOL), declared once for decoding and encoding,
// and the lookup tables the decoder builds from them.
#pragma once

#include <cstdint>
#include <span>

// One run-length code word: `bits` is the code in transmission order, as '0' and '1'.
struct RunCode
{
    uint16_t run;
    const char* bits;
};

std::span<const RunCode> WhiteRunCodes(); // terminating 0..63 and makeup 64..1728
std::span<const RunCode> BlackRunCodes(); // terminating 0..63 and makeup 64..1728
std::span<const RunCode> ExtendedMakeupCodes(); // 1792..2560, shared by both colours

enum class CodeKind : uint8_t
{
    Invalid,
    Terminating, // ends a run
    Makeup,      // adds to a run; a terminating code follows
    EndOfRow,    // at least eight (runs) or six (modes) 0 bits: EOL or fill
    Pass,        // the two-dimensional modes
    Horizontal,
    Vertical,
};

// One two-dimensional mode code word.
struct ModeCode
{
    CodeKind mode;  // Pass, Horizontal or Vertical
    int8_t offset;  // a1 - b1 for vertical modes
    const char* bits;
};

std::span<const ModeCode> TwoDimensionalModeCodes();

constexpr const char* EOL_CODE = "000000000001";

// Lookup tables indexed by the next bits of the coded data, the first bit in the least
// significant place. A run table covers 12 bits (white) or 13 bits (black), the longest
// code of each colour; the mode table covers 7 bits.

struct CodeEntry
{
    CodeKind kind;
    uint8_t length; // bits of the code
    int16_t value;  // run length, or a1 - b1 for vertical modes
};

constexpr int WHITE_TABLE_BITS = 12;
constexpr int BLACK_TABLE_BITS = 13;
constexpr int MODE_TABLE_BITS = 7;

const CodeEntry* WhiteRunTable();
const CodeEntry* BlackRunTable();
const CodeEntry* ModeTable();

// Small first-level run tables that stay in the processor's cache: the entries of the codes
// no longer than their bits, the rest {Invalid, 0, 0}, for which the full table is asked.
constexpr int WHITE_SHORT_TABLE_BITS = 9;
constexpr int BLACK_SHORT_TABLE_BITS = 8;

const CodeEntry* WhiteRunShortTable();
const CodeEntry* BlackRunShortTable();

// Two terminating codes that follow each other, looked up at once: a run of one colour and
// then one of the other, neither of them empty, whose codes take at most RUN_PAIR_TABLE_BITS
// bits together. Length 0 means the next bits begin no such pair.
struct RunPairEntry
{
    uint8_t first;
    uint8_t second;
    uint8_t total; // first + second
    uint8_t length;
};

constexpr int RUN_PAIR_TABLE_BITS = 12;

const RunPairEntry* WhiteBlackRunPairTable();
const RunPairEntry* BlackWhiteRunPairTable();
