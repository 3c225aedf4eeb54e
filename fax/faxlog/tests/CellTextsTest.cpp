/*
 * Checks the texts that CellTexts, IsoDateTime and StatusMeaning build from a fax record. One
 * table pairs records with the exact text expected in each column, one check covers the sortable
 * time stamp, and one covers the plain-word meaning of hang-up codes.
 */
#include "CellTexts.h"
#include "LogFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The expected texts are in column order, one for each of the COLUMN_COUNT columns.
struct CellCase {
    FaxRecord record;
    std::array<const char*, COLUMN_COUNT> texts;
};

// Seconds are fixed at 59: the cell texts show only hours and minutes, while IsoDateTime shows the
// 59.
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
    // faxNumber holds 21 bytes, so this fills it with no terminator; the expected cell shows all
    // 21 and nothing past the field.
    std::fill_n(unterminated.faxNumber, 21, 'N');
    FaxRecord incomplete = Record(1, 5, 7, 4, 0, 3, 187, "+1 555 0100");
    // The incomplete mark turns the status column into "Incomplete" even though the hang-up code
    // is 0.
    incomplete.reserved = kRecordIncomplete;
    // Worked cases: 187 seconds is 3×60+7, so "03'07\""; 3600 seconds gives "60'00\"", with
    // minutes not folded into hours; code 0xFFFF shows as "Error 65535"; a month of -1 or an hour
    // of 24 turns the whole date into dashes. Each control byte becomes one '?', and the
    // three-byte right-to-left override becomes a single '?'.
    const CellCase cases[] = {
        {Record(1, 5, 7, 4, 0, 3, 187, "+1 555 0100"), {"01/05/1999  07:04", "+1 555 0100", "OK", "3", "03'07\""}},
        {Record(10, 11, 0, 0, 50, 12, 0, ""), {"10/11/1999  00:00", "", "Error 50", "12", "00'00\""}},
        {Record(2, 3, 4, 5, 0xFFFF, 1, 3600, "12345678901234567890"),
         {"02/03/1999  04:05", "12345678901234567890", "Error 65535", "1", "60'00\""}},
        {unterminated, {"12/31/1999  23:59", "NNNNNNNNNNNNNNNNNNNNN", "OK", "0", "00'00\""}},
        {Record(-1, -1, 7, 4, 0, 1, 0, "\x1b]0;pwned\x07\x1b[2J"), {"--/--/----  --:--", "?]0;pwned??[2J", "OK", "1", "00'00\""}},
        {Record(1, 5, 24, 4, 0, 1, 0, "12\r34\x7f"), {"--/--/----  --:--", "12?34?", "OK", "1", "00'00\""}},
        {incomplete, {"01/05/1999  07:04", "+1 555 0100", "Incomplete", "3", "03'07\""}},
        // A right-to-left override would show "exe.png"; the window and "fax list" both use these texts.
        {Record(1, 5, 7, 4, 0, 1, 0, "\xe2\x80\xae" "gnp.exe"), {"01/05/1999  07:04", "?gnp.exe", "OK", "1", "00'00\""}},
    };
    for (const CellCase& c : cases) {
        const auto texts = CellTexts(c.record);
        for (int column = 0; column < COLUMN_COUNT; ++column)
            EXPECT_EQ(texts[column].toStdString(), c.texts[column]) << "column " << column;
    }
}

TEST(CellTextsTest, IsoTimeStampHasSecondsAndDashesForNoDate)
{
    // Month 13 is out of range and gets dashes of the same width as a real stamp.
    EXPECT_EQ(IsoDateTime(Record(12, 13, 15, 29, 0, 1, 0, "")).toStdString(), "1999-12-13 15:29:59");
    EXPECT_EQ(IsoDateTime(Record(13, 1, 0, 0, 0, 1, 0, "")).toStdString(), "---------- --:--:--");
}

// Every code gets words: its own where the code table has them, else its phase's, and an
// unknown code says so.
TEST(CellTextsTest, StatusMeaningExplainsEachHangUpCodeInPlainWords)
{
    struct MeaningCase {
        uint16_t status;
        const char* contains;
    };
    const MeaningCase cases[] = {
        {0, "ended normally"},
        {3, "line went dead"},
        {7, "being placed or ended"},
        {11, "No fax machine answered"},
        {29, "agreed on how to send"},
        {50, "after a page was sent"},
        {54, "end of the fax was not confirmed"},
        {73, "expected never came"},
        {88, "agreed on how to receive"},
        {91, "no end of a line"},
        {92, "while a page was being received"},
        {100, "after a page was received"},
        {119, "after a page was received"},
        {120, "does not know"},
        {0xFFFF, "does not know"},
    };
    for (const MeaningCase& c : cases) {
        const std::string meaning = StatusMeaning(Record(1, 5, 7, 4, c.status, 1, 0, "")).toStdString();
        // The meanings are matched by a part of their text, not compared whole.
        EXPECT_NE(meaning.find(c.contains), std::string::npos) << c.status << ": " << meaning;
    }
    // Code 50 alone would get its phase's meaning; the incomplete mark replaces it with one that
    // points to the next Receive.
    FaxRecord incomplete = Record(1, 5, 7, 4, 50, 1, 0, "");
    incomplete.reserved = kRecordIncomplete;
    EXPECT_NE(StatusMeaning(incomplete).toStdString().find("next Receive"), std::string::npos);
}

} // namespace
