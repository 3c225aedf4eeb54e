// The row coders of saving: the exact bytes of the cases that pin the codings down, and CCITT
// rows of every mode decoded again by the library's own decoder.
#include <gtest/gtest.h>

#include <vector>

#include "BuiltFiles.h"
#include "TestSupport.h"
#include "access/CcittDecoder.h"
#include "output/CcittEncoder.h"
#include "output/RowCoders.h"

using namespace lumetra_test;

namespace {

constexpr int32_t FAX_WIDTH = 1728;

// Codes one row into a fresh buffer and returns the bytes added.
std::vector<uint8_t> EncodeRow(uint8_t mode, int32_t width, const std::vector<uint8_t>& row,
                               const std::vector<uint8_t>& reference)
{
    std::vector<uint8_t> out(size_t(MaxCcittRowBytes(width)), 0xEE);
    uint8_t* position = out.data();
    const int32_t added = CcittEncodeRow(mode, uint16_t(width), &position, nullptr, row.data(), reference.data(), 0);
    EXPECT_EQ(position - out.data(), added);
    out.resize(size_t(added));
    return out;
}

TEST(PcxEncodeRow, EscapesHighSingleBytesAndCountsRuns)
{
    const uint8_t row[] = {0xC5, 0x00, 0x00, 0x00};
    std::vector<uint8_t> out(16);
    uint8_t* position = out.data();
    EXPECT_EQ(PcxEncodeRow(32, &position, row), 4);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 4), (std::vector<uint8_t>{0xC1, 0xC5, 0xC3, 0x00}));

    // Runs stop at 63 bytes and at the end of the row; a low single byte stands alone.
    std::vector<uint8_t> long_row(70, 0xFF);
    long_row[69] = 0x12;
    out.assign(200, 0);
    position = out.data();
    EXPECT_EQ(PcxEncodeRow(70 * 8 - 3, &position, long_row.data()), 5);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 5), (std::vector<uint8_t>{0xFF, 0xFF, 0xC6, 0xFF, 0x12}));
}

TEST(PackBitsEncodeRow, SplitsLiteralsBeforePairsAndLimitsRunsTo128)
{
    const uint8_t row[] = {1, 2, 2, 3};
    std::vector<uint8_t> out(16);
    uint8_t* position = out.data();
    EXPECT_EQ(PackBitsEncodeRow(32, &position, row), 6);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 6), (std::vector<uint8_t>{0, 1, 0xFF, 2, 0, 3}));

    std::vector<uint8_t> wide(300, 0);
    for (size_t i = 150; i < 300; ++i) {
        wide[i] = uint8_t(i * 7); // no two neighbours equal
    }
    out.assign(400, 0);
    position = out.data();
    const int32_t added = PackBitsEncodeRow(300 * 8, &position, wide.data());
    const std::vector<uint8_t> coded(out.begin(), out.begin() + added);
    // 128 + 22 zero bytes as two runs, then literals of 128 and 22.
    ASSERT_EQ(coded.size(), 2 + 2 + 1 + 128 + 1 + 22u);
    EXPECT_EQ(coded[0], uint8_t(1 - 128));
    EXPECT_EQ(coded[2], uint8_t(1 - 22));
    EXPECT_EQ(coded[4], 127);
    EXPECT_EQ(coded[4 + 129], 21);
}

TEST(CcittEncodeRow, WhiteFaxRowsHaveTheirExactCodes)
{
    const std::vector<uint8_t> white(FAX_WIDTH / 8, 0);
    // T.4 one-dimensional: EOL, makeup 1728, terminating 0, zero fill.
    EXPECT_EQ(EncodeRow(CCITT_T4_1D, FAX_WIDTH, white, white), Pack("000000000001 010011011 00110101 000"));
    // Modified Huffman: no EOL, 17 bits in 3 bytes.
    EXPECT_EQ(EncodeRow(CCITT_MH, FAX_WIDTH, white, white), Pack("010011011 00110101 0000000"));
    // Two-dimensional against a white row: EOL, tag 0, V0.
    EXPECT_EQ(EncodeRow(CCITT_T4_ROW_2D, FAX_WIDTH, white, white), Pack("000000000001 0 1 00"));
    // One-dimensional row of a two-dimensional page: EOL, tag 1.
    EXPECT_EQ(EncodeRow(CCITT_T4_ROW_1D, FAX_WIDTH, white, white), Pack("000000000001 1 010011011 00110101 00"));
}

TEST(CcittEncodeRow, LongRunsRepeatTheLongestMakeupCode)
{
    const int32_t width = 6000;
    std::vector<uint8_t> black(width / 8, 0xFF);
    // White 0, then black 6000 = 2560 + 2560 + 832 + 48.
    EXPECT_EQ(EncodeRow(CCITT_MH, width, black, black),
              Pack("00110101 000000011111 000000011111 0000001001101 000001100100 000000"));
}

TEST(CcittEncodeEnd, WritesTwoEndCodesOfTheModeAndClosesTheByte)
{
    struct Case
    {
        uint8_t mode;
        const char* bits;
    } cases[] = {
        {CCITT_T4_1D, "000000000001 000000000001"},
        {CCITT_T4_ROW_1D, "000000000001 1 000000000001 1 000000"},
        {CCITT_T4_ROW_2D, "000000000001 0 000000000001 0 000000"},
        {CCITT_T6_ROWS, "000000000001 000000000001"},
        {CCITT_MH, ""},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out(16, 0);
        uint8_t* position = out.data();
        const int32_t added = CcittEncodeEnd(c.mode, 2, &position, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + added), Pack(c.bits)) << int(c.mode);
    }
}

TEST(CcittEncodeRow, BitStateRunsRowsOnWithoutByteAlignment)
{
    const std::vector<uint8_t> white(FAX_WIDTH / 8, 0);
    std::vector<uint8_t> out(16, 0);
    uint8_t* position = out.data();
    uint8_t state[2] = {0, 0};
    // Three V0 rows and the end of block: 1 1 1 EOL EOL, closed to 4 bytes.
    for (int row = 0; row < 3; ++row) {
        CcittEncodeRow(CCITT_T6_ROWS, FAX_WIDTH, &position, state, white.data(), white.data(), 0);
    }
    EXPECT_EQ(position, out.data());
    EXPECT_EQ(state[0], 3);
    CcittEncodeEnd(CCITT_T6_ROWS, 2, &position, state);
    EXPECT_EQ(position - out.data(), 4);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 4), Pack("111 000000000001 000000000001 00000"));
}

// Rows of a test page coded in every mode with EOL, and decoded again with the same reference
// rows, give the page back.
TEST(CcittEncodeRow, RowsOfEveryModeDecodeToTheSource)
{
    for (int32_t width : {13, 1001, FAX_WIDTH, 2047, 5000}) {
        const BitImage page = MakeTestPage(width, 60, uint32_t(width));
        for (uint8_t mode : std::initializer_list<uint8_t>{CCITT_MH, CCITT_T4_1D, CCITT_T4_ROW_1D, CCITT_T4_ROW_2D}) {
            std::vector<uint8_t> reference(size_t(page.RowBytes()), 0);
            for (int32_t y = 0; y < page.height; ++y) {
                const std::vector<uint8_t> row(page.Row(y), page.Row(y) + page.RowBytes());
                const std::vector<uint8_t> coded = EncodeRow(mode, width, row, reference);
                ASSERT_LE(coded.size(), size_t(MaxCcittRowBytes(width)));
                const uint8_t decodeMode = (mode == CCITT_T4_ROW_1D || mode == CCITT_T4_ROW_2D) ? uint8_t(CCITT_T4_2D) : mode;
                std::vector<uint8_t> decoded(row.size(), 0);
                CcittInput input = {coded.data(), coded.data() + coded.size()};
                ASSERT_EQ(DecodeCcittRow(decodeMode, uint16_t(width), input, decoded.data(), reference.data()), 1)
                    << "width " << width << " mode " << int(mode) << " row " << y;
                ASSERT_EQ(decoded, row) << "width " << width << " mode " << int(mode) << " row " << y;
                reference = row;
            }
        }
    }
}

TEST(CcittEncodeRow, AlternatingPixelsStayWithinTheWorstCase)
{
    for (int32_t width : {13, 1728, 4096}) {
        std::vector<uint8_t> row(size_t(width + 7) / 8, 0x55);
        std::vector<uint8_t> shifted(row.size(), 0xAA);
        for (uint8_t mode : std::initializer_list<uint8_t>{CCITT_MH, CCITT_T4_1D, CCITT_T4_ROW_2D}) {
            EXPECT_LE(EncodeRow(mode, width, row, shifted).size(), size_t(MaxCcittRowBytes(width)));
            EXPECT_LE(EncodeRow(mode, width, shifted, row).size(), size_t(MaxCcittRowBytes(width)));
        }
    }
}

} // namespace
