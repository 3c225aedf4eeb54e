// The CCITT row decoder on hand-made bit strings and on raw G3 data written by netpbm's
// pbmtog3, and the changing-element finders.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "CcittCodes.h"
#include "CcittDecoder.h"
#include "BuiltFiles.h"
#include "TestSupport.h"

using lumetra_test::Pack;

namespace {

// Bit strings in the order the decoder reads them, since Pack puts the first character into bit 0
// of the first byte. An EOL is 12 bits, so two of them fill exactly 3 bytes.
const std::string EOL = "000000000001";
const std::string WHITE_0 = "00110101";
const std::string WHITE_1728 = "010011011";

// A row of `width` pixels with the given black ranges [from, to).
std::vector<uint8_t> Row(int width, const std::vector<std::pair<int, int>>& black)
{
    // Pixel 0 goes to the most significant bit here, the reverse of Pack's order, and black is 1.
    // For example, the range {3, 7} in a 16-pixel row sets 0x10, 0x08, 0x04 and 0x02, giving byte
    // 0 = 0x1E. Ranges are half-open and must stay within `width`, because the vector holds only
    // (width + 7) / 8 bytes.
    std::vector<uint8_t> row((width + 7) / 8, 0);
    for (auto [from, to] : black) {
        for (int x = from; x < to; ++x) {
            row[x / 8] |= uint8_t(0x80 >> (x % 8));
        }
    }
    return row;
}

// One call to DecodeCcittRow and what it must give. `reference` is the previous row used by the
// two-dimensional modes. `expected` is compared only when the status is 1.
struct RowCase
{
    const char* fault;
    uint8_t mode;
    int width;
    std::string bits;
    std::vector<std::pair<int, int>> reference;
    // As the cases use it: 1 for a decoded row, 0 for an error, 2 after two EOLs or the T.6 EOFB,
    // and 6 after six EOLs.
    int16_t status;
    std::vector<std::pair<int, int>> expected; // black ranges of the decoded row (status 1)
    int bytesConsumed;                         // input position after the call, in bytes
};

// Lets gtest name a failing case by its fault text rather than by a byte dump of the struct.
void PrintTo(const RowCase& c, std::ostream* out)
{
    *out << c.fault;
}


class CcittRowTest : public testing::TestWithParam<RowCase>
{
};

TEST_P(CcittRowTest, DecodesOneRowOrReportsItsStatus)
{
    const RowCase& c = GetParam();
    std::vector<uint8_t> data = Pack(c.bits);
    const std::vector<uint8_t> reference = Row(c.width, c.reference);
    // The 0xAA fill has two jobs. A pixel the decoder leaves unwritten shows up in the comparison,
    // and the spare bytes let the check below catch a write past the row without corrupting
    // memory.
    std::vector<uint8_t> current((c.width + 7) / 8 + 8, 0xAA);
    // No bit state is passed here, unlike the two bit-state tests further down.
    CcittInput input{data.data(), data.data() + data.size()};
    const int16_t status = DecodeCcittRow(c.mode, uint16_t(c.width), input, current.data(), reference.data());
    EXPECT_EQ(status, c.status) << c.fault;
    // The position is the byte that holds the next unread bit. In the first case, 12 + 9 + 8 = 29
    // bits are read, and bit 29 lies in byte 3, so the position is 3. The MH case reads 17 bits
    // but expects 3, because MH rows are padded to a byte boundary.
    EXPECT_EQ(input.position - data.data(), c.bytesConsumed) << c.fault;
    if (status == 1) {
        const std::vector<uint8_t> expected = Row(c.width, c.expected);
        EXPECT_EQ(std::vector<uint8_t>(current.begin(), current.begin() + expected.size()), expected) << c.fault;
    }
    // This check runs on every status, so a failing decode must not write past the row either.
    EXPECT_EQ(current[(c.width + 7) / 8], 0xAA) << c.fault << ": wrote past the row";
}

// Black run codes used below: 2 = "11", 3 = "10", 4 = "011"; white 2 = "0111", 3 = "1000", 4 = "1011".
INSTANTIATE_TEST_SUITE_P(
    Cases, CcittRowTest,
    testing::Values(
        RowCase{"white fax row from makeup 1728 and terminating 0", CCITT_T4_1D, 1728, EOL + WHITE_1728 + WHITE_0,
                {}, 1, {}, 3},
        RowCase{"six EOLs (RTC) end the page", CCITT_T4_1D, 1728, EOL + EOL + EOL + EOL + EOL + EOL, {}, 6, {}, 9},
        RowCase{"two EOLs", CCITT_T4_1D, 1728, EOL + EOL, {}, 2, {}, 3},
        RowCase{"fill before an EOL is skipped", CCITT_T4_1D, 16, "0000000" + EOL + "1000 011 0111 11 1100 " + "0000",
                {}, 1, {{3, 7}, {9, 11}}, 4},
        RowCase{"fill after an EOL is skipped", CCITT_T4_1D, 16, EOL + "0000000000" + EOL + "1000 011 0111 11 1100",
                {}, 1, {{3, 7}, {9, 11}}, 6},
        RowCase{"runs past the width are an error", CCITT_T4_1D, 1728, EOL + WHITE_1728 + "000111", {}, 0, {}, 1},
        RowCase{"a row cut short by an EOL is an error", CCITT_T4_1D, 16, EOL + "1000 011" + EOL, {}, 0, {}, 1},
        RowCase{"an invalid mode code is an error", CCITT_T4_2D, 16, EOL + "0" + "0000001111", {}, 0, {}, 1},
        RowCase{"no EOL leaves the position unchanged", CCITT_T4_1D, 16, "1000 011 0111 11 1100", {}, 0, {}, 0},
        RowCase{"a row ending on a black run", CCITT_T4_1D, 8, EOL + "0111 0010" + "1111", {}, 1, {{2, 8}}, 2},
        RowCase{"extended makeup run of white", CCITT_T4_1D, 2000,
                EOL + "000000010010" + "101010", {}, 1, {}, 3},
        RowCase{"MH row moves to the next byte boundary", CCITT_MH, 16, "1000 011 0111 11 1100", {}, 1,
                {{3, 7}, {9, 11}}, 3},
        RowCase{"a tag-0 V0 over a white reference gives a white row", CCITT_T4_2D, 1728, EOL + "0" + "1", {}, 1, {},
                1},
        RowCase{"two-dimensional row with vertical and horizontal modes", CCITT_T4_2D, 16,
                EOL + "0" + "011" + "1" + "001 0111 11" + "1", {{2, 6}}, 1, {{3, 6}, {8, 10}}, 3},
        RowCase{"pass mode keeps the colour", CCITT_T4_2D, 16, EOL + "0" + "0001" + "001 1011 011" + "1", {{0, 2}},
                1, {{6, 10}}, 3},
        RowCase{"a vertical mode left of a0 is an error", CCITT_T4_2D, 16, EOL + "0" + "0000010", {{0, 2}}, 0, {}, 1},
        RowCase{"a vertical mode past the width is an error", CCITT_T4_2D, 16, EOL + "0" + "011", {}, 0, {}, 1},
        RowCase{"a tag-1 row is one-dimensional", CCITT_T4_2D, 16, EOL + "1" + "1000 011 0111 11 1100", {{0, 16}},
                1, {{3, 7}, {9, 11}}, 3},
        RowCase{"six EOLs with tag 1 (RTC of 2D data)", CCITT_T4_2D, 16,
                EOL + "1" + EOL + "1" + EOL + "1" + EOL + "1" + EOL + "1" + EOL + "1", {}, 6, {}, 9},
        RowCase{"a T.6 row has no EOL and no tag", CCITT_T6, 16, std::string("011 1 001 0111 11 1"), {{2, 6}}, 1,
                {{3, 6}, {8, 10}}, 1},
        RowCase{"the T.6 EOFB ends the page", CCITT_T6, 16, EOL + EOL, {}, 2, {}, 3},
        RowCase{"a lone EOL in T.6 data is an error", CCITT_T6, 16, EOL + "1", {}, 0, {}, 0},
        RowCase{"an invalid T.6 mode code is an error", CCITT_T6, 16, "0000001111", {}, 0, {}, 0}),
    [](const testing::TestParamInfo<RowCase>& info) {
        // gtest test names may contain only letters, digits and underscores, so every other
        // character becomes '_'. Two fault texts that differ only in such characters would give
        // clashing names.
        std::string name = info.param.fault;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name;
    });

TEST(CcittDecoderTest, ResynchronisingAfterABadRowDecodesTheNextRow)
{
    // The first row overruns its width, as in the "runs past the width" case. A well-formed
    // 16-pixel row follows after the next EOL.
    const std::vector<uint8_t> data = Pack(EOL + WHITE_1728 + "000111" + EOL + "1000 011 0111 11 1100" + "0000");
    std::vector<uint8_t> row(216, 0);
    CcittInput input{data.data(), data.data() + data.size()};
    ASSERT_EQ(DecodeCcittRow(CCITT_T4_1D, 1728, input, row.data(), row.data()), 0);
    // The search limit is the number of bytes left, so the search may reach the end of the data.
    ASSERT_EQ(ResynchroniseCcitt(CCITT_T4_1D, uint16_t(input.end - input.position), input), 1);
    std::vector<uint8_t> second(2, 0);
    std::vector<uint8_t> white(2, 0);
    EXPECT_EQ(DecodeCcittRow(CCITT_T4_1D, 16, input, second.data(), white.data()), 1);
    EXPECT_EQ(second, Row(16, {{3, 7}, {9, 11}}));
}

// T.6 rows follow each other bit by bit: the bit state carries the offset from row to row.
TEST(CcittDecoderTest, T6RowsContinueAtTheBitWhereThePreviousRowEnded)
{
    // Row 1: horizontal white 3, black 4, then V0 for the rest; row 2: V0, V0 (the same row);
    // then the EOFB.
    const std::vector<uint8_t> data = Pack("001 1000 011 1" + std::string("1 1 1") + EOL + EOL);
    // The first row is coded against an all-white reference. Each later row uses the row decoded
    // before it.
    const std::vector<uint8_t> white(2, 0);
    std::vector<uint8_t> first(2, 0xAA);
    std::vector<uint8_t> second(2, 0xAA);
    // bitState[0] holds the bit offset inside the byte at `position`. Row 1 is 3 + 4 + 3 + 1 = 11
    // bits, which leaves byte 1 at bit 3. After the three V0 bits and the 24-bit EOFB the total is
    // 38 bits, which is byte 4 at bit 6.
    uint8_t bitState[2] = {0, 0};
    CcittInput input{data.data(), data.data() + data.size(), bitState};
    ASSERT_EQ(DecodeCcittRow(CCITT_T6, 16, input, first.data(), white.data()), 1);
    EXPECT_EQ(first, Row(16, {{3, 7}}));
    EXPECT_EQ(input.position - data.data(), 1);
    EXPECT_EQ(bitState[0], 3);
    ASSERT_EQ(DecodeCcittRow(CCITT_T6, 16, input, second.data(), first.data()), 1);
    EXPECT_EQ(second, first);
    // The third call finds the EOFB where a row would start and returns 2, not a row.
    EXPECT_EQ(DecodeCcittRow(CCITT_T6, 16, input, second.data(), first.data()), 2);
    EXPECT_EQ(input.position - data.data(), 4);
    EXPECT_EQ(bitState[0], 6);
}

TEST(CcittDecoderTest, BadMhRowFailsAgainFromTheSamePosition)
{
    // Sixteen 0 bits come before a row. No EOL follows them, so MH decoding fails on the zeros.
    const std::vector<uint8_t> data = Pack("00000000 00000000 1000 011 0111 11 1000");
    std::vector<uint8_t> row(2, 0);
    CcittInput input{data.data(), data.data() + data.size()};
    ASSERT_EQ(DecodeCcittRow(CCITT_MH, 16, input, row.data(), row.data()), 0);
    // Resynchronising MH data reports success but leaves the position where it was. The next
    // decode therefore meets the same bits and fails again.
    ASSERT_EQ(ResynchroniseCcitt(CCITT_MH, 100, input), 1);
    EXPECT_EQ(input.position, data.data());
    EXPECT_EQ(DecodeCcittRow(CCITT_MH, 16, input, row.data(), row.data()), 0);
}

TEST(CcittDecoderTest, EolSearchGivesUpAfter2048Bytes)
{
    // Only byte 2100 has a bit set, and it is bit 0, the first one read. That gives an EOL
    // beginning more than 2048 bytes into the data.
    std::vector<uint8_t> data(3000, 0);
    data[2100] = 0x01;
    std::vector<uint8_t> row(216, 0);
    CcittInput input{data.data(), data.data() + data.size()};
    EXPECT_EQ(DecodeCcittRow(CCITT_T4_1D, 1728, input, row.data(), row.data()), 0);
    EXPECT_EQ(input.position, data.data());
    // A 2048-byte limit stops the search short of the EOL, while 3000 reaches it.
    EXPECT_EQ(ResynchroniseCcitt(CCITT_T4_1D, 2048, input), 0);
    EXPECT_EQ(ResynchroniseCcitt(CCITT_T4_1D, 3000, input), 1);
}

TEST(CcittDecoderTest, BitStateCarriesTheBitOffsetBetweenRows)
{
    // Two rows of 8 pixels, the second starting in the middle of a byte.
    const std::vector<uint8_t> data = Pack(EOL + "0111 0010" + EOL + "1011 011" + EOL);
    // The first row is 12 + 8 = 20 bits, ending at byte 2, bit 4. The second row therefore starts
    // mid-byte and depends on the state to find its EOL.
    uint8_t state[2] = {0, 0};
    CcittInput input{data.data(), data.data() + data.size(), state};
    uint8_t first = 0;
    uint8_t second = 0;
    ASSERT_EQ(DecodeCcittRow(CCITT_T4_1D, 8, input, &first, &first), 1);
    EXPECT_EQ(input.position - data.data(), 2);
    EXPECT_EQ(state[0], 4);
    ASSERT_EQ(DecodeCcittRow(CCITT_T4_1D, 8, input, &second, &first), 1);
    // White 2 then black 6 makes pixels 2 to 7 black, which is 0x3F. White 4 then black 4 gives
    // 0x0F.
    EXPECT_EQ(first, 0x3F);
    EXPECT_EQ(second, 0x0F);
}

TEST(CcittDecoderTest, EndOfDataInsideARowIsAnErrorNotAnOverread)
{
    const std::vector<uint8_t> full = Pack(EOL + "1000 011 0111 11 1100");
    // Every prefix shorter than the full data, including the empty one, must end in status 0. Each
    // prefix is copied into a buffer of exactly its own length, so any read beyond it leaves the
    // buffer.
    for (size_t length = 0; length < full.size(); ++length) {
        std::vector<uint8_t> cut(full.begin(), full.begin() + length);
        uint8_t row[2] = {};
        CcittInput input{cut.data(), cut.data() + cut.size()};
        EXPECT_EQ(DecodeCcittRow(CCITT_T4_1D, 16, input, row, row), 0) << length;
    }
}

// Each code word, alone in a row just wide enough for it, decodes to its run.
TEST(CcittCodesTest, EveryRunCodeDecodesToItsRun)
{
    // A row must begin with a white run, so a black code is preceded by a white run of 0. A makeup
    // code (run of 64 or more) needs a terminating code of 0 in the same colour to close the run.
    // The closing EOL marks the row's end. The width equals the run, so the row comes out all
    // white or all black.
    auto check = [](std::span<const RunCode> codes, int colour) {
        for (const RunCode& code : codes) {
            std::string bits = EOL;
            if (colour == 1) {
                bits += WHITE_0;
            }
            bits += code.bits;
            if (code.run >= 64) {
                bits += colour ? "0000110111" : WHITE_0;
            }
            const int width = code.run == 0 ? 0 : code.run;
            // Codes for a run of 0 are skipped, because a row of zero width has nothing to decode.
            if (width == 0) {
                continue;
            }
            const std::vector<uint8_t> data = Pack(bits + EOL);
            std::vector<uint8_t> row((width + 7) / 8, 0);
            CcittInput input{data.data(), data.data() + data.size()};
            ASSERT_EQ(DecodeCcittRow(CCITT_T4_1D, uint16_t(width), input, row.data(), row.data()), 1)
                << "colour " << colour << " run " << code.run;
            EXPECT_EQ(row, Row(width, colour ? std::vector<std::pair<int, int>>{{0, width}}
                                             : std::vector<std::pair<int, int>>{}))
                << "colour " << colour << " run " << code.run;
        }
    };
    check(WhiteRunCodes(), 0);
    check(BlackRunCodes(), 1);
    check(ExtendedMakeupCodes(), 0);
    check(ExtendedMakeupCodes(), 1);
}

// a0 = -1 marks the position before pixel 0. `colour` is a0's colour, with 1 for black. When no
// change is found, b1 and b2 come out as the width, 20.
struct FinderCase
{
    std::vector<std::pair<int, int>> reference; // black ranges of a 20-pixel row
    int a0;
    int colour;
    int b1;
    int b2;
};

class CcittFinderTest : public testing::TestWithParam<FinderCase>
{
};

TEST_P(CcittFinderTest, FindsB1AndB2)
{
    const FinderCase& c = GetParam();
    const std::vector<uint8_t> reference = Row(20, c.reference);
    int32_t b1 = 0;
    int32_t b2 = 0;
    // b1 is the first change after a0 to the colour opposite a0's, and b2 is the change after b1.
    // For {{2, 4}, {6, 8}} with a0 = 2 and black, the result is b1 = 4 and b2 = 6.
    FindB1B2(reference.data(), c.a0, c.colour, 20, b1, b2);
    EXPECT_EQ(b1, c.b1);
    EXPECT_EQ(b2, c.b2);
}

INSTANTIATE_TEST_SUITE_P(Cases, CcittFinderTest,
                         testing::Values(FinderCase{{}, -1, 0, 20, 20},              // white row: none
                                         FinderCase{{{0, 3}}, -1, 0, 0, 3},          // black first pixel
                                         FinderCase{{{5, 9}}, -1, 0, 5, 9},
                                         FinderCase{{{5, 9}}, 5, 1, 9, 20},          // a0 on the change
                                         FinderCase{{{5, 9}, {12, 19}}, 6, 0, 12, 19}, // skips a change to a0's colour
                                         FinderCase{{{5, 9}}, 19, 0, 20, 20},
                                         FinderCase{{{0, 20}}, 3, 1, 20, 20},
                                         FinderCase{{{2, 4}, {6, 8}}, 2, 1, 4, 6}),
                         [](const testing::TestParamInfo<FinderCase>& info) { return "Case" + std::to_string(info.index); });

// netpbm's pbmtog3 writes raw G3 (EOL before every row, RTC at the end); with -reversebits
// its bytes are in the order the decoder reads.
TEST(CcittDecoderTest, DecodesRawG3FromPbmtog3BitExactly)
{
    if (!lumetra_test::HaveProgram("pbmtog3")) {
        GTEST_SKIP() << "pbmtog3 missing";
    }
    // The widths include values that are not multiples of 8 (13 and 1001) and one wider than 1728.
    for (int32_t width : {1728, 13, 1001, 2600}) {
        const lumetra_test::BitImage page = lumetra_test::MakeTestPage(width, 90, uint32_t(width));
        const std::string pbm = lumetra_test::TempPath("g3-" + std::to_string(width) + ".pbm");
        const std::string g3 = pbm + ".g3";
        lumetra_test::WritePbm(pbm, page);
        // The exit status must be 0, otherwise the output file is not worth decoding.
        ASSERT_EQ(lumetra_test::RunProgram({"pbmtog3", "-reversebits", "-nofixedwidth", pbm}, g3), 0);
        const std::vector<uint8_t> data = lumetra_test::ReadFile(g3);
        CcittInput input{data.data(), data.data() + data.size()};
        // `reference` starts zeroed, which is all white. After each row the two buffers swap, so
        // each decoded row becomes the next row's reference.
        std::vector<uint8_t> current(page.RowBytes()), reference(page.RowBytes());
        for (int32_t row = 0; row < page.height; ++row) {
            ASSERT_EQ(DecodeCcittRow(CCITT_T4_1D, uint16_t(width), input, current.data(), reference.data()), 1)
                << "width " << width << " row " << row;
            ASSERT_EQ(0, std::memcmp(current.data(), page.Row(row), page.RowBytes())) << "width " << width << " row " << row;
            std::swap(current, reference);
        }
        // The row's closing EOL and the RTC follow each other: the end of the page's coding.
        EXPECT_GE(DecodeCcittRow(CCITT_T4_1D, uint16_t(width), input, current.data(), reference.data()), 6);
    }
}

} // namespace
