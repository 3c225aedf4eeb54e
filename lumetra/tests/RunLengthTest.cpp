// PackBits rows and PCX run-length lines: runs, literals, the codes that end a row early,
// and data that ends inside a row.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "PackBits.h"
#include "PcxRunLength.h"

namespace {

struct RunCase
{
    const char* what;
    int32_t bytes; // row length in bytes
    std::vector<uint8_t> input;
    int32_t result;
    std::vector<uint8_t> row; // the row's first bytes after the call
    int32_t consumed;
};

void PrintTo(const RunCase& c, std::ostream* out)
{
    *out << c.what;
}


std::string Name(const testing::TestParamInfo<RunCase>& info)
{
    std::string name = info.param.what;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
}

// A literal of 20 bytes, a run of 40 and a literal of 20: runs longer than the short ones,
// with enough data after each for the copies that run ahead.
std::vector<uint8_t> LongRunsInput()
{
    std::vector<uint8_t> input{19};
    for (uint8_t value = 1; value <= 20; ++value) {
        input.push_back(value);
    }
    input.insert(input.end(), {217, 0x55, 19});
    for (uint8_t value = 101; value <= 120; ++value) {
        input.push_back(value);
    }
    return input;
}

std::vector<uint8_t> LongRunsRow()
{
    std::vector<uint8_t> row;
    for (uint8_t value = 1; value <= 20; ++value) {
        row.push_back(value);
    }
    row.insert(row.end(), 40, 0x55);
    for (uint8_t value = 101; value <= 120; ++value) {
        row.push_back(value);
    }
    return row;
}

// Codes followed by 30 bytes that are never reached, so that the decoder takes its way for
// data with room to spare.
std::vector<uint8_t> WithTrailingBytes(std::vector<uint8_t> codes)
{
    codes.insert(codes.end(), 30, 0x77);
    return codes;
}

class PackBitsRow : public testing::TestWithParam<RunCase>
{
};

TEST_P(PackBitsRow, Decodes)
{
    const RunCase& c = GetParam();
    std::vector<uint8_t> row(size_t(c.bytes) + 1, 0xEE);
    const uint8_t* input = c.input.data();
    EXPECT_EQ(DecodePackBitsRow(c.bytes * 8, input, c.input.data() + c.input.size(), row.data(), 0xEE), c.result);
    EXPECT_EQ(input - c.input.data(), c.consumed);
    EXPECT_EQ(std::vector<uint8_t>(row.begin(), row.begin() + long(c.row.size())), c.row);
    EXPECT_EQ(row[size_t(c.bytes)], 0xEE) << "wrote past the row";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PackBitsRow,
    testing::Values(RunCase{"literal then run", 5, {1, 0xAB, 0xCD, 0xFE, 0x11}, 1, {0xAB, 0xCD, 0x11, 0x11, 0x11}, 5},
                    RunCase{"code 128 between runs is skipped", 4, {0xFF, 7, 128, 0xFF, 9}, 1, {7, 7, 9, 9}, 5},
                    RunCase{"a run past the row stops", 2, {0xFD, 5}, 0, {0xEE, 0xEE}, 2},
                    RunCase{"a literal past the row stops", 2, {2, 1, 2, 3}, 0, {0xEE, 0xEE}, 1},
                    RunCase{"a literal cut by the end of data", 4, {3, 1, 2}, 0, {0xEE}, 1},
                    RunCase{"data ending inside the row", 4, {0xFF, 6}, 0, {6, 6, 0xEE}, 2},
                    RunCase{"no data", 4, {}, 0, {0xEE}, 0},
                    // Long enough for short runs to be copied ahead of where the row ends up.
                    RunCase{"short runs then a run past the row",
                            40,
                            {1, 1, 2, 1, 3, 4, 1, 5, 6, 1, 7, 8, 1, 9, 10, 1, 11, 12, 1, 13, 14, 0xD0, 0},
                            0,
                            {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
                             0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE},
                            23},
                    RunCase{"long literals and a long run", 80, LongRunsInput(), 1, LongRunsRow(), 44},
                    RunCase{"a long run past the row stops", 40, WithTrailingBytes({0, 9, 207, 3}), 0, {9, 0xEE}, 4},
                    RunCase{"a long literal cut by the end of data", 64, WithTrailingBytes({39}), 0, {0xEE}, 1}),
    Name);

class PcxLine : public testing::TestWithParam<RunCase>
{
};

TEST_P(PcxLine, Decodes)
{
    const RunCase& c = GetParam();
    std::vector<uint8_t> line(size_t(c.bytes) + 1, 0xEE);
    const uint8_t* input = c.input.data();
    EXPECT_EQ(DecodePcxLine(c.bytes * 8, input, c.input.data() + c.input.size(), line.data()), c.result);
    EXPECT_EQ(input - c.input.data(), c.consumed);
    EXPECT_EQ(std::vector<uint8_t>(line.begin(), line.begin() + long(c.row.size())), c.row);
    EXPECT_EQ(line[size_t(c.bytes)], 0xEE) << "wrote past the line";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PcxLine,
    testing::Values(RunCase{"plain bytes and a run", 4, {0x12, 0xC3, 0xFF}, 1, {0x12, 0xFF, 0xFF, 0xFF}, 3},
                    RunCase{"193 then 0 stores one 0", 2, {0xC1, 0x00, 0x05}, 1, {0x00, 0x05}, 3},
                    RunCase{"192 ends the line", 2, {0xC0, 0x05, 0x05}, 0, {0xEE}, 1},
                    RunCase{"a run past the line is lost", 2, {0xC3, 0x77}, 0, {0xEE}, 2},
                    RunCase{"a count without its value", 2, {0x01, 0xC2}, 0, {0x01, 0xEE}, 2},
                    RunCase{"an empty line needs no data", 0, {}, 1, {}, 0}),
    Name);

} // namespace
