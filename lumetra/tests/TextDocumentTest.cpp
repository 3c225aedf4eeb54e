// Text files split into line records and read back line by line.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ImageTable.h"
#include "TestSupport.h"
#include "lumetra.h"
#include "output/TextDocument.h"

using namespace lumetra_test;

namespace {

// LIBOpenText reads rowBytes and stripRows from this metric as the layout of the line records. It
// fills in height and boundsBottom, which the tests check.
PictureMetric TextMetric()
{
    PictureMetric metric = {};
    metric.rowBytes = PRINT_TEXT_COLUMNS;
    metric.stripRows = PRINT_TEXT_STRIP_ROWS;
    metric.stripCount = 1;
    metric.planes = 1;
    metric.bitsPerPixel = 1;
    return metric;
}

// Every call writes the same name, so each case overwrites the text of the one before.
std::string WriteText(const std::string& text)
{
    std::string path = TempPath("text.txt");
    WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
    return path;
}

std::vector<LineRecord> RecordsOf(int32_t handle)
{
    PictureMetric metric;
    EXPECT_GE(LIBGetImageMetric(handle, &metric), 0);
    std::vector<LineRecord> records;
    for (int32_t line = 0; line < metric.height; ++line) {
        int32_t strip = line / metric.stripRows;
        intptr_t address = LIBLockImageStrip(handle, strip, 0);
        EXPECT_GT(address, 0);
        records.push_back(reinterpret_cast<const LineRecord*>(address)[line % metric.stripRows]);
        LIBUnlockImageStrip(handle, strip, 0);
    }
    return records;
}

struct SplitCase
{
    const char* name;
    std::string text;
    uint32_t start;
    uint32_t end;
    std::vector<std::pair<uint32_t, uint16_t>> lines; // offset, length
};

TEST(OpenText, SplitsLinesAtLineEndsColumnsAndTheEndOfTheText)
{
    const std::string eighty(80, 'x');
    // An end of 0xFFFFFFFF reads to the end of the file. Ten tabs reach 80 columns, so that line
    // ends after byte 10. A tab that would pass column 80 still stays on its line (77 bytes).
    // Splitting at 80 columns leaves an empty line at offset 80 holding the CR LF. Ctrl-Z ends the
    // text. Start 6 and end 8 cover bytes 6 to 8, a length of 3.
    const std::vector<SplitCase> cases = {
        {"CR LF", "ab\r\ncd", 0, 0xFFFFFFFF, {{0, 2}, {4, 2}}},
        {"LF alone", "ab\ncd\n", 0, 0xFFFFFFFF, {{0, 2}, {3, 2}}},
        {"CR alone keeps the next byte", "ab\rcd", 0, 0xFFFFFFFF, {{0, 2}, {3, 2}}},
        {"80 columns then CR LF", eighty + "\r\n", 0, 0xFFFFFFFF, {{0, 80}, {80, 0}}},
        {"Ctrl-Z after CR LF", "ab\r\n\x1a" "cd", 0, 0xFFFFFFFF, {{0, 2}}},
        {"Ctrl-Z after three letters", "abc\x1a", 0, 0xFFFFFFFF, {{0, 3}}},
        {"tab counts 8 columns", "a\tb", 0, 0xFFFFFFFF, {{0, 3}}},
        {"tab split", std::string(10, '\t') + "yz", 0, 0xFFFFFFFF, {{0, 10}, {10, 2}}},
        {"tab near the split keeps its bytes", std::string(76, 'x') + "\tyz", 0, 0xFFFFFFFF, {{0, 77}, {77, 2}}},
        {"empty file", "", 0, 0xFFFFFFFF, {}},
        {"inclusive end offset", "hello world\r\n", 6, 8, {{6, 3}}},
        {"blank lines count", "\r\n\r\nx", 0, 0xFFFFFFFF, {{0, 0}, {2, 0}, {4, 1}}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = WriteText(c.text);
        PictureMetric metric = TextMetric();
        int32_t handle = LIBOpenText(PathRef(path), 0, c.start, c.end, &metric);
        ASSERT_GT(handle, 0);
        EXPECT_EQ(metric.height, int32_t(c.lines.size()));
        EXPECT_EQ(metric.boundsBottom, int32_t(c.lines.size()));
        std::vector<LineRecord> records = RecordsOf(handle);
        ASSERT_EQ(records.size(), c.lines.size());
        for (size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].offset, c.lines[i].first) << "line " << i;
            EXPECT_EQ(records[i].length, c.lines[i].second) << "line " << i;
            EXPECT_EQ(records[i].one, 1);
            EXPECT_EQ(records[i].zero, 0);
        }
        LIBCloseImage(handle);
    }
}

TEST(OpenText, RefusesOtherPagesMissingFilesAndRecordsThatOverflowAStrip)
{
    std::string path = WriteText("abc");
    PictureMetric metric = TextMetric();
    // A text file has only page 0, so page 1 gives LIB_ERR_PAGE.
    EXPECT_EQ(LIBOpenText(PathRef(path), 1, 0, 0xFFFFFFFF, &metric), LIB_ERR_PAGE);
    std::string missing = TempPath("missing.txt");
    EXPECT_EQ(LIBOpenText(PathRef(missing), 0, 0, 0xFFFFFFFF, &metric), LIB_ERR_OPEN);
    // A strip of STRIP_BLOCK_SIZE / 12 + 1 records of 12 bytes is one record larger than a strip
    // block, so the open is refused.
    metric.stripRows = STRIP_BLOCK_SIZE / 12 + 1;
    EXPECT_EQ(LIBOpenText(PathRef(path), 0, 0, 0xFFFFFFFF, &metric), LIB_ERR_ARGUMENT);
    // None of the refused opens may leave an image in the table.
    EXPECT_EQ(OpenImageCount(), 0);
}

TEST(GetTextLine, ReadsEveryLineBackAcrossStripsPast65535Lines)
{
    std::string text;
    // 70000 lines goes past 65535, so line numbers that need more than 16 bits are read back too.
    const int32_t lines = 70000;
    for (int32_t i = 0; i < lines; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    std::string path = WriteText(text);
    PictureMetric metric = TextMetric();
    int32_t handle = LIBOpenText(PathRef(path), 0, 0, 0xFFFFFFFF, &metric);
    ASSERT_GT(handle, 0);
    ASSERT_EQ(metric.height, lines);
    EXPECT_GE(metric.stripCount, lines / PRINT_TEXT_STRIP_ROWS);
    char buffer[150];
    // The probes sit on both sides of a strip boundary and of 65535/65536, plus the last line.
    for (int32_t line : {0, 1359, 1360, 65535, 65536, 65541, lines - 1}) {
        int32_t got = LIBGetTextLine(handle, PathRef(path), line, buffer, 149);
        std::string expected = "line " + std::to_string(line);
        EXPECT_EQ(got, int32_t(expected.size()));
        EXPECT_EQ(std::string(buffer), expected);
    }
    // The limit counts characters only: 3 returns "lin", and the terminator goes at buffer[3].
    EXPECT_EQ(LIBGetTextLine(handle, PathRef(path), 2, buffer, 3), 3);
    EXPECT_STREQ(buffer, "lin");
    // Line index == height is out of range, and the buffer is left as an empty string.
    EXPECT_EQ(LIBGetTextLine(handle, PathRef(path), lines, buffer, 149), LIB_ERR_ARGUMENT);
    EXPECT_STREQ(buffer, "");
    std::string missing = TempPath("missing.txt");
    // The path is given on every call, so a missing file fails with LIB_ERR_OPEN even though the
    // handle is valid.
    EXPECT_EQ(LIBGetTextLine(handle, PathRef(missing), 0, buffer, 149), LIB_ERR_OPEN);
    EXPECT_EQ(LIBGetTextLine(handle + 1, PathRef(path), 0, buffer, 149), LIB_ERR_ARGUMENT);
    LIBCloseImage(handle);
}

TEST(ExpandTabs, FillsToTheNextMultipleOfEightAndStaysInsideTheOutput)
{
    char output[150];
    // After "a" at column 0, the tab fills to column 8 with seven spaces, so "b" lands at column
    // 8.
    ExpandTabs("a\tb", output, sizeof output);
    EXPECT_STREQ(output, "a       b");
    ExpandTabs("\t\tx", output, sizeof output);
    EXPECT_STREQ(output, std::string(16, ' ').append("x").c_str());
    char small[6];
    // Six bytes hold "ab", three spaces and the terminator, so the tab's fill is cut short and "c"
    // is dropped.
    ExpandTabs("ab\tc", small, sizeof small);
    EXPECT_STREQ(small, "ab   ");
}

}
