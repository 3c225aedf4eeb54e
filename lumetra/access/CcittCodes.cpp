// The T.4 code words and the decoder's lookup tables built from them once.
#include "CcittCodes.h"

#include <cstring>
#include <vector>

namespace {

// White run codes, each written in transmission order; BuildRunTable makes runs below 64
// Terminating entries and all others Makeup, so the split follows the run value rather than the
// position in this array.
constexpr RunCode WHITE_CODES[] = {
    {0, "00110101"},    {1, "000111"},      {2, "0111"},        {3, "1000"},
    {4, "1011"},        {5, "1100"},        {6, "1110"},        {7, "1111"},
    {8, "10011"},       {9, "10100"},       {10, "00111"},      {11, "01000"},
    {12, "001000"},     {13, "000011"},     {14, "110100"},     {15, "110101"},
    {16, "101010"},     {17, "101011"},     {18, "0100111"},    {19, "0001100"},
    {20, "0001000"},    {21, "0010111"},    {22, "0000011"},    {23, "0000100"},
    {24, "0101000"},    {25, "0101011"},    {26, "0010011"},    {27, "0100100"},
    {28, "0011000"},    {29, "00000010"},   {30, "00000011"},   {31, "00011010"},
    {32, "00011011"},   {33, "00010010"},   {34, "00010011"},   {35, "00010100"},
    {36, "00010101"},   {37, "00010110"},   {38, "00010111"},   {39, "00101000"},
    {40, "00101001"},   {41, "00101010"},   {42, "00101011"},   {43, "00101100"},
    {44, "00101101"},   {45, "00000100"},   {46, "00000101"},   {47, "00001010"},
    {48, "00001011"},   {49, "01010010"},   {50, "01010011"},   {51, "01010100"},
    {52, "01010101"},   {53, "00100100"},   {54, "00100101"},   {55, "01011000"},
    {56, "01011001"},   {57, "01011010"},   {58, "01011011"},   {59, "01001010"},
    {60, "01001011"},   {61, "00110010"},   {62, "00110011"},   {63, "00110100"},
    {64, "11011"},      {128, "10010"},     {192, "010111"},    {256, "0110111"},
    {320, "00110110"},  {384, "00110111"},  {448, "01100100"},  {512, "01100101"},
    {576, "01101000"},  {640, "01100111"},  {704, "011001100"}, {768, "011001101"},
    {832, "011010010"}, {896, "011010011"}, {960, "011010100"}, {1024, "011010101"},
    {1088, "011010110"}, {1152, "011010111"}, {1216, "011011000"}, {1280, "011011001"},
    {1344, "011011010"}, {1408, "011011011"}, {1472, "010011000"}, {1536, "010011001"},
    {1600, "010011010"}, {1664, "011000"},   {1728, "010011011"},
};

// Black run codes with the same layout; the longest take 13 bits, which is why BLACK_TABLE_BITS is
// 13 while the white table needs only 12 for its extended makeup codes.
constexpr RunCode BLACK_CODES[] = {
    {0, "0000110111"},    {1, "010"},           {2, "11"},            {3, "10"},
    {4, "011"},           {5, "0011"},          {6, "0010"},          {7, "00011"},
    {8, "000101"},        {9, "000100"},        {10, "0000100"},      {11, "0000101"},
    {12, "0000111"},      {13, "00000100"},     {14, "00000111"},     {15, "000011000"},
    {16, "0000010111"},   {17, "0000011000"},   {18, "0000001000"},   {19, "00001100111"},
    {20, "00001101000"},  {21, "00001101100"},  {22, "00000110111"},  {23, "00000101000"},
    {24, "00000010111"},  {25, "00000011000"},  {26, "000011001010"}, {27, "000011001011"},
    {28, "000011001100"}, {29, "000011001101"}, {30, "000001101000"}, {31, "000001101001"},
    {32, "000001101010"}, {33, "000001101011"}, {34, "000011010010"}, {35, "000011010011"},
    {36, "000011010100"}, {37, "000011010101"}, {38, "000011010110"}, {39, "000011010111"},
    {40, "000001101100"}, {41, "000001101101"}, {42, "000011011010"}, {43, "000011011011"},
    {44, "000001010100"}, {45, "000001010101"}, {46, "000001010110"}, {47, "000001010111"},
    {48, "000001100100"}, {49, "000001100101"}, {50, "000001010010"}, {51, "000001010011"},
    {52, "000000100100"}, {53, "000000110111"}, {54, "000000111000"}, {55, "000000100111"},
    {56, "000000101000"}, {57, "000001011000"}, {58, "000001011001"}, {59, "000000101011"},
    {60, "000000101100"}, {61, "000001011010"}, {62, "000001100110"}, {63, "000001100111"},
    {64, "0000001111"},    {128, "000011001000"},  {192, "000011001001"},  {256, "000001011011"},
    {320, "000000110011"}, {384, "000000110100"},  {448, "000000110101"},  {512, "0000001101100"},
    {576, "0000001101101"}, {640, "0000001001010"}, {704, "0000001001011"}, {768, "0000001001100"},
    {832, "0000001001101"}, {896, "0000001110010"}, {960, "0000001110011"}, {1024, "0000001110100"},
    {1088, "0000001110101"}, {1152, "0000001110110"}, {1216, "0000001110111"}, {1280, "0000001010010"},
    {1344, "0000001010011"}, {1408, "0000001010100"}, {1472, "0000001010101"}, {1536, "0000001011010"},
    {1600, "0000001011011"}, {1664, "0000001100100"}, {1728, "0000001100101"},
};

// Entered into both colours' run tables as Makeup entries, since each of these runs is at least
// 1792.
constexpr RunCode EXTENDED_MAKEUP_CODES[] = {
    {1792, "00000001000"},  {1856, "00000001100"},  {1920, "00000001101"},
    {1984, "000000010010"}, {2048, "000000010011"}, {2112, "000000010100"},
    {2176, "000000010101"}, {2240, "000000010110"}, {2304, "000000010111"},
    {2368, "000000011100"}, {2432, "000000011101"}, {2496, "000000011110"},
    {2560, "000000011111"},
};

// Pass and Horizontal carry offset 0; a vertical code's offset becomes the entry's value, which
// the decoder adds to b1's position. The longest code here has 7 bits, matching MODE_TABLE_BITS.
constexpr ModeCode MODE_CODES[] = {
    {CodeKind::Pass, 0, "0001"},          {CodeKind::Horizontal, 0, "001"},
    {CodeKind::Vertical, 0, "1"},         {CodeKind::Vertical, 1, "011"},
    {CodeKind::Vertical, 2, "000011"},    {CodeKind::Vertical, 3, "0000011"},
    {CodeKind::Vertical, -1, "010"},      {CodeKind::Vertical, -2, "000010"},
    {CodeKind::Vertical, -3, "0000010"},
};

// Fills every table index whose low bits are the code (first code bit in bit 0).
void Enter(std::vector<CodeEntry>& table, int tableBits, const char* bits, CodeEntry entry)
{
    // The code length comes from the string itself and must not exceed tableBits, or the fill
    // loop's shift count would be negative; every code entered here fits its table.
    const int length = int(std::strlen(bits));
    // Character i of the string becomes bit i of base, matching a reader that takes each byte's
    // least significant bit first: "0111" (white run 2) gives base 0b1110 = 14.
    uint32_t base = 0;
    for (int i = 0; i < length; ++i) {
        if (bits[i] == '1') {
            base |= 1u << i;
        }
    }
    entry.length = uint8_t(length);
    // Every index whose low `length` bits equal base gets the entry, whatever bits follow the
    // code: the 4-bit code above fills 256 of the 4096 white indexes, 14 + 16 * rest.
    for (uint32_t rest = 0; rest < (1u << (tableBits - length)); ++rest) {
        table[base | rest << length] = entry;
    }
}

// Indexes whose low `zeroBits` bits are all 0 start an EOL or fill.
void EnterEndOfRow(std::vector<CodeEntry>& table, int tableBits, int zeroBits)
{
    // The EndOfRow entry has length 0, so the decoder consumes nothing and stops the row; in the
    // 12-bit white table this marks 16 indexes, each a multiple of 256.
    for (uint32_t rest = 0; rest < (1u << (tableBits - zeroBits)); ++rest) {
        table[rest << zeroBits] = {CodeKind::EndOfRow, 0, 0};
    }
}

std::vector<CodeEntry> BuildRunTable(std::span<const RunCode> codes, int tableBits)
{
    // Indexes that no code covers stay Invalid with length 0.
    std::vector<CodeEntry> table(size_t(1) << tableBits, CodeEntry{CodeKind::Invalid, 0, 0});
    for (const RunCode& code : codes) {
        const CodeKind kind = code.run < 64 ? CodeKind::Terminating : CodeKind::Makeup;
        Enter(table, tableBits, code.bits, {kind, 0, int16_t(code.run)});
    }
    for (const RunCode& code : EXTENDED_MAKEUP_CODES) {
        Enter(table, tableBits, code.bits, {CodeKind::Makeup, 0, int16_t(code.run)});
    }
    // No white or black run code starts with more than seven 0 bits, so this pass overwrites no
    // run entry.
    EnterEndOfRow(table, tableBits, 8);
    return table;
}

std::vector<CodeEntry> BuildModeTable()
{
    std::vector<CodeEntry> table(size_t(1) << MODE_TABLE_BITS, CodeEntry{CodeKind::Invalid, 0, 0});
    for (const ModeCode& code : MODE_CODES) {
        Enter(table, MODE_TABLE_BITS, code.bits, {code.mode, 0, code.offset});
    }
    // No mode code starts with more than five 0 bits, so six zeros mark only EOL or fill.
    EnterEndOfRow(table, MODE_TABLE_BITS, 6);
    return table;
}

// Index i reads full[i], whose high bits are zero; a code no longer than shortBits fills every
// full-table index with the same low bits, so that entry is right for any bits that follow. Longer
// codes and EndOfRow stay Invalid with length 0, sending the decoder to the full table.
std::vector<CodeEntry> BuildShortTable(const CodeEntry* full, int shortBits)
{
    std::vector<CodeEntry> table(size_t(1) << shortBits, CodeEntry{CodeKind::Invalid, 0, 0});
    for (size_t index = 0; index < table.size(); ++index) {
        const CodeEntry& entry = full[index];
        const bool run = entry.kind == CodeKind::Terminating || entry.kind == CodeKind::Makeup;
        if (run && entry.length <= shortBits) {
            table[index] = entry;
        }
    }
    return table;
}

// The first code is looked up on the index, the second on the bits left after it; those lookups
// see zeros above bit 12 - first.length, so a pair is kept only when both codes fit inside the 12
// known bits. Example: white 2 ("0111", base 14) then black 2 ("11", base 3 shifted by 4 = 48)
// gives index 62 and the entry {2, 2, 4, 6}.
std::vector<RunPairEntry> BuildRunPairTable(const CodeEntry* firstTable, const CodeEntry* secondTable)
{
    std::vector<RunPairEntry> table(size_t(1) << RUN_PAIR_TABLE_BITS, RunPairEntry{0, 0, 0, 0});
    for (uint32_t index = 0; index < table.size(); ++index) {
        const CodeEntry& first = firstTable[index];
        // Empty runs are excluded so each pair adds two distinct changes; a first code of 12 bits
        // leaves no bits for a second.
        if (first.kind != CodeKind::Terminating || first.value == 0 || first.length >= RUN_PAIR_TABLE_BITS) {
            continue;
        }
        const CodeEntry& second = secondTable[index >> first.length];
        if (second.kind == CodeKind::Terminating && second.value != 0 &&
            first.length + second.length <= RUN_PAIR_TABLE_BITS) {
            // Both values are terminating runs of at most 63, so total is at most 126 and fits in
            // a byte.
            table[index] = {uint8_t(first.value), uint8_t(second.value), uint8_t(first.value + second.value),
                            uint8_t(first.length + second.length)};
        }
    }
    return table;
}

} // namespace

// Spans over constexpr arrays with static storage, valid for the life of the program.
std::span<const RunCode> WhiteRunCodes()
{
    return WHITE_CODES;
}

std::span<const RunCode> BlackRunCodes()
{
    return BLACK_CODES;
}

std::span<const RunCode> ExtendedMakeupCodes()
{
    return EXTENDED_MAKEUP_CODES;
}

std::span<const ModeCode> TwoDimensionalModeCodes()
{
    return MODE_CODES;
}

const CodeEntry* WhiteRunTable()
{
    // Built on the first call (function-local static initialisation is thread-safe) and never
    // freed, so the 4096-entry table's pointer stays valid while the program runs.
    static const std::vector<CodeEntry> table = BuildRunTable(WHITE_CODES, WHITE_TABLE_BITS);
    return table.data();
}

const CodeEntry* BlackRunTable()
{
    // 8192 entries, one per 13-bit index.
    static const std::vector<CodeEntry> table = BuildRunTable(BLACK_CODES, BLACK_TABLE_BITS);
    return table.data();
}

const CodeEntry* ModeTable()
{
    // 128 entries, one per 7-bit index.
    static const std::vector<CodeEntry> table = BuildModeTable();
    return table.data();
}

const CodeEntry* WhiteRunShortTable()
{
    // Built from WhiteRunTable's data, which builds the full white table first when it does not
    // yet exist.
    static const std::vector<CodeEntry> table = BuildShortTable(WhiteRunTable(), WHITE_SHORT_TABLE_BITS);
    return table.data();
}

const CodeEntry* BlackRunShortTable()
{
    // Built from the full black table the same way, covering 256 indexes.
    static const std::vector<CodeEntry> table = BuildShortTable(BlackRunTable(), BLACK_SHORT_TABLE_BITS);
    return table.data();
}

const RunPairEntry* WhiteBlackRunPairTable()
{
    // The first code of each pair is white and the second black, the order that OneDimensional and
    // a white horizontal mode read.
    static const std::vector<RunPairEntry> table = BuildRunPairTable(WhiteRunTable(), BlackRunTable());
    return table.data();
}

const RunPairEntry* BlackWhiteRunPairTable()
{
    // The reverse order, for a horizontal mode that starts on black.
    static const std::vector<RunPairEntry> table = BuildRunPairTable(BlackRunTable(), WhiteRunTable());
    return table.data();
}
