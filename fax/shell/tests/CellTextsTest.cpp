/*
 * Checks the text of every list column for single records, and the tab-separated listing that
 * RunListCommand writes from a log, with its error and warning output. Record() starts from
 * MakeRecord and overrides the shown fields. Each case compares CellTexts with the expected texts
 * column by column.
 */
#include "CellTexts.h"
#include "LogFixture.h"
#include "ListCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

// One record with the expected text of each column, in column order.
struct CellCase {
    FaxRecord record;
    std::array<const char*, COLUMN_COUNT> texts;
};

FaxRecord Record(int month, int day, int hour, int minute, uint16_t status, int pages, int duration, const char* number)
{
    FaxRecord record = MakeRecord(0, "");
    record.month = month;
    record.day = day;
    record.hour = hour;
    record.minute = minute;
    // Seconds are 59 in every record, yet every expected time keeps its minute, so the time column
    // drops the seconds rather than rounding them up.
    record.second = 59;
    record.hangupStatus = status;
    record.pages = pages;
    record.duration = duration;
    SetRecordText(record.faxNumber, number);
    return record;
}

TEST(CellTextsTest, EveryColumnUsesItsExactFormat)
{
    // The 21 'N's overwrite the start of faxNumber, and the cell must show exactly those 21.
    FaxRecord unterminated = Record(12, 31, 23, 59, 0, 0, 0, "");
    std::fill_n(unterminated.faxNumber, 21, 'N');
    FaxRecord incomplete = Record(1, 5, 7, 4, 0, 3, 187, "+1 555 0100");
    // The incomplete mark replaces the status text "OK" with "Incomplete" while the other columns
    // stay as in the first case.
    incomplete.reserved = kRecordIncomplete;
    // Durations are in seconds: 187 is 3*60+7, so "03'07\"", and 3600 is "60'00\"". A status of 0
    // reads "OK" and any other reads "Error" with its number, e.g. 0xFFFF as 65535. A month of -1
    // or an hour of 24 turns the whole date cell into dashes. Control bytes in a number show as
    // '?'.
    const CellCase cases[] = {
        {Record(1, 5, 7, 4, 0, 3, 187, "+1 555 0100"), {"01/05/1999  07:04", "+1 555 0100", "OK", "3", "03'07\""}},
        {Record(10, 11, 0, 0, 50, 12, 0, ""), {"10/11/1999  00:00", "", "Error 50", "12", "00'00\""}},
        {Record(2, 3, 4, 5, 0xFFFF, 1, 3600, "12345678901234567890"),
         {"02/03/1999  04:05", "12345678901234567890", "Error 65535", "1", "60'00\""}},
        {unterminated, {"12/31/1999  23:59", "NNNNNNNNNNNNNNNNNNNNN", "OK", "0", "00'00\""}},
        {Record(-1, -1, 7, 4, 0, 1, 0, "\x1b]0;pwned\x07\x1b[2J"), {"--/--/----  --:--", "?]0;pwned??[2J", "OK", "1", "00'00\""}},
        {Record(1, 5, 24, 4, 0, 1, 0, "12\r34\x7f"), {"--/--/----  --:--", "12?34?", "OK", "1", "00'00\""}},
        {incomplete, {"01/05/1999  07:04", "+1 555 0100", "Incomplete", "3", "03'07\""}},
    };
    for (const CellCase& c : cases) {
        const auto texts = CellTexts(c.record);
        for (int column = 0; column < COLUMN_COUNT; ++column)
            EXPECT_EQ(texts[column].toStdString(), c.texts[column]) << "column " << column;
    }
}

TEST(ListCommandTest, PrintsOneTabSeparatedLinePerRecordWithItsUnreadMark)
{
    TempFolder folder;
    // The list marks the first record unread and the second read, per the expected output below.
    WriteLog(folder, 2, {1, 0});
    CFaxLog log;
    log.SetPath(folder.File("kelfax.dat"));
    // A temporary file stands in for standard output, so the listing can be read back after
    // rewinding.
    std::FILE* out = std::tmpfile();
    ASSERT_EQ(RunListCommand(log, out), 0);
    std::rewind(out);
    char text[512] = {};
    // One byte is left for the zeroed end, so at most 511 bytes are read.
    const size_t length = std::fread(text, 1, sizeof text - 1, out);
    std::fclose(out);
    EXPECT_EQ(std::string(text, length), "01/05/1999  07:04\t+49 30 1000\tOK\t1\t03'07\"\tunread\n"
                                         "02/06/1999  08:05\t+49 30 1001\tError 50\t2\t03'08\"\tread\n");
}

// Reads the whole file from its start, then closes it, so the caller must not use or close it
// again.
std::string Contents(std::FILE* file)
{
    std::rewind(file);
    std::string text;
    char block[512];
    for (size_t length; (length = std::fread(block, 1, sizeof block, file)) > 0;)
        text.append(block, length);
    std::fclose(file);
    return text;
}

// An unusable log is an error with the log's path and reason, not an empty list.
TEST(ListCommandTest, LogThatCannotBeReadIsAnErrorAndATornEndAWarning)
{
    TempFolder folder;
    CFaxLog log;
    log.SetPath(folder.File("kelfax.dat"));
    // A directory at the log's path makes reading fail with the system's "Is a directory" reason,
    // which the message must carry along with the path.
    std::filesystem::create_directory(folder.File("kelfax.dat"));
    std::FILE* out = std::tmpfile();
    std::FILE* messages = std::tmpfile();
    EXPECT_EQ(RunListCommand(log, out, messages), 1);
    EXPECT_EQ(Contents(out), "");
    EXPECT_EQ(Contents(messages), "fax: cannot read the fax log " + folder.File("kelfax.dat") + ": Is a directory\n");

    std::filesystem::remove(folder.File("kelfax.dat"));
    // One whole record followed by four stray bytes lists that record, exits with 0 and reports a
    // warning.
    WriteBytes(folder.File("kelfax.dat"), RecordBytes(MakeRecord(0, "")) + "torn");
    // New temporary files are needed because Contents closed the previous ones.
    out = std::tmpfile();
    messages = std::tmpfile();
    EXPECT_EQ(RunListCommand(log, out, messages), 0);
    const std::string listed = Contents(out);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 1);
    EXPECT_NE(Contents(messages).find("warning"), std::string::npos);
}

} // namespace
