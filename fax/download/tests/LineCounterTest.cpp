/*
 * Tests LineCounter, which is fed a G3 stream one byte at a time through CountByte and keeps
 * running totals in bytes and lines. A line is counted when an EOL code (eleven 0 bits, then a 1)
 * starts it. A run of EOLs, such as the six-EOL closing sequence, counts once, and fill zeros
 * before an EOL do not merge it with the previous run. Reset clears the pending zero bits and the
 * byte total.
 */
#include "LineCounter.h"

#include "BitStream.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The spaces only group the bits for reading.
const std::string EOL = "000000000001 ";
const std::string WHITE_LINE = "010011011 00110101 "; // 1728 white pels: make-up 1728, then 0

uint16_t CountLines(const std::vector<uint8_t>& bytes)
{
    LineCounter counter;
    for (uint8_t byte : bytes)
        counter.CountByte(byte);
    // Every byte fed must be counted, whatever it held.
    EXPECT_EQ(counter.bytes, bytes.size());
    return counter.lines;
}

std::string Repeat(const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

struct LineCase {
    const char* fault;
    std::string bits;
    uint16_t lines;
};

void PrintTo(const LineCase& lineCase, std::ostream* out)
{
    *out << lineCase.fault;
}

class LineCounting : public testing::TestWithParam<LineCase> {};

TEST_P(LineCounting, CountsEveryEolThatStartsALineOnce)
{
    EXPECT_EQ(CountLines(PackBits(GetParam().bits)), GetParam().lines) << GetParam().fault;
}

INSTANTIATE_TEST_SUITE_P(
    Streams, LineCounting,
    testing::Values(
        LineCase{"an EOL alone in its byte pair (0x00 0x08) is missed", "00000000 000 1 0000", 1},
        LineCase{"the six EOLs of the closing sequence count more than once", Repeat(EOL, 6), 1},
        LineCase{"ten 0 bits before a 1 bit are taken for an EOL", "0000000000 1 00000", 0},
        LineCase{"an EOL whose byte also holds line data is missed", EOL + "1011 0110", 1},
        LineCase{"lines of a page are miscounted (N lines + closing sequence give N + 1)",
                 EOL + WHITE_LINE + EOL + WHITE_LINE + EOL + WHITE_LINE + Repeat(EOL, 6), 4},
        LineCase{"an EOL after fill bits continues the run before it", EOL + "0000" + EOL, 2},
        LineCase{"an EOL directly after line data is missed", WHITE_LINE + EOL + WHITE_LINE, 1}));

TEST(LineCounter, LongRunOfZeroBytesStillEndsInAnEol)
{
    // 8192 zero bytes would wrap a 16-bit count of 0 bits back to 0.
    std::vector<uint8_t> bytes(8192, 0);
    // 8192 bytes are 65536 zero bits; the 0x08 adds three more zeros and then the 1 that ends the
    // EOL.
    bytes.push_back(0x08);
    EXPECT_EQ(CountLines(bytes), 1);
}

TEST(LineCounter, ResetForgetsTheZeroBitsOfThePreviousPage)
{
    LineCounter counter;
    // Sixteen zero bits are pending here, enough that the next 0x08 would otherwise complete an
    // EOL.
    counter.CountByte(0x00);
    counter.CountByte(0x00);
    counter.Reset();
    counter.CountByte(0x08); // only 3 zero bits since the reset: no EOL
    EXPECT_EQ(counter.lines, 0);
    // Reset also zeroed the byte total, so only the byte after it counts.
    EXPECT_EQ(counter.bytes, 1u);
}

} // namespace
