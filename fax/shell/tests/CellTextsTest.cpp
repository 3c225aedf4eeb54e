#include "CellTexts.h"
#include "LogFixture.h"
#include "ListCommand.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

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
    record.second = 59;
    record.hangupStatus = status;
    record.pages = pages;
    record.duration = duration;
    SetRecordText(record.faxNumber, number);
    return record;
}

TEST(CellTextsTest, EveryColumnUsesItsExactFormat)
{
    FaxRecord unterminated = Record(12, 31, 23, 59, 0, 0, 0, "");
    std::fill_n(unterminated.faxNumber, 21, 'N');
    const CellCase cases[] = {
        {Record(1, 5, 7, 4, 0, 3, 187, "+1 555 0100"), {"01/05/1999  07:04", "+1 555 0100", "OK", "3", "03'07\""}},
        {Record(10, 11, 0, 0, 50, 12, 0, ""), {"10/11/1999  00:00", "", "Error 50", "12", "00'00\""}},
        {Record(2, 3, 4, 5, 0xFFFF, 1, 3600, "12345678901234567890"),
         {"02/03/1999  04:05", "12345678901234567890", "Error 65535", "1", "60'00\""}},
        {unterminated, {"12/31/1999  23:59", "NNNNNNNNNNNNNNNNNNNNN", "OK", "0", "00'00\""}},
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
    WriteLog(folder, 2, {1, 0});
    CFaxLog log;
    log.SetPath(folder.File("kelfax.dat"));
    std::FILE* out = std::tmpfile();
    ASSERT_EQ(RunListCommand(log, out), 0);
    std::rewind(out);
    char text[512] = {};
    const size_t length = std::fread(text, 1, sizeof text - 1, out);
    std::fclose(out);
    EXPECT_EQ(std::string(text, length), "01/05/1999  07:04\t+49 30 1000\tOK\t1\t03'07\"\tunread\n"
                                         "02/06/1999  08:05\t+49 30 1001\tError 50\t2\t03'08\"\tread\n");
}

} // namespace
