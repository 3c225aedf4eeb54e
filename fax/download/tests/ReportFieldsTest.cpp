/*
 * Checks the report-field parsers against sample modem report lines, mostly as table-driven cases.
 * The cases cover decimals read from an offset, station ids held in `CallInfo::faxNumber`, the
 * eight `+FDCS` values and the four `+FPTS` page-status fields. Each table row is named in test
 * output by its own `PrintTo` overload.
 */
#include "ReportFields.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One case: a report line, the offset where `DecimalAt` starts reading, and the value it must
// return.
struct DecimalCase {
    const char* token;
    size_t position;
    int32_t value;
};

// Names a failing case by its token in gtest output.
void PrintTo(const DecimalCase& decimalCase, std::ostream* out)
{
    *out << decimalCase.token;
}

class Decimals : public testing::TestWithParam<DecimalCase> {};

TEST_P(Decimals, ReadsBlanksSignAndDigitsFromThePosition)
{
    EXPECT_EQ(DecimalAt(GetParam().token, GetParam().position), GetParam().value) << GetParam().token;
}

// Blanks are skipped ("   12x" gives 12 and stops at 'x'), and both signs are read. A non-blank,
// non-digit start ("calls: 3" from 0) gives 0, and eleven nines clamp to `INT32_MAX`.
INSTANTIATE_TEST_SUITE_P(Tokens, Decimals,
                         testing::Values(DecimalCase{"+FTIME: 95", 8, 95}, DecimalCase{"+FHNG: -3", 7, -3},
                                         DecimalCase{"3", 0, 3}, DecimalCase{"   12x", 0, 12},
                                         DecimalCase{"calls: 3", 0, 0}, DecimalCase{"+FSIZE:", 8, 0},
                                         DecimalCase{"+FET: +2", 6, 2}, DecimalCase{"99999999999", 0, INT32_MAX}));

// `fault` describes the mistake the case guards against and serves as the case's name in output.
struct StationCase {
    const char* fault;
    const char* token;
    const char* faxNumber;
};

void PrintTo(const StationCase& stationCase, std::ostream* out)
{
    *out << stationCase.fault;
}

class StationIds : public testing::TestWithParam<StationCase> {};

TEST_P(StationIds, KeepsAtMostTwentyCharactersBetweenTheQuotes)
{
    CallInfo info;
    // Set beforehand so the last check proves `ReadFaxNumber` changes only the number.
    info.duration = 7;
    ReadFaxNumber(GetParam().token, info);
    EXPECT_STREQ(info.faxNumber, GetParam().faxNumber) << GetParam().fault;
    EXPECT_EQ(info.duration, 7);
}

// A 20-character id exactly fills the 21-byte field with its NUL; an id that is not there leaves
// the field empty.
INSTANTIATE_TEST_SUITE_P(
    Tokens, StationIds,
    testing::Values(StationCase{"a 20-character id keeps its closing quote or overflows", "+FTSI: \"12345678901234567890\"",
                                "12345678901234567890"},
                    StationCase{"a shorter id stops at its closing quote", "+FTSI: \"+1 555 0100\"", "+1 555 0100"},
                    StationCase{"a report without id reads past the token", "+FTSI:", ""}));

TEST(ReportFields, DcsGivesTheEightValuesInReportOrder)
{
    DcsParams dcs;
    ReadDcs("+FDCS: 1,5,0,2,0,0,0,4", dcs);
    // The eight values come back as single characters in report order, with the commas dropped.
    EXPECT_EQ(std::string(dcs.values, 8), "15020004");
    EXPECT_EQ(dcs.vr(), '1');
    // The first value is taken and the other seven are cleared, so `values[1]` is '\0'.
    ReadDcs("+FDCS: 0", dcs); // a short report must not read past the token
    EXPECT_EQ(dcs.vr(), '0');
    EXPECT_EQ(dcs.values[1], '\0');
}

struct StatusCase {
    const char* token;
    PageStatus status;
};

void PrintTo(const StatusCase& statusCase, std::ostream* out)
{
    *out << statusCase.token;
}

class PageStatuses : public testing::TestWithParam<StatusCase> {};

TEST_P(PageStatuses, MissingFieldsAreZero)
{
    const PageStatus status = ReadPageStatus(GetParam().token);
    EXPECT_EQ(status.result, GetParam().status.result) << GetParam().token;
    EXPECT_EQ(status.lineCount, GetParam().status.lineCount) << GetParam().token;
    EXPECT_EQ(status.badLines, GetParam().status.badLines) << GetParam().token;
    EXPECT_EQ(status.consecutiveBadLines, GetParam().status.consecutiveBadLines) << GetParam().token;
}

// Trailing fields that are absent and empty fields between commas ("3,,4,5") read as 0; later
// fields are still placed correctly.
INSTANTIATE_TEST_SUITE_P(Tokens, PageStatuses,
                         testing::Values(StatusCase{"+FPTS: 1,1100,2,1", {1, 1100, 2, 1}},
                                         StatusCase{"+FPTS: 1,1100", {1, 1100, 0, 0}},
                                         StatusCase{"+FPTS: 3,,4,5", {3, 0, 4, 5}}, StatusCase{"+FPTS:", {0, 0, 0, 0}}));

} // namespace
