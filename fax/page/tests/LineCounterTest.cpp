#include "LineCounter.h"

#include "BitStream.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string EOL = "000000000001 ";
const std::string WHITE_LINE = "010011011 00110101 "; // 1728 white pels: make-up 1728, then 0

uint32_t CountLines(const std::vector<uint8_t>& bytes)
{
    LineCounter counter;
    for (uint8_t byte : bytes)
        counter.CountByte(byte);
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
    uint32_t lines;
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

// The counting rule bit by bit: every EOL (eleven or more 0 bits, then a 1 bit) counts one line
// unless it directly continues a run of EOLs (exactly eleven 0 bits behind an EOL, with no line
// data between).
uint32_t ReferenceLines(const std::vector<uint8_t>& bytes)
{
    uint32_t lines = 0;
    int zeros = 0;
    bool afterEol = false;
    for (uint8_t byte : bytes) {
        for (int bit = 0; bit < 8; ++bit) {
            if (!(byte & (1 << bit))) {
                ++zeros;
                continue;
            }
            const bool eol = zeros >= 11;
            if (eol && !(afterEol && zeros == 11))
                ++lines;
            afterEol = eol;
            zeros = 0;
        }
    }
    return lines;
}

// One byte for each way a byte can act on the count: 0, or its 0 bits before the first and after
// the last 1 bit in stream order (the bits between are line data whatever they are).
std::vector<uint8_t> ByteClasses()
{
    std::vector<uint8_t> classes = {0x00};
    for (int lead = 0; lead < 8; ++lead)
        for (int trail = 0; lead + trail < 8; ++trail)
            classes.push_back(static_cast<uint8_t>((1 << lead) | (0x80 >> trail)));
    return classes;
}

TEST(LineCounter, AgreesWithTheBitByBitRuleOnEveryStringOfFourBytes)
{
    EXPECT_EQ(CountLines({0x00, 0x80, 0x00, 0x18}), 1u) << "an EOL continuing the run, line data behind it";
    const std::vector<uint8_t> classes = ByteClasses();
    ASSERT_EQ(classes.size(), 37u);
    std::vector<uint8_t> bytes(4);
    for (uint8_t a : classes)
        for (uint8_t b : classes)
            for (uint8_t c : classes)
                for (uint8_t d : classes) {
                    bytes = {a, b, c, d};
                    LineCounter counter;
                    for (uint8_t byte : bytes)
                        counter.CountByte(byte);
                    if (counter.lines != ReferenceLines(bytes)) {
                        FAIL() << std::hex << int(a) << " " << int(b) << " " << int(c) << " " << int(d) << ": "
                               << counter.lines << " lines, the rule gives " << ReferenceLines(bytes);
                    }
                }
}

TEST(LineCounter, LongRunOfZeroBytesStillEndsInAnEol)
{
    // 8192 zero bytes would wrap a 16-bit count of 0 bits back to 0.
    std::vector<uint8_t> bytes(8192, 0);
    bytes.push_back(0x08);
    EXPECT_EQ(CountLines(bytes), 1);
}

} // namespace
