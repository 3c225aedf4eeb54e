// The values of the modem's reports: read from where the report starts, with or without a
// blank after the colon, and range-checked, out of range counting as not reported.
#include "ReportFields.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Lets the table say what a missing value means; an empty optional compares equal to nullopt.
constexpr std::nullopt_t NotReported = std::nullopt;

// A line, the reader applied to it and the value expected. The function pointer lets readers of
// different return types share one table.
struct NumberCase {
    const char* line;
    std::optional<int32_t> (*read)(std::string_view);
    std::optional<int32_t> value;
};

void PrintTo(const NumberCase& numberCase, std::ostream* out)
{
    *out << numberCase.line;
}

// ReadPageSize gives a uint16_t, widened here to fit the table; "+FSIZE: 65536" does not fit and
// reads as not reported.
std::optional<int32_t> PageSize(std::string_view line)
{
    const std::optional<uint16_t> size = ReadPageSize(line);
    return size ? std::optional<int32_t>(*size) : std::nullopt;
}

// A bare number is a call count: "3" gives 3, while "calls: 3" and "-2" give nothing.
std::optional<int32_t> CallCount(std::string_view line)
{
    return ReadCallCount(line);
}

class ReportNumbers : public testing::TestWithParam<NumberCase> {};

TEST_P(ReportNumbers, AreReadWhereTheReportStartsAndOnlyWithinTheirRange)
{
    EXPECT_EQ(GetParam().read(GetParam().line), GetParam().value) << GetParam().line;
}

// A report is found anywhere in the line ("xx+FTIME: 95"), and reading stops at the first
// non-digit ("+FTIME:  7 s" gives 7). "+FHNG: 255" is in range but 65535 is not, and "+FET:+2"
// shows a leading plus is accepted.
INSTANTIATE_TEST_SUITE_P(
    Lines, ReportNumbers,
    testing::Values(NumberCase{"+FTIME: 95", ReadDuration, 95}, NumberCase{"+FTIME:95", ReadDuration, 95},
                    NumberCase{"xx+FTIME: 95", ReadDuration, 95}, NumberCase{"+FTIME:  7 s", ReadDuration, 7},
                    NumberCase{"+FTIME: -5", ReadDuration, NotReported},
                    NumberCase{"+FTIME: 99999999999", ReadDuration, NotReported},
                    NumberCase{"+FTIME:", ReadDuration, NotReported}, NumberCase{"+FTIME: x", ReadDuration, NotReported},
                    NumberCase{"+FHNG:0", ReadHangupStatus, 0}, NumberCase{"+FHNG: 255", ReadHangupStatus, 255},
                    NumberCase{"+FHNG: 70000", ReadHangupStatus, NotReported},
                    NumberCase{"+FHNG: -1", ReadHangupStatus, NotReported},
                    NumberCase{"+FHNG: 65535", ReadHangupStatus, NotReported},
                    NumberCase{"+FHNG: 99999999999", ReadHangupStatus, NotReported},
                    NumberCase{"+FSIZE:40", PageSize, 40}, NumberCase{"+FSIZE: 65535", PageSize, 65535},
                    NumberCase{"+FSIZE: 65536", PageSize, NotReported}, NumberCase{"+FSIZE: -1", PageSize, NotReported},
                    NumberCase{"+FET: 0", ReadPageEnd, 0}, NumberCase{"+FET:+2", ReadPageEnd, 2},
                    NumberCase{"+FET: 3", ReadPageEnd, NotReported}, NumberCase{"3", CallCount, 3},
                    NumberCase{"calls: 3", CallCount, NotReported}, NumberCase{"-2", CallCount, NotReported}));

struct StationCase {
    const char* line;
    const char* faxNumber;
};

void PrintTo(const StationCase& stationCase, std::ostream* out)
{
    *out << stationCase.line;
}

class StationIds : public testing::TestWithParam<StationCase> {};

// Quoted numbers keep inner blanks ("  42"), unquoted ones lose trailing blanks, and 22 digits are
// cut to the first 20. ReadFaxNumber returns true even when nothing follows the colon.
TEST_P(StationIds, KeepAtMostTwentyCharactersQuotedOrNot)
{
    CallInfo info;
    // Preset and checked again afterwards to show that reading the station id leaves the other
    // fields alone.
    info.duration = 7;
    EXPECT_TRUE(ReadFaxNumber(GetParam().line, info));
    EXPECT_STREQ(info.faxNumber, GetParam().faxNumber) << GetParam().line;
    EXPECT_EQ(info.duration, 7);
}

INSTANTIATE_TEST_SUITE_P(Lines, StationIds,
                         testing::Values(StationCase{"+FTSI: \"12345678901234567890\"", "12345678901234567890"},
                                         StationCase{"+FTSI: \"+1 555 0100\"", "+1 555 0100"},
                                         StationCase{"+FTSI:\"1234\"", "1234"}, StationCase{"+FTSI: 1234", "1234"},
                                         StationCase{"+FTSI:1234  ", "1234"}, StationCase{"xx+FTSI: \"12\"", "12"},
                                         StationCase{"+FTSI: 1234567890123456789012", "12345678901234567890"},
                                         StationCase{"+FTSI: \"  42\"", "  42"}, StationCase{"+FTSI: \"\"", ""},
                                         StationCase{"+FTSI:", ""}));

// Each of the 8 values is a single digit character. A field that is missing, longer than one
// digit, or not a digit stays NUL, so "15,5,x," gives NUL, '5', NUL, NUL.
TEST(ReportFields, DcsGivesSingleDigitValuesInReportOrderAndNulForWhatIsMissing)
{
    const struct {
        const char* line;
        std::string values;
    } cases[] = {
        {"+FDCS: 1,5,0,2,0,0,0,4", "15020004"},
        {"+FDCS:1,5,0,2,0,0,0,4", "15020004"},
        {"xx+FDCS: 1, 5 ,0,2,0,0,0,4", "15020004"},
        {"+FDCS: 1,5", std::string("15\0\0\0\0\0\0", 8)},
        {"+FDCS: 15,5,x,,0,0,0,0", std::string("\0005\0\0000000", 8)},
    };
    for (const auto& test : cases) {
        DcsParams dcs;
        ReadDcs(test.line, dcs);
        // Builds the string from all 8 bytes so NULs in the middle are compared too.
        EXPECT_EQ(std::string(dcs.values, 8), test.values) << test.line;
    }
}

// Missing, empty or overflowing fields read as 0, while a negative count such as -2 is kept as
// given.
TEST(ReportFields, PageStatusFieldsMissingOrUnreadableAreZero)
{
    const struct {
        const char* line;
        PageStatus status;
    } cases[] = {
        {"+FPTS: 1,1100,2,1", {1, 1100, 2, 1}}, {"+FPTS:1,1100", {1, 1100, 0, 0}},
        {"+FPTS: 3,,4,5", {3, 0, 4, 5}},        {"+FPTS:", {0, 0, 0, 0}},
        {"+FPTS: 1,99999999999,-2,x", {1, 0, -2, 0}},
    };
    for (const auto& test : cases) {
        const PageStatus status = ReadPageStatus(test.line);
        EXPECT_EQ(status.result, test.status.result) << test.line;
        EXPECT_EQ(status.lineCount, test.status.lineCount) << test.line;
        EXPECT_EQ(status.badLines, test.status.badLines) << test.line;
        EXPECT_EQ(status.consecutiveBadLines, test.status.consecutiveBadLines) << test.line;
    }
}

// Each Take*Report returns the prefix of the report it recognized, or "" for other lines such as
// RING. A recognized report with a value out of range still returns its prefix but leaves the
// earlier value in place.
TEST(ReportFields, ExchangeReportsKeepEarlierValuesWhenOneIsNotReported)
{
    CallInfo info;
    DcsParams dcs;
    EXPECT_EQ(TakeCallReport("+FTIME: 45", info, dcs), "+FTIME:");
    EXPECT_EQ(TakeCallReport("+FTIME: -1", info, dcs), "+FTIME:");
    EXPECT_EQ(info.duration, 45);
    EXPECT_EQ(TakeCallReport("RING", info, dcs), "");

    uint16_t pageSize = 40;
    int16_t hangupStatus = 3;
    EXPECT_EQ(TakePageRequestReport("+FSIZE: 65536", dcs, pageSize, hangupStatus), "+FSIZE:");
    EXPECT_EQ(TakePageRequestReport("+FHNG: 70000", dcs, pageSize, hangupStatus), "+FHNG:");
    EXPECT_EQ(pageSize, 40);
    EXPECT_EQ(hangupStatus, 3);

    PageStatus status;
    int32_t pageEnd = 2;
    // 9 is out of range, so 2 stays; "+FET:0" then sets 0, showing that zero counts as reported.
    EXPECT_EQ(TakePageStatusReport("+FET: 9", status, pageEnd), "+FET:");
    EXPECT_EQ(pageEnd, 2);
    EXPECT_EQ(TakePageStatusReport("+FET:0", status, pageEnd), "+FET:");
    EXPECT_EQ(pageEnd, 0);
}

} // namespace
